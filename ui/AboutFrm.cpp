/*
 * Builds the about box at fixed positions and fades it in by raising the window's opacity on a
 * timer. The constructor starts the timer at full opacity, and each real show sets the opacity
 * back to 0 and restarts the timer if it has stopped. Ticks then climb until the last one stops
 * the timer. A click on the address label is caught by an event filter and opens a mail link.
 */
#include "AboutFrm.h"

#include "DialogUtils.h"
#include "FormUtils.h"
#include "PictureUtils.h"
#include "QMKManagerClasses.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

namespace {

// CBuild begins with the same digits but is a separate literal, so a version change touches both.
const QString CVersion = QStringLiteral("7.5");
const QString CBuild = QStringLiteral("7.5.73.150");
const QString CSupportEmail = QStringLiteral("support@morvane.com");

} // namespace

TAboutForm::TAboutForm(QWidget *AParent) : QDialog(AParent)
{
    // The children are placed by absolute coordinates and no layout would move them, so the size
    // can't vary.
    setFixedSize(332, 231);
    imgBanner = new QLabel(this);
    imgBanner->setGeometry(0, 0, 332, 66);
    imgBanner->setPixmap(Picture(TPicture::ppBanner, 332, 66));

    // A child of the banner, so its coordinates count from the picture's corner: 232 + 92 = 324
    // leaves 8 pixels at the right.
    lblBannerVersion = new QLabel(imgBanner);
    lblBannerVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblBannerVersion->setGeometry(232, 0, 92, 66);
    lblBannerVersion->setAttribute(Qt::WA_TranslucentBackground);

    lblProductName = new QLabel(this);
    lblProductName->setGeometry(16, 78, 300, 18);
    lblVersion = new QLabel(this);
    lblVersion->setGeometry(16, 100, 300, 16);
    lblCopyright = new QLabel(this);
    lblCopyright->setGeometry(16, 120, 300, 16);
    lblCompany = new QLabel(this);
    lblCompany->setGeometry(16, 140, 300, 16);
    lblSupport = new QLabel(this);
    lblSupport->setGeometry(16, 164, 90, 16);
    lblEmail = new QLabel(this);
    lblEmail->setGeometry(110, 164, 200, 16);
    lblEmail->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal; eventFilter turns the mouse release into one.
    lblEmail->installEventFilter(this);

    btnOK = new QPushButton(this);
    btnOK->setGeometry(332 - 8 - 75, 231 - 8 - 25, 75, 25);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    // Comes before the bold and underlined fonts below, which are derived from font().
    ApplyStandardFont(this);
    setWindowTitle(QStringLiteral("About ") + ApplicationTitle());
    lblBannerVersion->setFont(BoldFont(font(), 16));
    QPalette BannerPalette = lblBannerVersion->palette();
    BannerPalette.setColor(QPalette::WindowText, QColor(5, 9, 131));
    lblBannerVersion->setPalette(BannerPalette);
    lblBannerVersion->setText(QStringLiteral("V ") + CVersion);
    lblProductName->setFont(BoldFont(font()));
    lblProductName->setText(ApplicationTitle());
    lblVersion->setText(QStringLiteral("Professional Version %1 (Build %2)").arg(CVersion, CBuild));
    lblCopyright->setText(QStringLiteral("Copyright \u00A9 2026 Morvane. All rights reserved."));
    lblCompany->setText(QStringLiteral("Morvane"));
    lblSupport->setText(QStringLiteral("Support Email"));
    QFont LinkFont = font();
    LinkFont.setUnderline(true);
    lblEmail->setFont(LinkFont);
    QPalette LinkPalette = lblEmail->palette();
    LinkPalette.setColor(QPalette::WindowText, QColor(0, 0, 128));
    lblEmail->setPalette(LinkPalette);
    lblEmail->setText(CSupportEmail);
    btnOK->setText(QStringLiteral("&OK"));

    // Runs from the start; the fade itself begins when the box is shown.
    tmrFade = new QTimer(this);
    tmrFade->setInterval(100);
    connect(tmrFade, &QTimer::timeout, this, CommandSlot(this, &TAboutForm::tmrFadeTimer));
    tmrFade->start();
}

// From 0 the value goes 25, 50 and so on to 225; the tenth tick finds 225 + 25 = 250 and jumps to
// 255, so the fade ends fully opaque.
void TAboutForm::tmrFadeTimer()
{
    if (FAlphaBlendValue + 25 >= 250) {
        tmrFade->stop();
        SetAlphaBlendValue(255);
    } else {
        SetAlphaBlendValue(FAlphaBlendValue + 25);
    }
}

void TAboutForm::lblEmailClick()
{
    OpenLinkOrTell(QStringLiteral("mailto:") + CSupportEmail);
}

void TAboutForm::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // Spontaneous events come from the window system, such as a restore after minimizing, and must
    // neither recentre the box nor replay the fade.
    if (AEvent->spontaneous())
        return;
    if (const QScreen *Screen = screen())
        move(Screen->availableGeometry().center() - rect().center());
    SetAlphaBlendValue(0);
    // A box shown after its timer has run out must still become visible.
    if (!tmrFade->isActive())
        tmrFade->start();
}

bool TAboutForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == lblEmail && AEvent->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(AEvent)->button() == Qt::LeftButton) {
        RunCommand([this] { lblEmailClick(); });
        // The click is used up here and goes no further.
        return true;
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

void TAboutForm::SetAlphaBlendValue(int AValue)
{
    FAlphaBlendValue = AValue;
    // Qt takes opacity as 0.0 to 1.0, so 255 becomes exactly 1.0.
    setWindowOpacity(AValue / 255.0);
}

#include "moc_AboutFrm.cpp"
