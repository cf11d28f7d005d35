/*
 * Puts a yes-or-no question after an export and opens nothing itself: the answer is only the
 * dialog's result code. The constructor creates and connects the two buttons, and InitialInstance
 * then supplies fonts, texts and layout, so it has to run once before the dialog is shown.
 */
#include "OpenFileConfirmFrm.h"

#include "FormUtils.h"
#include "PictureUtils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TOpenFileConfirmForm::TOpenFileConfirmForm(QWidget *AParent) : QDialog(AParent)
{
    setFixedSize(441, 179);
    btnOpen = new QPushButton(this);
    // Enter accepts unless another button has the focus.
    btnOpen->setDefault(true);
    btnCancel = new QPushButton(this);
    connect(btnOpen, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TOpenFileConfirmForm::InitialInstance()
{
    // Comes before the BoldFont calls, since they start from the dialog's current font().
    ApplyStandardFont(this);
    setWindowTitle(ApplicationTitle());
    auto *Image = PictureLabel(TPicture::ppExport, 97, this);
    auto *lblTitle = new QLabel(QStringLiteral("Export Successfully!"), this);
    auto *lblQuestion = new QLabel(QStringLiteral("Do you want to open this file?"), this);
    lblTitle->setFont(BoldFont(font(), 10));
    lblQuestion->setFont(BoldFont(font(), 10));
    btnOpen->setText(QStringLiteral("&Open"));
    btnOpen->setFont(BoldFont(font()));
    btnCancel->setText(QStringLiteral("&Cancel"));

    auto *Texts = new QVBoxLayout;
    Texts->addStretch();
    Texts->addWidget(lblTitle);
    Texts->addSpacing(12);
    Texts->addWidget(lblQuestion);
    Texts->addStretch();
    auto *Top = new QHBoxLayout;
    Top->addWidget(Image, 0, Qt::AlignTop);
    Top->addSpacing(12);
    Top->addLayout(Texts, 1);
    auto *Bottom = new QHBoxLayout;
    Bottom->addStretch();
    Bottom->addWidget(btnOpen);
    Bottom->addWidget(btnCancel);
    auto *Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(12, 12, 12, 12);
    // Stretch 1 gives this row the spare height, which keeps the buttons at the bottom edge.
    Layout->addLayout(Top, 1);
    Layout->addLayout(Bottom);
}

#include "moc_OpenFileConfirmFrm.cpp"
