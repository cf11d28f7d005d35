#pragma once

#include "DateTimeUtils.h"
#include "IgnoreRulesClasses.h"
#include "SourceFileDSClasses.h"

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

// Appends to AList a record (FileName, FileSize, FileLastWriteTime, and for a regular file the
// FoundState its reading starts from) for every file below APath whose extension is in AExts: the
// files of a directory first, then its subdirectories, depth first; entries of a directory ordered
// by name with ASCII letters folded to upper case, ties by byte order. Names are in the text form of FileNameToText.
// Hidden entries (name beginning with
// "."), directory links and special files are left out, and never opened. APath itself must be a
// folder that can be listed (see CheckFolderReadable); folders below it that are missing or may
// not be read contribute nothing. Any other failure to list a folder raises an error naming it.
// Files and folders that AIgnore's rules exclude are left out too; an excluded folder is not
// looked into. AFound, when given, is told of each file as soon as it is in AList.
void ScanSourceFiles(const QString &APath, const QStringList &AExts, TSourceFileList &AList,
                     const TIgnoreOptions &AIgnore = {}, const TFoundFile &AFound = {});

// Raises "Cannot read the folder "APath": the reason" unless APath is a folder whose entries this
// program may list and look at: a project whose folder is gone must not pass for an empty one.
void CheckFolderReadable(const QString &APath);

// The order of the entries of one directory in a scan: by name with ASCII letters folded to upper
// case, ties by byte order.
bool SourceNameLess(const std::string &A, const std::string &B);

// The extension list as bytes with a-z upper-cased, so that names are matched before they are
// decoded (UTF-8 maps characters to bytes one to one, and only ASCII letters are folded).
class TExtMatcher
{
public:
    explicit TExtMatcher(const QStringList &AExts);
    bool Matches(std::string_view AName) const;

private:
    static std::string Upper(std::string S);
    std::vector<std::string> FExts;
};

// A directory to descend into: a real directory (not a link to one), neither "." nor "..".
bool IsSubDirectory(const QString &ADirectory, const QString &AName);

bool MatchesExtension(QStringView AName, const QStringList &AExts);

// The last write time in local time, floored to the even second; 0 when the file is not there.
TDateTime GetFileLastWriteTime(const QString &AFileName);
