#pragma once

#include <QDateTime>
#include <QString>

// Date-times are day counts since 1899-12-30 (local time); the fraction is the time of day.
using TDateTime = double;

TDateTime DateTimeFromQDateTime(const QDateTime &AValue);
// A local QDateTime to the millisecond; an invalid one for 0 or below (a time never set).
QDateTime DateTimeToQDateTime(TDateTime AValue);
TDateTime EncodeDateTime(int AYear, int AMonth, int ADay, int AHour, int AMinute, int ASecond);
// A file's write time (seconds since 1970) in local time, floored to the even second.
TDateTime FileTimeToDateTime(qint64 ASecondsSinceEpoch);
// Whole seconds and milliseconds since day 0, rounded: times kept to the second (file times, as
// stored and as listed) compare exactly in whole seconds, where day counts may differ in the last bit.
qint64 DateTimeToSeconds(TDateTime AValue);
qint64 DateTimeToMSecs(TDateTime AValue);
// "yyyy-MM-dd hh:mm:ss" (milliseconds cut off), or an empty text for 0 or below.
QString DateTimeToText(TDateTime AValue);
// "yyyy-MM-dd hh:mm:ss" or "yyyy-MM-dd hh:mm:ss.zzz"; any value.
QString FormatDateTimeText(TDateTime AValue, bool AMilliseconds);
