/*
 * Supplies the cells of the code line table, leaving the values to the column function in
 * ReportColumnsUtils.
 */
#include "SourceFileDataSource.h"

#include "ReportColumnsUtils.h"

TSourceFileDataSource::TSourceFileDataSource(TSourceFileList &ARecords, QObject *AParent)
    : TListDataSource(ARecords, AParent)
{}

QVariant TSourceFileDataSource::GetValue(int ARecordIndex, int AColumn) const
{
    return CodeLineReportValue(*FRecords.Items(ARecordIndex), AColumn);
}
