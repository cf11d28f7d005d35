#pragma once

#include "CustomDataSourceClasses.h"
#include "VersionIncrementalDSClasses.h"

// The version incremental report. Columns: 0 Name, the increments 1 NominalLines, 2 SourceLines,
// 3 CommentLines, 4 ToDoLines, 5 BlankLines, 6 MixedLines, 7 FileNumber (integers),
// 8 CountTime (a date-time, local), 9 Comment.
class TVersionIncrementalDataSource : public TListDataSource<TVersionIncrementalList>
{
public:
    explicit TVersionIncrementalDataSource(TVersionIncrementalList &ARecords, QObject *AParent = nullptr);

    QVariant GetValue(int ARecordIndex, int AColumn) const override;
};
