#pragma once

#include "DateTimeUtils.h"
#include "IgnoreRulesClasses.h"

#include <QString>
#include <QStringList>

class TSourceFileList;

// Appends to AList a record (FileName, FileSize, FileLastWriteTime) for every file below APath
// whose extension is in AExts: the files of a directory first, then its subdirectories, depth
// first; entries of a directory ordered by name with ASCII letters folded to upper case, ties by
// byte order. Hidden entries (name beginning with "."), directory links and special files are
// left out; folders that are missing or may not be read contribute nothing. Any other failure to
// list a folder raises an error naming it. Files and folders that AIgnore's rules exclude are left
// out too; an excluded folder is not looked into.
void ScanSourceFiles(const QString &APath, const QStringList &AExts, TSourceFileList &AList,
                     const TIgnoreOptions &AIgnore = {});

// A directory to descend into: a real directory (not a link to one), neither "." nor "..".
bool IsSubDirectory(const QString &ADirectory, const QString &AName);

bool MatchesExtension(QStringView AName, const QStringList &AExts);

// The last write time in local time, floored to the even second; 0 when the file is not there.
TDateTime GetFileLastWriteTime(const QString &AFileName);
