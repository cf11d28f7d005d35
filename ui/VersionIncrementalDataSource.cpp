#include "VersionIncrementalDataSource.h"

TVersionIncrementalDataSource::TVersionIncrementalDataSource(TVersionIncrementalList &ARecords, QObject *AParent)
    : TListDataSource(ARecords, AParent)
{
}

QVariant TVersionIncrementalDataSource::GetValue(int ARecordIndex, int AColumn) const
{
    const TVersionIncremental *R = FRecords.Items(ARecordIndex);
    switch (AColumn) {
    case 0: return R->Name();
    case 1: return R->NominalLines();
    case 2: return R->SourceLines();
    case 3: return R->CommentLines();
    case 4: return R->ToDoLines();
    case 5: return R->BlankLines();
    case 6: return R->MixedLines();
    case 7: return R->FileNumber();
    case 8: return DateTimeOrEmpty(R->CountTime());
    case 9: return R->Comment();
    default: return QVariant();
    }
}
