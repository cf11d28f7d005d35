#pragma once

#include "DateTimeUtils.h"
#include "RecordUtils.h"
#include "SourceTextUtils.h"

#include <QHash>
#include <QString>

#include <functional>
#include <vector>

// How a stored record stands to a file as found now.
enum class TFileMatch {
    fmOther, // another name, size or write time: the file changed
    fmSame, // the record's file, unchanged
    // Name, size and write time agree, but the file was written so shortly before the count or after it
    // that a change after the count read it may have kept them: only its content can tell.
    fmUnsettled,
};

// Statistics of one source file in one version.
class TSourceFile
{
    QMK_PROPERTY(QString, ID)
    QMK_PROPERTY(QString, VersionID)
    QMK_PROPERTY(QString, FileName)
    QMK_PROPERTY(QString, DisplayName)
    QMK_PROPERTY(int, LangIndex)
    QMK_PROPERTY(QString, LangName)
    QMK_PROPERTY(int, NominalLines)
    QMK_PROPERTY(int, SourceLines)
    QMK_PROPERTY(double, SourceLinesRatio)
    QMK_PROPERTY(int, CommentLines)
    QMK_PROPERTY(double, CommentLinesRatio)
    QMK_PROPERTY(int, ToDoLines)
    QMK_PROPERTY(double, ToDoLinesRatio)
    QMK_PROPERTY(int, BlankLines)
    QMK_PROPERTY(double, BlankLinesRatio)
    QMK_PROPERTY(int, MixedLines)
    QMK_PROPERTY(double, MixedLinesRatio)
    QMK_PROPERTY(QString, FileMD5)
    QMK_PROPERTY(int, FileSize)
    QMK_PROPERTY(TDateTime, FileLastWriteTime)
    QMK_PROPERTY(int, DisplayOrder)
    QMK_PROPERTY(QString, GitBlob) // the content's id in a repository, for a file imported from one
    QMK_PROPERTY(QString, CountRules) // the counter's RulesKey when the figures were made
    // The state a scan found the file in, which spares the count a look before reading it; not stored.
    QMK_PROPERTY(TFileState, FoundState)

public:
    void Clone(const TSourceFile &ASourceFile) { *this = ASourceFile; }
    // How AFile, as found now, stands to this record of a version counted at ACountTime. The same
    // file has the same name (case significant), the same size and the same write time in whole
    // seconds, and that time lies more than two seconds before ACountTime: write times go in
    // two-second steps, so a file written later may have been written again within its step after
    // the count read it (such a file is unsettled).
    TFileMatch MatchFile(const TSourceFile &AFile, TDateTime ACountTime) const;
    bool IsSameFile(const TSourceFile &AFile, TDateTime ACountTime) const
    {
        return MatchFile(AFile, ACountTime) == TFileMatch::fmSame;
    }
    // The five ratios from the counts; they stay as they are when the file has no lines.
    void ComputeRatios();
};

// Percentage rounded to two decimals, halves up (with a small bias against representation error).
double RoundRatio(double AValue);
double LinesRatio(int ALines, int ANominalLines);

// Told of a record as soon as it is made (by a scan, say), for work that need not wait for the rest.
using TFoundFile = std::function<void(TSourceFile &AFile)>;

// The files of one version (or of one scan), in their order.
class TSourceFileList : public TOwnedList<TSourceFile>
{
public:
    const QString &BasePath() const { return FBasePath; }
    void SetBasePath(const QString &AValue) { FBasePath = AValue; }

    // The lists are the files of a version counted at ACountTime (see TSourceFile::MatchFile).
    TSourceFile *FindSameFile(const TSourceFile &ASourceFile, TDateTime ACountTime) const;
    // Whether the files found now, AScanned, differ from these. An unsettled file differs unless
    // ASettle, given this list's record and the file found, reads it and finds it the same; it is
    // asked only once nothing else differs.
    using TSettle = std::function<bool(const TSourceFile &AStored, const TSourceFile &AFound)>;
    bool HasDifferentFile(const TSourceFileList &AScanned, TDateTime ACountTime, const TSettle &ASettle = {}) const;

private:
    QString FBasePath;
};

// FindSameFile over a list by a hash on the file name: the same answer as the linear search,
// for runs that look up every file of a project.
class TSourceFileIndex
{
public:
    explicit TSourceFileIndex(const TSourceFileList &AList);
    TSourceFile *FindSameFile(const TSourceFile &ASourceFile, TDateTime ACountTime) const;
    // The first record of the file's name that is the same, else the first unsettled one, else
    // null; AMatch tells which.
    TSourceFile *Match(const TSourceFile &ASourceFile, TDateTime ACountTime, TFileMatch &AMatch) const;

private:
    QHash<QString, std::vector<TSourceFile *>> FByName;
};
