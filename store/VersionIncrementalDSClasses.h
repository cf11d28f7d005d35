#pragma once

#include "DateTimeUtils.h"
#include "RecordUtils.h"

#include <QString>

class TProjectVersion;
class TProjectVersionList;

// A version with the increase of every count over the previous version in the list.
class TVersionIncremental
{
    QMK_PROPERTY(QString, Name)
    QMK_PROPERTY(qint64, NominalLines)
    QMK_PROPERTY(qint64, SourceLines)
    QMK_PROPERTY(qint64, CommentLines)
    QMK_PROPERTY(qint64, ToDoLines)
    QMK_PROPERTY(qint64, BlankLines)
    QMK_PROPERTY(qint64, MixedLines)
    QMK_PROPERTY(int, FileNumber)
    QMK_PROPERTY(TDateTime, CountTime)
    QMK_PROPERTY(QString, Comment)

public:
    void Clone(const TVersionIncremental &ASource) { *this = ASource; }
    void UpdateLines(const TProjectVersion &ANewVersion, const TProjectVersion &AOldVersion);
};

class TVersionIncrementalList : public TOwnedList<TVersionIncremental>
{
public:
    // One row per version of ANewestFirst that passes the filters, oldest first, each with its
    // increase over the previous row's version. The filters: count time not before ABeginDate nor
    // after the day of AEndDate, name containing AVersion, comment containing AComments; a date of
    // 0 or less and an empty text set no condition. Replaces the rows held.
    void Build(const TProjectVersionList &ANewestFirst, TDateTime ABeginDate, TDateTime AEndDate,
               const QString &AVersion, const QString &AComments);
};
