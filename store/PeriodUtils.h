#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The reporting periods, in the order of the period boxes.
enum TPeriod { pdAll, pdToday, pdThisWeek, pdLastWeek, pdThisMonth, pdLastMonth, pdThisYear, pdCustomized };

QStringList PeriodTexts();

// The From and To dates that a period sets, as whole dates. pdAll gives two null dates;
// false for pdCustomized and any other index, which change nothing.
bool PeriodDates(int APeriod, const QDate &AToday, QDate &AFrom, QDate &ATo);
