#include "DateTimeUtils.h"

#include <cmath>

namespace {
// Julian day number of 1899-12-30, day 0; a constant, since other files' static data use it.
constexpr qint64 CBaseJulianDay = 2415019;
}

TDateTime EncodeDateTime(int AYear, int AMonth, int ADay, int AHour, int AMinute, int ASecond)
{
    const qint64 Days = QDate(AYear, AMonth, ADay).toJulianDay() - CBaseJulianDay;
    return double(Days) + (AHour * 3600 + AMinute * 60 + ASecond) / 86400.0;
}

TDateTime DateTimeFromQDateTime(const QDateTime &AValue)
{
    const QDateTime Local = AValue.toLocalTime();
    const QDate D = Local.date();
    const QTime T = Local.time();
    return double(D.toJulianDay() - CBaseJulianDay)
        + (T.msecsSinceStartOfDay() / 1000.0) / 86400.0;
}

QDateTime QDateTimeFromDateTime(TDateTime AValue)
{
    if (!(AValue > 0))
        return {};
    qint64 Seconds = qint64(std::llround(AValue * 86400.0));
    const qint64 Days = Seconds / 86400;
    Seconds %= 86400;
    return QDateTime(QDate::fromJulianDay(CBaseJulianDay + Days),
                     QTime(0, 0).addSecs(int(Seconds)));
}

QString DateTimeToText(TDateTime AValue)
{
    const QDateTime V = QDateTimeFromDateTime(AValue);
    return V.isValid() ? V.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
}
