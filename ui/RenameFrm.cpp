/*
 * Shows the old name in a disabled edit above one preset with the same text, and hands the trimmed
 * result to the store function while the dialog is still open. Without such a function OK just
 * accepts, and the caller reads NewName() afterwards. InitialInstance sets the captions and texts,
 * so it comes before showing.
 */
#include "RenameFrm.h"

#include "DialogUtils.h"
#include "FormUtils.h"
#include "QMKManagerClasses.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TRenameForm::TRenameForm(QWidget *AParent) : QDialog(AParent)
{
    setFixedSize(233, 99);
    lblOldName = new QLabel(this);
    lblOldName->setGeometry(8, 12, 64, 13);
    edtOldName = new QLineEdit(this);
    edtOldName->setGeometry(75, 8, 150, 21);
    lblNewName = new QLabel(this);
    lblNewName->setGeometry(8, 39, 64, 13);
    edtNewName = new QLineEdit(this);
    edtNewName->setGeometry(75, 35, 150, 21);
    lblNewName->setBuddy(edtNewName);
    btnOK = new QPushButton(this);
    btnOK->setGeometry(69, 66, 75, 25);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setGeometry(150, 66, 75, 25);
    connect(btnOK, &QPushButton::clicked, this, CommandSlot(this, &TRenameForm::btnOKClick));
    connect(btnCancel, &QPushButton::clicked, this, &TRenameForm::btnCancelClick);
    setTabOrder(edtNewName, btnOK);
    setTabOrder(btnOK, btnCancel);
}

void TRenameForm::InitialInstance(const QString &AOldCaption)
{
    ApplyStandardFont(this);
    btnOK->setFont(BoldFont(font()));
    setWindowTitle(QStringLiteral("Rename Report"));
    lblOldName->setText(QStringLiteral("Old Name"));
    lblNewName->setText(QStringLiteral("&New Name"));
    btnOK->setText(QStringLiteral("&OK"));
    btnCancel->setText(QStringLiteral("&Cancel"));
    edtOldName->setText(AOldCaption);
    edtOldName->setEnabled(false);
    edtNewName->setText(AOldCaption);
    // With the whole preset selected, typing replaces it, while a cursor key keeps it for a small
    // change.
    edtNewName->selectAll();
    edtNewName->setFocus();
}

QString TRenameForm::NewName() const
{
    // Blanks are spaces and control characters, as a name typed or pasted may carry them.
    const QString Text = edtNewName->text();
    // Last is one past the end. A space, "v2" and a tab give First 1 and Last 3, so two characters
    // from 1 on remain. With blanks only, First reaches Last, the second loop does not run and the
    // result is empty.
    qsizetype First = 0, Last = Text.size();
    while (First < Last && Text.at(First).unicode() <= u' ')
        ++First;
    while (Last > First && Text.at(Last - 1).unicode() <= u' ')
        --Last;
    return Text.mid(First, Last - First);
}

void TRenameForm::btnOKClick()
{
    if (FStore) {
        try {
            FStore(NewName());
        } catch (const EVersionExists &) {
            // Shown, and the dialog stays open for another name.
            edtNewName->setFocus();
            edtNewName->selectAll();
            throw;
        } catch (...) {
            // Comes before the rethrow, as nothing after that runs here.
            reject(); // shown, and the rename ends
            throw;
        }
    }
    accept();
}

void TRenameForm::btnCancelClick()
{
    reject();
}

#include "moc_RenameFrm.cpp"
