/*
 * Holds the period names and turns a period into its first and last day, counted from a given day.
 */
#include "PeriodUtils.h"

// One text for each TPeriod value and in the same order, so an index into this list can go to
// PeriodDates unchanged.
QStringList PeriodTexts()
{
    return {QStringLiteral("[All]"),     QStringLiteral("Today"),      QStringLiteral("This week"),
            QStringLiteral("Last week"), QStringLiteral("This month"), QStringLiteral("Last month"),
            QStringLiteral("This year"), QStringLiteral("Customized")};
}

bool PeriodDates(int APeriod, const QDate &AToday, QDate &AFrom, QDate &ATo)
{
    // A Sunday is day 7, so it goes back 6 days to its Monday and stays in the week now ending.
    const auto Week = [&](const QDate &ADay) {
        AFrom = ADay.addDays(1 - ADay.dayOfWeek()); // Monday is day 1
        ATo = AFrom.addDays(6);
    };
    const auto Month = [&](const QDate &ADay) {
        AFrom = QDate(ADay.year(), ADay.month(), 1);
        ATo = AFrom.addDays(AFrom.daysInMonth() - 1);
    };
    switch (APeriod) {
    case pdAll: AFrom = ATo = QDate(); return true;
    case pdToday: AFrom = ATo = AToday; return true;
    case pdThisWeek: Week(AToday); return true;
    case pdLastWeek: Week(AToday.addDays(-7)); return true;
    case pdThisMonth: Month(AToday); return true;
    case pdLastMonth:
        Month(AToday.addMonths(-1)); // 31 March goes back to the last day of February
        return true;
    case pdThisYear:
        AFrom = QDate(AToday.year(), 1, 1);
        ATo = QDate(AToday.year(), 12, 31);
        return true;
    default: return false;
    }
}
