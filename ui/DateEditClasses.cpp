/*
 * Keeps the field's text and its date in step. When an edit is finished the text is parsed and
 * normally handed to SetDate, which rewrites it as "yyyy-MM-dd" and emits DateChanged only if the
 * date itself differs.
 */
#include "DateEditClasses.h"

#include <QLocale>

namespace {

const QString CDateFormat = QStringLiteral("yyyy-MM-dd");

// A two-digit year lies within fifty years of the current one, not in the 1900s.
QDate MoveTwoDigitYear(const QDate &ADate)
{
    const int ThisYear = QDate::currentDate().year();
    QDate Result = ADate;
    // With 2025 as the current year, 1924 becomes 2024 and 1980 stays. The date must be valid: a
    // null one has year 0, stays null when years are added and would never leave the loop.
    while (Result.year() < ThisYear - 50)
        Result = Result.addYears(100);
    return Result;
}

} // namespace

TDateEdit::TDateEdit(QWidget *AParent) : QLineEdit(AParent)
{
    connect(this, &QLineEdit::editingFinished, this, &TDateEdit::EditingFinished);
}

void TDateEdit::SetDate(const QDate &ADate)
{
    const QDate NewDate = ADate.isValid() ? ADate : QDate();
    const QString NewText = NewDate.isValid() ? NewDate.toString(CDateFormat) : QString();
    // Done even when the date is unchanged, so that a date typed in the locale's format still
    // turns into the standard one.
    if (text() != NewText)
        setText(NewText);
    if (NewDate == FDate)
        return;
    FDate = NewDate;
    Q_EMIT DateChanged();
}

QDate TDateEdit::ParseDate(const QString &AText)
{
    const QString Text = AText.trimmed();
    if (Text.isEmpty())
        return QDate();
    QDate Result = QDate::fromString(Text, CDateFormat);
    if (Result.isValid())
        return Result;
    const QLocale Locale;
    const QString Format = Locale.dateFormat(QLocale::ShortFormat);
    Result = Locale.toDate(Text, Format);
    if (Result.isValid() && !Format.contains(QStringLiteral("yyyy")))
        Result = MoveTwoDigitYear(Result);
    return Result;
}

void TDateEdit::EditingFinished()
{
    const QDate Date = ParseDate(text());
    if (Date.isValid() || !FKeepsUnreadText || text().trimmed().isEmpty()) {
        SetDate(Date);
    } else if (FDate.isValid()) {
        // The unread text stays, but the earlier date must not outlive it; a date already null
        // raises no second signal.
        FDate = QDate();
        Q_EMIT DateChanged();
    }
}

#include "moc_DateEditClasses.cpp"
