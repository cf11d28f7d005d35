/*
 * Lays out a start page with one button and runs the first count from it. The constructor creates
 * the controls, InitialInstance gives them fonts and texts, and LayoutControls places them again
 * after each resize. A click on the button asks for a directory, creates a project from it and
 * passes the count on to the command listener, which has to be set beforehand for that last step.
 */
#include "FirstProjectSectionFrm.h"

#include "CommandListenerClasses.h"
#include "DialogUtils.h"
#include "DirectorySelectFrm.h"
#include "FormUtils.h"
#include "PictureUtils.h"
#include "QMKManagerClasses.h"

#include <QFrame>
#include <QLabel>
#include <QToolButton>

TFirstProjectSectionForm::TFirstProjectSectionForm(QWidget *AParent) : TSectionBaseForm(AParent)
{
    pnlClient = new QFrame(this);
    pnlClient->setAutoFillBackground(true);
    btnBrowse = new QToolButton(pnlClient);
    btnBrowse->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    btnBrowse->setIcon(PictureIcon(TPicture::ppFolder));
    btnBrowse->setIconSize(QSize(48, 48));
    btnBrowse->setFixedSize(80, 90);
    // A tool button takes the focus only by Tab unless told otherwise; this lets a click focus it
    // too.
    btnBrowse->setFocusPolicy(Qt::StrongFocus);
    lblTitle = new QLabel(pnlClient);
    lblDescription = new QLabel(pnlClient);
    lblDescription->setWordWrap(true);
    lblDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblDescription->setFixedSize(328, 38);
    lblDirectory = new QLabel(pnlClient);
    lblDirectory->setFixedSize(328, 18);
    // A path is shown literally; with automatic detection a folder name that looks like markup
    // could be rendered as such.
    lblDirectory->setTextFormat(Qt::PlainText);
    lblDirectory->hide();
    connect(btnBrowse, &QToolButton::clicked, this, CommandSlot(this, &TFirstProjectSectionForm::btnBrowseClick));
}

void TFirstProjectSectionForm::InitialInstance()
{
    // Comes first because the fonts below are derived from font() and the labels' inherited fonts.
    ApplyStandardFont(this);
    btnBrowse->setFont(BoldFont(font(), 10));
    btnBrowse->setText(QStringLiteral("&Browse"));
    lblTitle->setFont(BoldFont(font(), 10));
    QPalette Palette = lblTitle->palette();
    Palette.setColor(QPalette::WindowText, Qt::black);
    lblTitle->setPalette(Palette);
    lblTitle->setText(QStringLiteral("Select A Directory To Start Counting"));
    // The label has no fixed size, and LayoutControls places the description below its height, so
    // it must fit its text before the layout.
    lblTitle->adjustSize();
    QFont DescriptionFont = lblDescription->font();
    DescriptionFont.setPointSize(10);
    lblDescription->setFont(DescriptionFont);
    lblDescription->setText(QStringLiteral(
        "Please click [Browse] button to select the source code directory of your DEMO project for counting"));
    lblDirectory->setFont(BoldFont(font()));
    lblDirectory->setText(QStringLiteral("Directory: "));
    LayoutControls();
}

void TFirstProjectSectionForm::SetCommandListener(ICommandListener *ACommandListener)
{
    FCommandListener = ACommandListener;
}

void TFirstProjectSectionForm::resizeEvent(QResizeEvent *AEvent)
{
    TSectionBaseForm::resizeEvent(AEvent);
    LayoutControls();
}

// Centres the button and the texts beside it as one block (division rounds towards zero).
void TFirstProjectSectionForm::LayoutControls()
{
    pnlClient->setGeometry(rect());
    // With a width of 800 the block is 80 + 16 + 328 = 424 wide, so the button starts at 188 and
    // the texts at 284.
    const int ButtonLeft = (width() - btnBrowse->width() - 16 - lblDescription->width()) / 2;
    // Room for two button heights is centred, which puts the button itself above the middle: at a
    // height of 600 it starts at 210 and ends at 300.
    const int ButtonTop = (height() - 2 * btnBrowse->height()) / 2;
    btnBrowse->move(ButtonLeft, ButtonTop);
    const int TitleLeft = ButtonLeft + btnBrowse->width() + 16;
    lblTitle->move(TitleLeft, ButtonTop);
    lblDescription->move(TitleLeft, lblTitle->y() + lblTitle->height() + 10);
    lblDirectory->move(TitleLeft, lblDescription->y() + lblDescription->height() + 8);
}

void TFirstProjectSectionForm::btnBrowseClick()
{
    QString Path;
    // A cancelled choice leaves the label as it was and creates no project.
    if (!SelectDirectory(Path))
        return;
    lblDirectory->setText(QStringLiteral("Directory: ") + Path);
    lblDirectory->setToolTip(Path);
    lblDirectory->show();
    QMKManager().NewProject(QStringLiteral("DEMO Project"), Path, QString());
    ShowInfoDialog(QStringLiteral("Now, Quillmark Pro will count all source files of your DEMO Project, it will take "
                                  "some time to complete the counting processing, please wait a while."));
    // The count is asked for last, after the project has been created. Without a listener the
    // project exists but no count is started from here.
    if (FCommandListener)
        FCommandListener->CountIt();
}

#include "moc_FirstProjectSectionFrm.cpp"
