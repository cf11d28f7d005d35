#include "ProjectVersionDataSource.h"


TProjectVersionDataSource::TProjectVersionDataSource(TProjectVersionList &ARecords, QObject *AParent)
    : TListDataSource(ARecords, AParent)
{
}

QVariant TProjectVersionDataSource::GetValue(int ARecordIndex, int AColumn) const
{
    if (AColumn == 0)
        return FRecords.Items(ARecordIndex)->Name();
    return QVariant();
}

TVersionCommentsDataSource::TVersionCommentsDataSource(TProjectVersionList &ARecords, QObject *AParent)
    : TListDataSource(ARecords, AParent)
{
}

QVariant TVersionCommentsDataSource::GetValue(int ARecordIndex, int AColumn) const
{
    const TProjectVersion *V = FRecords.Items(ARecordIndex);
    switch (AColumn) {
    case 0: return DateTimeOrEmpty(V->CountTime());
    case 1: return V->Name();
    case 2: return V->Comment();
    default: return QVariant();
    }
}
