/*
 * Turns the versions of a list into cell values: one source answers with the name alone, the other
 * leaves the choice by column to VersionCommentsValue.
 */
#include "ProjectVersionDataSource.h"

#include "ReportColumnsUtils.h"

TProjectVersionDataSource::TProjectVersionDataSource(TProjectVersionList &ARecords, QObject *AParent)
    : TListDataSource(ARecords, AParent)
{}

QVariant TProjectVersionDataSource::GetValue(int ARecordIndex, int AColumn) const
{
    if (AColumn == 0)
        return FRecords.Items(ARecordIndex)->Name();
    // An invalid variant for every column but 0.
    return QVariant();
}

TVersionCommentsDataSource::TVersionCommentsDataSource(TProjectVersionList &ARecords, QObject *AParent)
    : TListDataSource(ARecords, AParent)
{}

QVariant TVersionCommentsDataSource::GetValue(int ARecordIndex, int AColumn) const
{
    return VersionCommentsValue(*FRecords.Items(ARecordIndex), AColumn);
}
