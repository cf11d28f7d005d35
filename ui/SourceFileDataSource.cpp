#include "SourceFileDataSource.h"

TSourceFileDataSource::TSourceFileDataSource(TSourceFileList &ARecords, QObject *AParent)
    : TListDataSource(ARecords, AParent)
{
}

QVariant TSourceFileDataSource::GetValue(int ARecordIndex, int AColumn) const
{
    const TSourceFile *F = FRecords.Items(ARecordIndex);
    switch (AColumn) {
    case 0: return F->DisplayName();
    case 1: return F->LangName();
    case 2: return F->NominalLines();
    case 3: return F->SourceLines();
    case 4: return F->SourceLinesRatio();
    case 5: return F->CommentLines();
    case 6: return F->CommentLinesRatio();
    case 7: return F->ToDoLines();
    case 8: return F->ToDoLinesRatio();
    case 9: return F->BlankLines();
    case 10: return F->BlankLinesRatio();
    case 11: return F->MixedLines();
    case 12: return F->MixedLinesRatio();
    default: return QVariant();
    }
}
