#include "CountCompleteFrm.h"

#include "DialogUtils.h"
#include "EditUtils.h"
#include "ErrorUtils.h"
#include "FormUtils.h"
#include "ProjectRulesUtils.h"
#include "QMKManagerClasses.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TCountCompleteForm::TCountCompleteForm(QWidget *AParent) : QDialog(AParent)
{
    setFixedSize(345, 299);
    auto *Panel = new QFrame(this);
    lblTitle = new QLabel(Panel);
    lblTitle->setWordWrap(true);
    // 321 x 34 in the program's face; a wider substitute needs a third line.
    lblTitle->setFixedWidth(321);
    if (HasStandardFace())
        lblTitle->setFixedHeight(34);
    else
        lblTitle->setMinimumHeight(34);
    lblNote = new QLabel(Panel);
    lblNote->setWordWrap(true);
    lblNote->setFixedWidth(321);
    lblNote->hide();
    lblVersion = new QLabel(Panel);
    edtVersion = new QLineEdit(Panel);
    edtVersion->setFixedWidth(241);
    lblVersion->setBuddy(edtVersion);
    lblComment = new QLabel(Panel);
    memComment = new QPlainTextEdit(Panel);
    memComment->setFixedWidth(241);
    memComment->setMaximumHeight(179);
    memComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memComment->setTabChangesFocus(true);
    lblComment->setBuddy(memComment);
    btnOK = new QPushButton(Panel);
    btnOK->setDefault(true);

    auto *Grid = new QGridLayout(Panel);
    Grid->setContentsMargins(12, 10, 12, 10);
    Grid->addWidget(lblTitle, 0, 0, 1, 2);
    Grid->addWidget(lblNote, 1, 0, 1, 2);
    Grid->addWidget(lblVersion, 2, 0);
    Grid->addWidget(edtVersion, 2, 1);
    Grid->addWidget(lblComment, 3, 0, Qt::AlignTop);
    Grid->addWidget(memComment, 3, 1);
    Grid->addWidget(btnOK, 4, 1, Qt::AlignRight);
    auto *Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(Panel);

    connect(edtVersion, &QLineEdit::textChanged, this, &TCountCompleteForm::edtVersionPropertiesChange);
    connect(btnOK, &QPushButton::clicked, this, CommandSlot(this, &TCountCompleteForm::btnOKClick));
}

void TCountCompleteForm::InitialInstance(const QString &AVersionID, const QString &ANote)
{
    FVersionID = AVersionID;
    if (FVersionID.isEmpty())
        if (const TProjectVersion *Last = QMKManager().LastVersion())
            FVersionID = Last->ID();
    ApplyStandardFont(this);
    setWindowTitle(QStringLiteral("Counting Completed"));
    lblTitle->setText(QStringLiteral("Congratulations! The counting prcessing has been completed. "
                                     "Please enter the version information of this project: "));
    lblVersion->setText(QStringLiteral("&Version *"));
    lblComment->setText(QStringLiteral("Co&mment"));
    btnOK->setText(QStringLiteral("&OK"));
    BoldRequiredLabels(lblVersion->parentWidget());
    if (!ANote.isEmpty()) {
        lblNote->setText(ANote);
        lblNote->show();
        // The note's lines come on top of the dialog's height.
        setFixedSize(width(),
                     height() + lblNote->heightForWidth(lblNote->width())
                         + lblNote->parentWidget()->layout()->spacing());
    }
    edtVersion->setText(QMKManager().GetNextDefaultVersionName());
    edtVersionPropertiesChange();
}

void TCountCompleteForm::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    if (!edtVersion->text().isEmpty())
        memComment->setFocus();
    else
        edtVersion->setFocus();
}

void TCountCompleteForm::edtVersionPropertiesChange()
{
    btnOK->setEnabled(!edtVersion->text().isEmpty());
}

bool TCountCompleteForm::NameIsUsed() const
{
    return QMKManager().ExistProjectVersion(edtVersion->text(), QString());
}

void TCountCompleteForm::btnOKClick()
{
    if (NameIsUsed()) {
        ShowInfoDialog(QStringLiteral("This version exists"));
        return;
    }
    FClosingByOK = true;
    done(Accepted);
    FClosingByOK = false;
}

bool TCountCompleteForm::FormCloseQuery()
{
    try {
        CheckedVersionName(edtVersion->text());
    } catch (const EQMKError &E) {
        ShowInfoDialog(E.Message());
        return false;
    }
    if (!FClosingByOK && NameIsUsed()) {
        ShowInfoDialog(QStringLiteral("This version exists"));
        return false;
    }
    return true;
}

// Every way of closing (OK, Esc, the close button) goes through here, and so the name and comment
// are stored here, where the dialog can still stay open.
void TCountCompleteForm::done(int AResult)
{
    // When the name cannot be looked up, the error is shown and the dialog closes: storing the
    // name then tells whether the database works again.
    bool MayClose = true;
    RunCommand([&] { MayClose = FormCloseQuery(); });
    if (!MayClose)
        return;
    // Another program may have taken the name since it was looked up; the store checks again
    // where no other program can write. Any other error is shown, and the dialog closes.
    try {
        StoreVersionInfo();
    } catch (const EVersionExists &E) {
        ShowInfoDialog(E.Message());
        edtVersion->setFocus();
        return;
    } catch (...) {
        ShowInfoDialog(CurrentErrorMessage());
    }
    QDialog::done(AResult);
}

void TCountCompleteForm::StoreVersionInfo()
{
    // Found by its ID: versions another program stored meanwhile may be newer.
    const TProjectVersion *Counted = QMKManager().ProjectVersionList().FindItemByID(FVersionID);
    if (!Counted)
        return;
    TProjectVersion Version;
    Version.Clone(*Counted);
    Version.SetName(edtVersion->text());
    Version.SetComment(memComment->toPlainText());
    QMKManager().UpdateProjectVersion(Version);
}

#include "moc_CountCompleteFrm.cpp"
