#pragma once

#include "DateTimeUtils.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDateEdit;

// The filter of the version reports: a reporting period or a free date range, a part of the
// version name and a part of the comment. Choosing a period fills the dates; changing a date
// selects "Customized". Enter in any field clicks btnSearch; the section decides what a search is.
class TVersionFilterFrame : public QWidget
{
    Q_OBJECT

public:
    explicit TVersionFilterFrame(QWidget *AParent = nullptr);

    // Captions, the periods, the 255-character limits, and "[All]" with both dates empty.
    void InitialInstance();

    // Takes date text still being typed as it stands; text that is no date empties its field.
    void FinishDates();
    // The dates as bounds: 0 (no bound) for an empty field.
    TDateTime FromDateValue() const;
    TDateTime ToDateValue() const;
    // The texts without blanks at either end; empty means no condition.
    QString VersionText() const;
    QString CommentsText() const;

    QLabel *lblPeriod;
    QComboBox *cbbPeriod;
    QLabel *lblFrom;
    TDateEdit *edtFrom;
    QLabel *lblTo;
    TDateEdit *edtTo;
    QLabel *lblVersion;
    QLineEdit *edtVersion;
    QLabel *lblComments;
    QLineEdit *edtComments;
    QPushButton *btnSearch;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void SetCaptions();
    void cbbPeriodPropertiesChange();
    void DatePropertiesChange();
};
