#include "InfoDialogFrm.h"

#include "FormUtils.h"
#include "PictureUtils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TInfoDialogForm::TInfoDialogForm(QWidget *AParent) : QDialog(AParent)
{
    setFixedSize(444, 146);
    auto *Image = PictureLabel(TPicture::ppInformation, 97, this);
    lblInfo = new QLabel(this);
    lblInfo->setWordWrap(true);
    lblInfo->setFixedSize(315, 91);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    btnOK = new QPushButton(this);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    auto *Top = new QHBoxLayout;
    Top->addWidget(Image, 0, Qt::AlignTop);
    Top->addWidget(lblInfo, 0, Qt::AlignTop);
    Top->addStretch();
    auto *Bottom = new QHBoxLayout;
    Bottom->addStretch();
    Bottom->addWidget(btnOK);
    Bottom->addStretch();
    auto *Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(8, 8, 8, 8);
    Layout->addLayout(Top);
    Layout->addLayout(Bottom);
}

void TInfoDialogForm::InitialInstance(const QString &ACaption, const QString &AInfo, const QString &AOKButtonCaption)
{
    ApplyStandardFont(this);
    lblInfo->setFont(BoldFont(font(), 10));
    btnOK->setFont(BoldFont(font()));
    setWindowTitle(ACaption);
    lblInfo->setText(AInfo);
    btnOK->setText(AOKButtonCaption);
    // A message longer than the designed box (a server's reasons for each of its addresses) makes
    // it taller rather than being cut off.
    if (const int Extra = lblInfo->heightForWidth(lblInfo->width()) - lblInfo->height(); Extra > 0) {
        lblInfo->setFixedHeight(lblInfo->height() + Extra);
        setFixedHeight(height() + Extra);
    }
}

#include "moc_InfoDialogFrm.cpp"
