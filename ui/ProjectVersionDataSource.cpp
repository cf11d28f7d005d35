#include "ProjectVersionDataSource.h"

#include <cmath>

namespace {

// Julian day number of 1899-12-30, day 0 of the stored date-times.
constexpr qint64 CBaseJulianDay = 2415019;

// A stored date-time as a local QDateTime, to the millisecond; empty for a time never set.
QVariant DateTimeValue(TDateTime AValue)
{
    if (AValue <= 0)
        return QVariant();
    const qint64 Ms = std::llround(AValue * 86400000.0);
    const QDate Date = QDate::fromJulianDay(CBaseJulianDay + Ms / 86400000);
    return QDateTime(Date, QTime::fromMSecsSinceStartOfDay(int(Ms % 86400000)));
}

} // namespace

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
    case 0: return DateTimeValue(V->CountTime());
    case 1: return V->Name();
    case 2: return V->Comment();
    default: return QVariant();
    }
}
