#pragma once

#include "DateTimeUtils.h"
#include "RecordUtils.h"

#include <QString>

class TQuery;
class TSourceFile;
class TSourceFileList;

// One stored count of a project, with the totals over its files.
class TProjectVersion
{
    QMK_PROPERTY(QString, ID)
    QMK_PROPERTY(QString, ProjectID)
    QMK_PROPERTY(QString, Project)
    QMK_PROPERTY(QString, Name)
    QMK_PROPERTY(QString, Path)
    // Totals over all files: 64 bits, since a large history holds billions of lines.
    QMK_PROPERTY(qint64, NominalLines)
    QMK_PROPERTY(qint64, SourceLines)
    QMK_PROPERTY(qint64, CommentLines)
    QMK_PROPERTY(qint64, ToDoLines)
    QMK_PROPERTY(qint64, BlankLines)
    QMK_PROPERTY(qint64, MixedLines)
    QMK_PROPERTY(QString, Comment)
    QMK_PROPERTY(int, FileNumber)
    QMK_PROPERTY(TDateTime, CountTime)
    QMK_PROPERTY(QString, GitCommit) // the commit it was imported from; empty for a count
    // That commit's committer time; the count time may lie after it, to keep the commits' order.
    QMK_PROPERTY(TDateTime, CommitTime)

public:
    void Clone(const TProjectVersion &AProjectVersion) { *this = AProjectVersion; }
    void LoadData(const TQuery &AQuery);
    // Adds the file's line counts to the version's totals.
    void AddLines(const TSourceFile &AFile);
    // AFiles become this version's file rows, as a count and an import store them: each gets a new
    // ID, this version's ID, its place in the list as display order and its name below ARoot as
    // display name; their lines are added to the version's totals and their number is its file
    // number.
    void TakeFileRows(TSourceFileList &AFiles, const QString &ARoot);
};

class TProjectVersionList : public TOwnedList<TProjectVersion>
{
public:
    // The index of the version with AID, or -1.
    int IndexOfID(const QString &AID) const;
    TProjectVersion *FindItemByID(const QString &AID) const;
    void DeleteByID(const QString &AID);
};
