#include "ProjectDataSource.h"

#include <QDateTime>

#include <cmath>

namespace {

// Julian day number of 1899-12-30, day 0 of the stored date-times.
constexpr qint64 CBaseJulianDay = 2415019;

// A stored date-time as a local QDateTime; never counted (0 or below) gives an empty value.
QVariant DateTimeValue(TDateTime AValue)
{
    if (AValue <= 0)
        return QVariant();
    const qint64 Ms = std::llround(AValue * 86400000.0);
    const QDate Date = QDate::fromJulianDay(CBaseJulianDay + Ms / 86400000);
    const QTime Time = QTime::fromMSecsSinceStartOfDay(int(Ms % 86400000));
    return QDateTime(Date, Time);
}

} // namespace

TProjectDataSource::TProjectDataSource(TProjectList &ARecords, QObject *AParent)
    : TListDataSource<TProjectList>(ARecords, AParent)
{
}

QVariant TProjectDataSource::GetValue(int ARecordIndex, int AColumn) const
{
    const TProject *Project = FRecords.Items(ARecordIndex);
    switch (AColumn) {
    case 0:
        return Project->IsOpened();
    case 1:
        return Project->Name();
    case 2:
        return Project->Path();
    case 3:
        return Project->LastVersion();
    case 4:
        return Project->LastFileNumber();
    case 5:
        return DateTimeValue(Project->LastCountTime());
    case 6:
        return Project->Notes();
    default:
        return QVariant();
    }
}
