/*
 * Builds the settings dialog and moves its pages through one shared panel. InitialInstance has to
 * follow the constructor: it sets the captions, creates the pages and fills the list, whose row
 * numbers equal the indexes in FOptionFrameList. The list's signals lead to lbPagesClick, which
 * swaps the shown page through ShowPage. OK takes the modified pages through Validate, Confirm and
 * Apply as three separate passes before the dialog closes.
 */
#include "OptionFrm.h"

#include "CommonOptionFrm.h"
#include "DatabaseOptionFrm.h"
#include "DialogUtils.h"
#include "FormUtils.h"
#include "OptionBaseFrm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QVBoxLayout>

TOptionForm::TOptionForm(QWidget *AParent) : QDialog(AParent)
{
    setFixedSize(516, 512);
    lbPages = new QListWidget(this);
    lbPages->setFixedWidth(89);
    lbPages->setUniformItemSizes(true);
    lbPages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gbPage = new QGroupBox(this);
    pnlPage = new QWidget(gbPage);
    auto *PageLayout = new QVBoxLayout(pnlPage);
    PageLayout->setContentsMargins(0, 0, 0, 0);
    auto *GroupLayout = new QVBoxLayout(gbPage);
    GroupLayout->setContentsMargins(4, 4, 4, 4);
    GroupLayout->addWidget(pnlPage);

    btnOK = new QPushButton(this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(this);
    connect(btnOK, &QPushButton::clicked, this, CommandSlot(this, &TOptionForm::btnOKClick));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(btnOK);
    Buttons->addWidget(btnCancel);
    auto *Right = new QVBoxLayout;
    Right->addWidget(gbPage, 1);
    Right->addLayout(Buttons);
    auto *Layout = new QHBoxLayout(this);
    Layout->setContentsMargins(8, 8, 8, 8);
    Layout->addWidget(lbPages);
    Layout->addLayout(Right, 1);

    // Keyboard moves in the list switch pages as clicks do.
    connect(lbPages, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *AItem) { RunCommand([&] { lbPagesClick(lbPages->row(AItem)); }); });
    connect(lbPages, &QListWidget::currentRowChanged, this, CommandSlot(this, &TOptionForm::lbPagesClick));
}

// The pages go before the widgets: each removes itself from the panel it sits on.
TOptionForm::~TOptionForm()
{
    // FActiveFrame owns nothing. It is cleared first so that it does not point at a destroyed page
    // while the list empties.
    FActiveFrame = nullptr;
    FOptionFrameList.clear();
}

void TOptionForm::InitialInstance(const QString &AFrameName)
{
    ApplyStandardFont(this);
    setWindowTitle(QStringLiteral("Settings"));
    btnOK->setText(QStringLiteral("&OK"));
    btnCancel->setText(QStringLiteral("&Cancel"));

    CreateFrames();

    int Selected = 0;
    {
        // Filling the list changes its current row. Unblocked, that would run lbPagesClick and
        // ShowFrame now, whereas the first page gets its ShowFrame from showEvent.
        const QSignalBlocker Blocker(lbPages);
        for (int I = 0; I < FrameCount(); ++I) {
            auto *Item = new QListWidgetItem(Frames(I)->Title(), lbPages);
            Item->setSizeHint(QSize(0, 27));
            if (Frames(I)->objectName() == AFrameName)
                Selected = I;
        }
        lbPages->setCurrentRow(Selected);
    }
    if (FrameCount() > 0)
        ShowPage(Selected);
}

void TOptionForm::CreateFrames()
{
    AddFrame(CreateOptionFrame<TCommonOptionFrame>());
    AddFrame(CreateOptionFrame<TDatabaseOptionFrame>());
}

void TOptionForm::AddFrame(TOptionBaseFrame *AFrame)
{
    AFrame->hide();
    FOptionFrameList.emplace_back(AFrame);
}

void TOptionForm::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // A spontaneous show comes from the window system, such as restoring a minimised window, and
    // must not start the page afresh.
    if (FActiveFrame && !AEvent->spontaneous())
        RunCommand([this] { FActiveFrame->ShowFrame(); });
}

void TOptionForm::ShowPage(int AIndex)
{
    if (FActiveFrame) {
        FActiveFrame->hide();
        pnlPage->layout()->removeWidget(FActiveFrame);
        // Without a parent the page belongs to FOptionFrameList alone.
        FActiveFrame->setParent(nullptr);
    }
    FActiveFrame = Frames(AIndex);
    FActiveFrame->setParent(pnlPage);
    pnlPage->layout()->addWidget(FActiveFrame);
    FActiveFrame->show();
    gbPage->setTitle(FActiveFrame->Title());
}

void TOptionForm::lbPagesClick(int AIndex)
{
    if (AIndex < 0 || AIndex >= FrameCount())
        return;
    // A mouse click on another row raises currentRowChanged and then itemClicked. The second call
    // finds the page already active and stops here, so ShowFrame runs once. The comparison uses
    // titles, so two pages must not share one.
    if (FActiveFrame && lbPages->item(AIndex)->text() == FActiveFrame->Title())
        return;
    ShowPage(AIndex);
    FActiveFrame->ShowFrame();
}

void TOptionForm::btnOKClick()
{
    // Taking the focus ends an edit still open in a page's grid, which stores its text.
    if (btnOK->isEnabled() && btnOK->focusPolicy() != Qt::NoFocus)
        btnOK->setFocus(Qt::OtherFocusReason);
    // A page that cannot apply its settings keeps the dialog open: the user may try again or cancel.
    for (const auto &Frame : FOptionFrameList)
        if (Frame->IsModified())
            Frame->Validate();
    {
        // While this is set, done() ignores closing. The guard resets it on an early return or an
        // exception too, and the block ends before accept(), which itself goes through done().
        FConfirming = true;
        const auto Done = qScopeGuard([this] { FConfirming = false; });
        for (const auto &Frame : FOptionFrameList)
            if (Frame->IsModified() && !Frame->Confirm())
                return;
    }
    // Reached when no modified page has refused, so an answer of no in Confirm leaves all pages
    // unapplied.
    for (const auto &Frame : FOptionFrameList)
        if (Frame->IsModified())
            Frame->Apply();
    accept();
}

void TOptionForm::done(int AResult)
{
    if (!FConfirming)
        QDialog::done(AResult);
}

#include "moc_OptionFrm.cpp"
