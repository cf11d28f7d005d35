#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

// The about box: product, version, publisher and the support address. It fades in over about
// one second after it is shown.
class TAboutForm : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutForm(QWidget *AParent = nullptr);

    // The opacity of the fade, 0 to 255.
    int AlphaBlendValue() const { return FAlphaBlendValue; }
    // One step of the fade.
    void tmrFadeTimer();
    // Opens a new message to the support address.
    void lblEmailClick();

    QLabel *imgBanner;
    QLabel *lblBannerVersion;
    QLabel *lblProductName;
    QLabel *lblVersion;
    QLabel *lblCopyright;
    QLabel *lblCompany;
    QLabel *lblSupport;
    QLabel *lblEmail;
    QPushButton *btnOK;
    QTimer *tmrFade;

protected:
    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void SetAlphaBlendValue(int AValue);

    int FAlphaBlendValue = 255;
};
