/*
 * Shows a message with three buttons and keeps which one was pressed. The constructor builds a box
 * of fixed size, InitialInstance then sets fonts and texts and stretches the box if the message
 * needs it, and after the dialog closes the caller reads Choice.
 */
#include "StoreFailureFrm.h"

#include "FormUtils.h"
#include "PictureUtils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TStoreFailureForm::TStoreFailureForm(QWidget *AParent) : QDialog(AParent)
{
    // Wider than the yes/no box: the message holds a server's reason and a full path.
    setFixedSize(520, 170);
    auto *Image = PictureLabel(TPicture::ppQuestion, 97, this);
    lblInfo = new QLabel(this);
    lblInfo->setWordWrap(true);
    lblInfo->setFixedSize(395, 110);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The path and the server's reason may be worth copying.
    lblInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btnSettings = new QPushButton(this);
    btnSettings->setDefault(true);
    btnDatabaseFile = new QPushButton(this);
    btnQuit = new QPushButton(this);
    btnQuit->setFixedWidth(75);
    // Makes one click handler per choice; the choice is stored before accept ends the dialog, so
    // it is there when exec returns.
    const auto Choose = [this](TStoreFailureChoice AChoice) {
        return [this, AChoice] {
            FChoice = AChoice;
            accept();
        };
    };
    connect(btnSettings, &QPushButton::clicked, this, Choose(TStoreFailureChoice::sfOpenSettings));
    connect(btnDatabaseFile, &QPushButton::clicked, this, Choose(TStoreFailureChoice::sfUseDatabaseFile));
    // Reject leaves FChoice at its initial sfQuit, so Quit, Escape and the window's close button
    // end alike.
    connect(btnQuit, &QPushButton::clicked, this, &QDialog::reject);

    auto *Top = new QHBoxLayout;
    Top->addWidget(Image, 0, Qt::AlignTop);
    Top->addWidget(lblInfo, 0, Qt::AlignTop);
    Top->addStretch();
    auto *Bottom = new QHBoxLayout;
    Bottom->addStretch();
    Bottom->addWidget(btnSettings);
    Bottom->addWidget(btnDatabaseFile);
    Bottom->addWidget(btnQuit);
    auto *Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(8, 8, 8, 8);
    Layout->addLayout(Top);
    Layout->addLayout(Bottom);
}

void TStoreFailureForm::InitialInstance(const QString &ACaption, const QString &AInfo)
{
    ApplyStandardFont(this);
    // Must come before the measuring below, because the bold font decides where the text wraps.
    lblInfo->setFont(BoldFont(font(), 10));
    btnSettings->setFont(BoldFont(font()));
    setWindowTitle(ACaption);
    lblInfo->setText(AInfo);
    btnSettings->setText(QStringLiteral("Open &Settings"));
    btnDatabaseFile->setText(QStringLiteral("Use the &Database File"));
    btnQuit->setText(QStringLiteral("&Quit"));
    // A long reason makes the box taller rather than being cut off.
    if (const int Extra = lblInfo->heightForWidth(lblInfo->width()) - lblInfo->height(); Extra > 0) {
        // A text needing 150 pixels against the label's 110 gives Extra 40: the label becomes 150
        // high and the box 210.
        lblInfo->setFixedHeight(lblInfo->height() + Extra);
        setFixedHeight(height() + Extra);
    }
}

#include "moc_StoreFailureFrm.cpp"
