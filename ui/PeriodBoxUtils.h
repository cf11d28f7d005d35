#pragma once

#include <QDate>

class QComboBox;
class TDateEdit;

// Fills a period box with the reporting periods, keeping its selected index.
void FillPeriodItems(QComboBox *APeriodBox);

// Sets the two date boxes from the period selected in the period box, for today's date.
void ApplyPeriod(TDateEdit *AFromDate, TDateEdit *AToDate, QComboBox *APeriodBox);
// The same for the day AToday.
void ApplyPeriodOn(TDateEdit *AFromDate, TDateEdit *AToDate, QComboBox *APeriodBox, const QDate &AToday);
