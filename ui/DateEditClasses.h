#pragma once

#include <QDate>
#include <QLineEdit>

// A date field that may be empty. It shows "yyyy-MM-dd" and also takes the locale's short date
// format; text that is no date becomes empty once the edit is finished.
class TDateEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TDateEdit(QWidget *AParent = nullptr);

    // Null when the field is empty.
    QDate Date() const { return FDate; }
    // A null date empties the field.
    void SetDate(const QDate &ADate);

    // The date a text stands for; null for the empty text and for text that is no date.
    static QDate ParseDate(const QString &AText);

    // Text that is no date stays when the edit is finished (its date is null), for a dialog to
    // refuse it; by default it becomes empty.
    void SetKeepsUnreadText(bool AValue) { FKeepsUnreadText = AValue; }

Q_SIGNALS:
    void DateChanged();

private:
    void EditingFinished();

    QDate FDate;
    bool FKeepsUnreadText = false;
};
