#include "PeriodBoxUtils.h"

#include "DateEditClasses.h"
#include "PeriodUtils.h"

#include <QComboBox>
#include <QSignalBlocker>

void FillPeriodItems(QComboBox *APeriodBox)
{
    const int Index = APeriodBox->currentIndex();
    {
        // Refilling is no choice of the user's: the box's handlers must not see it.
        const QSignalBlocker Blocker(APeriodBox);
        APeriodBox->clear();
        APeriodBox->addItems(PeriodTexts());
        APeriodBox->setCurrentIndex(Index < APeriodBox->count() ? Index : -1);
    }
}

void ApplyPeriod(TDateEdit *AFromDate, TDateEdit *AToDate, QComboBox *APeriodBox)
{
    ApplyPeriodOn(AFromDate, AToDate, APeriodBox, QDate::currentDate());
}

void ApplyPeriodOn(TDateEdit *AFromDate, TDateEdit *AToDate, QComboBox *APeriodBox, const QDate &AToday)
{
    const int Index = APeriodBox->currentIndex();
    QDate From;
    QDate To;
    if (!PeriodDates(Index, AToday, From, To))
        return;
    AFromDate->SetDate(From);
    AToDate->SetDate(To);
    // The date boxes' handlers select "Customized"; the chosen period is shown again.
    const QSignalBlocker Blocker(APeriodBox);
    APeriodBox->setCurrentIndex(Index);
}
