/*
 * Supplies the version incremental report cell by cell, leaving the choice of value for each
 * column to VersionIncrementalReportValue.
 */
#include "VersionIncrementalDataSource.h"

#include "ReportColumnsUtils.h"

TVersionIncrementalDataSource::TVersionIncrementalDataSource(TVersionIncrementalList &ARecords, QObject *AParent)
    : TListDataSource(ARecords, AParent)
{}

QVariant TVersionIncrementalDataSource::GetValue(int ARecordIndex, int AColumn) const
{
    return VersionIncrementalReportValue(*FRecords.Items(ARecordIndex), AColumn);
}
