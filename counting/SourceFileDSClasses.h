#pragma once

#include "DateTimeUtils.h"
#include "RecordUtils.h"

#include <QHash>
#include <QString>

#include <vector>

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

public:
    void Clone(const TSourceFile &ASourceFile) { *this = ASourceFile; }
    // Same name (case significant), same size, write times less than 0.0006 days apart.
    bool IsSameFile(const TSourceFile &AFile) const;
    // The five ratios from the counts; they stay as they are when the file has no lines.
    void ComputeRatios();
};

// Percentage rounded to two decimals, halves up (with a small bias against representation error).
double RoundRatio(double AValue);
double LinesRatio(int ALines, int ANominalLines);

// The files of one version (or of one scan), in their order.
class TSourceFileList : public TOwnedList<TSourceFile>
{
public:
    const QString &BasePath() const { return FBasePath; }
    void SetBasePath(const QString &AValue) { FBasePath = AValue; }

    TSourceFile *FindSameFile(const TSourceFile &ASourceFile) const;
    bool HasDifferentFile(const TSourceFileList &ASourceFileList) const;

private:
    QString FBasePath;
};

// FindSameFile over a list by a hash on the file name: the same answer as the linear search,
// for runs that look up every file of a project.
class TSourceFileIndex
{
public:
    explicit TSourceFileIndex(const TSourceFileList &AList);
    TSourceFile *FindSameFile(const TSourceFile &ASourceFile) const;

private:
    QHash<QString, std::vector<TSourceFile *>> FByName;
};
