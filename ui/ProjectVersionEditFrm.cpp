/*
 * Edits the name and comment of a version that stays the caller's. InitialInstance fills the
 * fields and keeps a pointer to that version, so it has to run before the dialog is shown, and the
 * version has to outlive the dialog's use. OK passes three gates: the button is enabled, the name
 * is free, and the store takes an edited copy. Only then does the copy go back into the caller's
 * version.
 */
#include "ProjectVersionEditFrm.h"

#include "DialogUtils.h"
#include "EditUtils.h"
#include "FormUtils.h"
#include "ProjectRulesUtils.h"
#include "QMKManagerClasses.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

TProjectVersionEditForm::TProjectVersionEditForm(QWidget *AParent) : QDialog(AParent)
{
    setFixedSize(292, 301);
    lblName = new QLabel(this);
    lblName->setGeometry(9, 13, 70, 13);
    edtName = new QLineEdit(this);
    edtName->setGeometry(82, 9, 200, 21);
    lblName->setBuddy(edtName);
    lblComments = new QLabel(this);
    lblComments->setGeometry(9, 40, 120, 13);
    memComments = new QPlainTextEdit(this);
    memComments->setGeometry(9, 57, 273, 200);
    memComments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the memo for the buttons instead of typing a tab into the comment.
    memComments->setTabChangesFocus(true);
    lblComments->setBuddy(memComments);
    btnOK = new QPushButton(this);
    btnOK->setGeometry(126, 267, 75, 25);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setGeometry(207, 267, 75, 25);
    setTabOrder(edtName, memComments);
    setTabOrder(memComments, btnOK);
    setTabOrder(btnOK, btnCancel);

    connect(edtName, &QLineEdit::textChanged, this, &TProjectVersionEditForm::edtNamePropertiesChange);
    connect(btnOK, &QPushButton::clicked, this, CommandSlot(this, &TProjectVersionEditForm::btnOKClick));
    connect(btnCancel, &QPushButton::clicked, this, &TProjectVersionEditForm::btnCancelClick);
}

void TProjectVersionEditForm::InitialInstance(TProjectVersion &AProjectVersion)
{
    ApplyStandardFont(this);
    SetCaptions();
    LimitEditLengths(this);
    BoldRequiredLabels(this);
    btnOK->setFont(BoldFont(font()));
    FProjectVersion = &AProjectVersion;
    edtName->setText(AProjectVersion.Name());
    memComments->setPlainText(AProjectVersion.Comment());
    // setText signals only a real change: an empty name put into the still empty edit sends
    // nothing, and OK would stay enabled without this call.
    edtNamePropertiesChange();
    edtName->setFocus();
}

void TProjectVersionEditForm::SetCaptions()
{
    setWindowTitle(QStringLiteral("Edit Version Comments"));
    lblName->setText(QStringLiteral("&Version *"));
    lblComments->setText(QStringLiteral("Co&mments"));
    btnOK->setText(QStringLiteral("&OK"));
    btnCancel->setText(QStringLiteral("&Cancel"));
}

bool TProjectVersionEditForm::NameIsUsed() const
{
    // The version's own ID goes along so that keeping its name does not count as a clash.
    return QMKManager().ExistProjectVersion(edtName->text(), FProjectVersion->ID());
}

void TProjectVersionEditForm::RefuseName()
{
    ShowInfoDialog(QStringLiteral("This version exists"));
    if (edtName->isEnabled())
        edtName->setFocus();
}

void TProjectVersionEditForm::btnOKClick()
{
    // Null until InitialInstance has run; OK then does nothing.
    if (!FProjectVersion)
        return;
    if (NameIsUsed()) {
        RefuseName();
        return;
    }
    // The caller's version changes only once stored. Another program may have taken the name
    // since it was looked up: the store checks again where no other program can write.
    TProjectVersion Edited;
    Edited.Clone(*FProjectVersion);
    Edited.SetName(edtName->text());
    Edited.SetComment(memComments->toPlainText());
    try {
        // Any other error leaves the method here, before the copy back and accept(), so the
        // caller's version keeps its old values.
        QMKManager().UpdateProjectVersion(Edited);
    } catch (const EVersionExists &) {
        RefuseName();
        return;
    }
    FProjectVersion->Clone(Edited);
    accept();
}

void TProjectVersionEditForm::btnCancelClick()
{
    reject();
}

void TProjectVersionEditForm::edtNamePropertiesChange()
{
    // A name of blanks only counts as empty. While OK is disabled, Enter does not trigger it
    // either.
    btnOK->setEnabled(!TrimmedName(edtName->text()).isEmpty());
}

#include "moc_ProjectVersionEditFrm.cpp"
