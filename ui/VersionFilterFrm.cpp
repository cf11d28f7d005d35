/*
 * Lets the user narrow a version search by period, dates, name and comment, and hands the entries
 * out as plain values. The period box and the two date fields drive each other through their
 * change signals: a period fills the dates, and a changed date moves the box to its last item.
 * InitialInstance has to run before use, since it fills the periods. The frame does no searching
 * itself; Enter in a field only clicks the button.
 */
#include "VersionFilterFrm.h"

#include "DateEditClasses.h"
#include "EditUtils.h"
#include "PeriodBoxUtils.h"
#include "TextUtils.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Gives midnight at the start of the chosen day, so an upper bound made from it carries no time of
// day. An empty or invalid date gives 0.
TDateTime DateValue(const TDateEdit *AEdit)
{
    const QDate Date = AEdit->Date();
    return Date.isValid() ? EncodeDateTime(Date.year(), Date.month(), Date.day(), 0, 0, 0) : 0;
}

} // namespace

TVersionFilterFrame::TVersionFilterFrame(QWidget *AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("FilterPanel"));
    // The labels and fields are direct children, so that the length limits reach them.
    lblPeriod = new QLabel(this);
    cbbPeriod = new QComboBox(this);
    cbbPeriod->setObjectName(QStringLiteral("cbbPeriod"));
    lblFrom = new QLabel(this);
    edtFrom = new TDateEdit(this);
    edtFrom->setObjectName(QStringLiteral("edtFrom"));
    lblTo = new QLabel(this);
    edtTo = new TDateEdit(this);
    edtTo->setObjectName(QStringLiteral("edtTo"));
    lblVersion = new QLabel(this);
    edtVersion = new QLineEdit(this);
    edtVersion->setObjectName(QStringLiteral("edtVersion"));
    lblComments = new QLabel(this);
    edtComments = new QLineEdit(this);
    edtComments->setObjectName(QStringLiteral("edtComments"));
    btnSearch = new QPushButton(this);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    lblPeriod->setBuddy(cbbPeriod);
    lblFrom->setBuddy(edtFrom);
    lblTo->setBuddy(edtTo);
    lblVersion->setBuddy(edtVersion);
    lblComments->setBuddy(edtComments);

    auto *Grid = new QGridLayout(this);
    Grid->setContentsMargins(4, 8, 4, 4);
    Grid->setHorizontalSpacing(4);
    Grid->setVerticalSpacing(6);
    const QList<QPair<QLabel *, QWidget *>> Rows = {{lblPeriod, cbbPeriod},
                                                    {lblFrom, edtFrom},
                                                    {lblTo, edtTo},
                                                    {lblVersion, edtVersion},
                                                    {lblComments, edtComments}};
    for (int Row = 0; Row < Rows.size(); ++Row) {
        Grid->addWidget(Rows[Row].first, Row, 0);
        Grid->addWidget(Rows[Row].second, Row, 1);
        // Sends the field's key presses through eventFilter, which is how Enter starts a search.
        Rows[Row].second->installEventFilter(this);
    }
    Grid->addWidget(btnSearch, int(Rows.size()), 0, 1, 2, Qt::AlignRight);
    Grid->setColumnStretch(1, 1);
    // The empty row below the button takes the spare height, so the fields stay together at the
    // top.
    Grid->setRowStretch(int(Rows.size()) + 1, 1);
    setTabOrder(cbbPeriod, edtFrom);
    setTabOrder(edtFrom, edtTo);
    setTabOrder(edtTo, edtVersion);
    setTabOrder(edtVersion, edtComments);
    setTabOrder(edtComments, btnSearch);

    connect(cbbPeriod, &QComboBox::currentIndexChanged, this, &TVersionFilterFrame::cbbPeriodPropertiesChange);
    connect(edtFrom, &TDateEdit::DateChanged, this, &TVersionFilterFrame::DatePropertiesChange);
    connect(edtTo, &TDateEdit::DateChanged, this, &TVersionFilterFrame::DatePropertiesChange);
}

// SetCaptions also fills the period box, so it must come before the first period is selected.
void TVersionFilterFrame::InitialInstance()
{
    SetCaptions();
    LimitEditLengths(this);
    cbbPeriod->setCurrentIndex(0);
}

void TVersionFilterFrame::SetCaptions()
{
    lblPeriod->setText(QStringLiteral("&Period"));
    lblFrom->setText(QStringLiteral("&From"));
    lblTo->setText(QStringLiteral("&To"));
    lblVersion->setText(QStringLiteral("&Version"));
    lblComments->setText(QStringLiteral("&Comments"));
    btnSearch->setText(QStringLiteral("Search(F5)"));
    FillPeriodItems(cbbPeriod);
}

// Call this before FromDateValue and ToDateValue, which read the stored date and not the text in
// the field.
void TVersionFilterFrame::FinishDates()
{
    for (TDateEdit *Edit : {edtFrom, edtTo})
        Edit->SetDate(TDateEdit::ParseDate(Edit->text()));
}

TDateTime TVersionFilterFrame::FromDateValue() const
{
    return DateValue(edtFrom);
}

TDateTime TVersionFilterFrame::ToDateValue() const
{
    return DateValue(edtTo);
}

QString TVersionFilterFrame::VersionText() const
{
    return TrimControl(edtVersion->text()).toString();
}

QString TVersionFilterFrame::CommentsText() const
{
    return TrimControl(edtComments->text()).toString();
}

void TVersionFilterFrame::cbbPeriodPropertiesChange()
{
    // The new dates come back through DatePropertiesChange, which moves the box to its last item.
    // ApplyPeriod therefore gets the box as well as the fields.
    ApplyPeriod(edtFrom, edtTo, cbbPeriod);
}

// A date set by hand is a period of its own; a period that sets the dates shows itself again.
void TVersionFilterFrame::DatePropertiesChange()
{
    // The free range must stay the last item, for example index 7 of 8. Qt sends no signal when
    // the index is unchanged, so a box already there ends the exchange between the two handlers.
    cbbPeriod->setCurrentIndex(cbbPeriod->count() - 1);
}

bool TVersionFilterFrame::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::KeyPress) {
        const int Key = static_cast<QKeyEvent *>(AEvent)->key();
        if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
            btnSearch->click();
            // Returning true consumes the key, so the field does not handle Enter as well.
            return true;
        }
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

#include "moc_VersionFilterFrm.cpp"
