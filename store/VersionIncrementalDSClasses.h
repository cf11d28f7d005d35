#pragma once

#include "DateTimeUtils.h"
#include "RecordUtils.h"

#include <QString>

class TProjectVersion;

// A version with the increase of every count over the previous version in the list.
class TVersionIncremental
{
    QMK_PROPERTY(QString, Name)
    QMK_PROPERTY(int, NominalLines)
    QMK_PROPERTY(int, SourceLines)
    QMK_PROPERTY(int, CommentLines)
    QMK_PROPERTY(int, ToDoLines)
    QMK_PROPERTY(int, BlankLines)
    QMK_PROPERTY(int, MixedLines)
    QMK_PROPERTY(int, FileNumber)
    QMK_PROPERTY(TDateTime, CountTime)
    QMK_PROPERTY(QString, Comment)

public:
    void Clone(const TVersionIncremental &ASource) { *this = ASource; }
    void UpdateLines(const TProjectVersion &ANewVersion, const TProjectVersion &AOldVersion);
};

class TVersionIncrementalList : public TOwnedList<TVersionIncremental>
{};
