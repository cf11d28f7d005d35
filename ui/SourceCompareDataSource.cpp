/*
 * Supplies the cells and headers of the version comparison table, leaving the values to the column
 * function in ReportColumnsUtils.
 */
#include "SourceCompareDataSource.h"

#include "ReportColumnsUtils.h"

TSourceCompareDataSource::TSourceCompareDataSource(TSourceCompareList &ARecords, QObject *AParent)
    : TListDataSource(ARecords, AParent)
{}

QVariant TSourceCompareDataSource::GetValue(int ARecordIndex, int AColumn) const
{
    return VersionCompareReportValue(*FRecords.Items(ARecordIndex), AColumn);
}

QVariant TSourceCompareDataSource::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    // Word wrap lets a long title break over several lines; other roles and vertical headers keep
    // the base class's answer.
    if (AOrientation == Qt::Horizontal && ARole == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            Qt::Alignment((ASection == 0 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter | Qt::TextWordWrap));
    return TListDataSource::headerData(ASection, AOrientation, ARole);
}
