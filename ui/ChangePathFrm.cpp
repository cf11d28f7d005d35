/*
 * Shows the project's present directory and lets the user pick another through the directory
 * dialog. InitialInstance fills the texts and must run before the dialog is shown; browsing then
 * writes the new path, and that text alone decides whether OK is enabled. The caller reads the
 * result with NewPath, as nothing here changes the project.
 */
#include "ChangePathFrm.h"

#include "DialogUtils.h"
#include "DirectorySelectFrm.h"
#include "EditUtils.h"
#include "FormUtils.h"
#include "PictureUtils.h"
#include "QMKManagerClasses.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

TChangePathForm::TChangePathForm(QWidget *AParent) : QDialog(AParent)
{
    setFixedSize(424, 98);
    lblCurrentPath = new QLabel(this);
    edtCurrentPath = new QLineEdit(this);
    lblNewPath = new QLabel(this);
    edtNewPath = new QLineEdit(this);
    btnBrowse = new QToolButton(this);
    btnBrowse->setIcon(PictureIcon(TPicture::ppFolder));
    // A click on the button moves the focus to it as well, not just the Tab key.
    btnBrowse->setFocusPolicy(Qt::StrongFocus);
    btnOK = new QPushButton(this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(this);
    // Covers each later change of the path, so btnBrowseClick need not update the buttons itself.
    connect(edtNewPath, &QLineEdit::textChanged, this, &TChangePathForm::UpdateButtons);
    connect(btnBrowse, &QToolButton::clicked, this, CommandSlot(this, &TChangePathForm::btnBrowseClick));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *Grid = new QGridLayout(this);
    Grid->setContentsMargins(8, 6, 8, 6);
    Grid->setHorizontalSpacing(6);
    Grid->setVerticalSpacing(4);
    Grid->addWidget(lblCurrentPath, 0, 0);
    Grid->addWidget(edtCurrentPath, 0, 1);
    Grid->addWidget(lblNewPath, 1, 0);
    Grid->addWidget(edtNewPath, 1, 1);
    Grid->addWidget(btnBrowse, 1, 2);
    auto *Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(btnOK);
    Buttons->addWidget(btnCancel);
    Grid->addLayout(Buttons, 2, 0, 1, 3);
}

void TChangePathForm::InitialInstance()
{
    ApplyStandardFont(this);
    setWindowTitle(QStringLiteral("Change Directory"));
    lblCurrentPath->setText(QStringLiteral("Current Directory"));
    lblNewPath->setText(QStringLiteral("New Directory"));
    btnOK->setText(QStringLiteral("&OK"));
    btnCancel->setText(QStringLiteral("&Cancel"));
    SetEditReadOnly(edtCurrentPath, true);
    // The new path can't be typed; it comes only from the browse button.
    SetEditReadOnly(edtNewPath, true);
    // Measured after the font is applied, so the square button matches the edit's final height.
    const int Side = edtNewPath->sizeHint().height();
    btnBrowse->setFixedSize(Side, Side);
    edtCurrentPath->setText(QMKManager().Project().Path());
    // A path too long for the edit shows its beginning rather than its end.
    edtCurrentPath->setCursorPosition(0);
    edtNewPath->clear();
    // Clearing an edit that is already empty sends no textChanged, so the first state of OK is set
    // directly.
    UpdateButtons();
}

QString TChangePathForm::NewPath() const
{
    return edtNewPath->text();
}

void TChangePathForm::btnBrowseClick()
{
    // Starts empty on each browse; a cancelled selection leaves the earlier choice in the edit.
    QString Path;
    if (!SelectDirectory(Path))
        return;
    edtNewPath->setText(Path);
}

void TChangePathForm::UpdateButtons()
{
    btnOK->setEnabled(!edtNewPath->text().isEmpty());
}

#include "moc_ChangePathFrm.cpp"
