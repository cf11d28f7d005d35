#include "DateTimeUtils.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {
// Julian day number of 1899-12-30, day 0; a constant, since other files' static data use it.
constexpr qint64 CBaseJulianDay = 2415019;
} // namespace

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
    return double(D.toJulianDay() - CBaseJulianDay) + (T.msecsSinceStartOfDay() / 1000.0) / 86400.0;
}

QDateTime DateTimeToQDateTime(TDateTime AValue)
{
    if (AValue <= 0)
        return QDateTime();
    const qint64 Ms = std::llround(AValue * 86400000.0);
    return QDateTime(QDate::fromJulianDay(CBaseJulianDay + Ms / 86400000),
                     QTime::fromMSecsSinceStartOfDay(int(Ms % 86400000)));
}

QString FormatDateTimeText(TDateTime AValue, bool AMilliseconds)
{
    // Composed by hand: the value is local time already, and a local QDateTime would consult
    // the time zone rules for every file of a report. Rounded to the millisecond first, so that
    // a time read back from its text gives that text again; without milliseconds the rest is cut.
    const qint64 Ms = std::llround(AValue * 86400000.0);
    qint64 Days = Ms / 86400000, Rest = Ms % 86400000;
    if (Rest < 0) {
        Rest += 86400000;
        --Days;
    }
    const QDate D = QDate::fromJulianDay(CBaseJulianDay + Days);
    const qint64 Seconds = Rest / 1000;
    char Text[32];
    int N = std::snprintf(Text, sizeof(Text), "%04d-%02d-%02d %02d:%02d:%02d", D.year(), D.month(), D.day(),
                          int(Seconds / 3600), int(Seconds / 60 % 60), int(Seconds % 60));
    if (AMilliseconds)
        N += std::snprintf(Text + N, sizeof(Text) - size_t(N), ".%03d", int(Rest % 1000));
    return QString::fromLatin1(Text, N);
}

QString DateTimeToText(TDateTime AValue)
{
    return AValue > 0 ? FormatDateTimeText(AValue, false) : QString();
}

TDateTime FileTimeToDateTime(qint64 ASecondsSinceEpoch)
{
    const time_t Time = time_t(ASecondsSinceEpoch);
    struct tm Local;
    if (!::localtime_r(&Time, &Local))
        return 0;
    // File times keep two-second steps: odd seconds go down to the even second below.
    return EncodeDateTime(Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday, Local.tm_hour, Local.tm_min,
                          Local.tm_sec & ~1);
}

qint64 DateTimeToSeconds(TDateTime AValue)
{
    return std::llround(AValue * 86400.0);
}

qint64 DateTimeToMSecs(TDateTime AValue)
{
    return std::llround(AValue * 86400000.0);
}
