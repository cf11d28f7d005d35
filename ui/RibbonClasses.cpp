/*
 * Builds a ribbon from a tab widget: AddTab makes a page, AddGroup puts a captioned frame on that
 * page, and AddButton puts a button for an action into the frame. A button takes its caption from
 * the action and wraps it anew whenever the action changes. Screen tips are windows of their own,
 * held in one pointer that the buttons share, so showing one closes the one before.
 */
#include "RibbonClasses.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const int CButtonWidth = 78;

// A caption of several words goes on two lines, split where the longer line is shortest. Its "&"
// stays: the button underlines that letter and takes Alt with it.
QString WrapCaption(const QString &ACaption)
{
    QString Text = ACaption;
    Text.remove(u'&');
    // Lengths are measured without the "&", which takes no room on the button.
    if (Text.size() <= 12 || !Text.contains(u' '))
        return ACaption;
    // Index of the space to break at. "Add New Version" has spaces at 3 and 7, whose longer sides
    // are 12 and 8, so it breaks at 7 into "Add New" and "Version". On a tie the first space
    // stays.
    qsizetype Best = -1;
    for (qsizetype I = 0; I < Text.size(); ++I)
        if (Text[I] == u' ' && (Best < 0 || qMax(I, Text.size() - I) < qMax(Best, Text.size() - Best)))
            Best = I;
    Text = ACaption;
    // Still too wide: one word per line keeps the ribbon within the window's minimum width.
    if (qMax(Best, Text.size() - Best - 1) > 14 && Text.count(u' ') > 1)
        return Text.replace(u' ', u'\n');
    // The same space in the caption with its "&".
    const qsizetype Marks = ACaption.left(Best + ACaption.count(u'&')).count(u'&');
    // "&Version Comments" has its space at 7 without the mark; the first 8 characters of the
    // caption hold one "&", so the break goes to 8.
    Text[Best + Marks] = u'\n';
    return Text;
}

class TScreenTip : public QFrame
{
public:
    TScreenTip(const QString &AHeader, const QString &ADescription, const QPixmap &APicture)
        : QFrame(nullptr, Qt::ToolTip)
    {
        // The tip has no parent to free it, so closing it is what deletes it.
        setAttribute(Qt::WA_DeleteOnClose);
        setFrameShape(QFrame::Box);
        setStyleSheet(QStringLiteral("TScreenTip, QFrame { background: #fdfdff; color: black; }"));
        auto *Layout = new QVBoxLayout(this);
        auto *Header = new QLabel(AHeader, this);
        QFont Bold = Header->font();
        Bold.setBold(true);
        Header->setFont(Bold);
        Layout->addWidget(Header);
        if (!ADescription.isEmpty() || !APicture.isNull()) {
            auto *Row = new QHBoxLayout;
            if (!APicture.isNull()) {
                auto *Image = new QLabel(this);
                Image->setPixmap(APicture);
                Row->addWidget(Image, 0, Qt::AlignTop);
            }
            if (!ADescription.isEmpty()) {
                auto *Description = new QLabel(ADescription, this);
                Description->setWordWrap(true);
                Description->setFixedWidth(180);
                Row->addWidget(Description, 0, Qt::AlignTop);
            }
            Layout->addLayout(Row);
        }
    }
};

// Becomes null by itself once the tip is deleted, so a tip that was closed elsewhere leaves no
// dangling pointer.
QPointer<TScreenTip> GScreenTip;

} // namespace

TRibbonButton::TRibbonButton(QAction *AAction, QWidget *AParent) : QToolButton(AParent)
{
    setDefaultAction(AAction);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(32, 32));
    setAutoRaise(true);
    setStyleSheet(QStringLiteral("TRibbonButton { padding: 0px; }"));
    // From 58 pixels (78 * 3 / 4, rounded down) to 102.
    setMinimumWidth(CButtonWidth * 3 / 4);
    setMaximumWidth(CButtonWidth + 24);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // QToolButton takes the action's text again on every change of the action, which would undo
    // the line breaks; hence the same step runs now and after each change.
    const auto SyncCaption = [this, AAction] { setText(WrapCaption(AAction->text())); };
    connect(AAction, &QAction::changed, this, SyncCaption);
    SyncCaption();
}

void TRibbonButton::SetScreenTip(const QString &AHeader, const QString &ADescription, const QPixmap &APicture)
{
    FHeader = AHeader;
    FDescription = ADescription;
    FPicture = APicture;
}

bool TRibbonButton::event(QEvent *AEvent)
{
    // Without a header the event goes on to QToolButton, which shows the ordinary tool tip. With
    // one, returning true keeps that from appearing as well.
    if (AEvent->type() == QEvent::ToolTip && !FHeader.isEmpty()) {
        if (GScreenTip)
            GScreenTip->close();
        GScreenTip = new TScreenTip(FHeader, FDescription, FPicture);
        GScreenTip->move(mapToGlobal(QPoint(0, height() + 2)));
        GScreenTip->show();
        return true;
    }
    // Leave still goes on to the base class, which needs it to end the button's hover look.
    if (AEvent->type() == QEvent::Leave && GScreenTip)
        GScreenTip->close();
    return QToolButton::event(AEvent);
}

TRibbonGroup::TRibbonGroup(const QString &ACaption, QWidget *AParent) : QFrame(AParent)
{
    setFrameShape(QFrame::StyledPanel);
    auto *Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(2, 1, 2, 0);
    Layout->setSpacing(0);
    FButtons = new QHBoxLayout;
    FButtons->setSpacing(1);
    Layout->addLayout(FButtons, 1);
    FCaption = new QLabel(ACaption, this);
    FCaption->setAlignment(Qt::AlignCenter);
    FCaption->setStyleSheet(QStringLiteral("color: #15428b; background: #c1d9f1;"));
    Layout->addWidget(FCaption);
}

TRibbonButton *TRibbonGroup::AddButton(QAction *AAction)
{
    auto *Button = new TRibbonButton(AAction, this);
    FButtons->addWidget(Button);
    return Button;
}

TRibbon::TRibbon(QWidget *AParent) : QTabWidget(AParent)
{
    setFixedHeight(125);
    setDocumentMode(true);
    setStyleSheet(
        QStringLiteral("TRibbon > QStackedWidget { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                       "stop:0 #f3f8fe, stop:1 #d5e4f7); border-bottom: 1px solid #8db2e3; }"
                       "TRibbonGroup { background: transparent; border: 1px solid #a9c5eb; border-radius: 3px; }"));
}

QWidget *TRibbon::AddTab(const QString &ACaption)
{
    auto *Page = new QWidget(this);
    auto *Layout = new QHBoxLayout(Page);
    Layout->setContentsMargins(4, 1, 4, 1);
    Layout->setSpacing(4);
    // The stretch stays the last item and holds the groups to the left.
    Layout->addStretch();
    addTab(Page, ACaption);
    return Page;
}

TRibbonGroup *TRibbon::AddGroup(QWidget *ATab, const QString &ACaption)
{
    auto *Group = new TRibbonGroup(ACaption, ATab);
    // ATab has to be a page from AddTab: the cast is unchecked, and the index counts on the
    // stretch at the end. With two groups the count is 3, so the new one goes in at 2, just before
    // the stretch.
    auto *Layout = static_cast<QHBoxLayout *>(ATab->layout());
    Layout->insertWidget(Layout->count() - 1, Group);
    return Group;
}

#include "moc_RibbonClasses.cpp"
