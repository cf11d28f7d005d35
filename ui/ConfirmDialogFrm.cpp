/*
 * Builds a fixed-size question box whose texts are supplied by the caller. The constructor creates
 * the widgets and layout without texts; InitialInstance then sets fonts and captions and fits the
 * height, so it has to run before the box is shown.
 */
#include "ConfirmDialogFrm.h"

#include "FormUtils.h"
#include "PictureUtils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TConfirmDialogForm::TConfirmDialogForm(QWidget *AParent) : QDialog(AParent)
{
    setFixedSize(391, 146);
    auto *Image = PictureLabel(TPicture::ppQuestion, 97, this);
    lblInfo = new QLabel(this);
    lblInfo->setWordWrap(true);
    lblInfo->setFixedSize(266, 81);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    btnOK = new QPushButton(this);
    // Enter accepts the question unless the other button has the focus.
    btnOK->setDefault(true);
    btnOK->setFixedWidth(85);
    btnCancel = new QPushButton(this);
    btnCancel->setFixedWidth(75);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *Top = new QHBoxLayout;
    Top->addWidget(Image, 0, Qt::AlignTop);
    Top->addWidget(lblInfo, 0, Qt::AlignTop);
    Top->addStretch();
    auto *Bottom = new QHBoxLayout;
    Bottom->addStretch();
    Bottom->addWidget(btnOK);
    Bottom->addWidget(btnCancel);
    auto *Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(8, 8, 8, 8);
    Layout->addLayout(Top);
    Layout->addLayout(Bottom);
}

void TConfirmDialogForm::InitialInstance(const QString &ACaption, const QString &AInfo, const QString &AOKButtonCaption,
                                         const QString &ACancelButtonCaption)
{
    // Fonts and text are set before the height is measured below, because heightForWidth depends
    // on both.
    ApplyStandardFont(this);
    lblInfo->setFont(BoldFont(font(), 10));
    btnOK->setFont(BoldFont(font()));
    setWindowTitle(ACaption);
    lblInfo->setText(AInfo);
    btnOK->setText(AOKButtonCaption);
    btnCancel->setText(ACancelButtonCaption);
    // A question that carries a server's reason makes the box taller rather than being cut off.
    if (const int Extra = lblInfo->heightForWidth(lblInfo->width()) - lblInfo->height(); Extra > 0) {
        // Both heights are fixed, so label and box must grow by the same amount. A text needing
        // 120 pixels at width 266 gives Extra = 120 - 81 = 39: the label becomes 120 high and the
        // box 146 + 39 = 185.
        lblInfo->setFixedHeight(lblInfo->height() + Extra);
        setFixedHeight(height() + Extra);
    }
}

#include "moc_ConfirmDialogFrm.cpp"
