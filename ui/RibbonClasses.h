#pragma once

#include <QFrame>
#include <QPixmap>
#include <QTabWidget>
#include <QToolButton>

class QAction;
class QHBoxLayout;
class QLabel;

// A large ribbon button bound to a command; its screen tip shows a bold header, an optional
// description and an optional picture.
class TRibbonButton : public QToolButton
{
    Q_OBJECT

public:
    explicit TRibbonButton(QAction *AAction, QWidget *AParent = nullptr);
    void SetScreenTip(const QString &AHeader, const QString &ADescription = QString(),
                      const QPixmap &APicture = QPixmap());
    QString ScreenTipHeader() const { return FHeader; }
    QString ScreenTipDescription() const { return FDescription; }
    bool HasScreenTipPicture() const { return !FPicture.isNull(); }

protected:
    bool event(QEvent *AEvent) override;

private:
    QString FHeader;
    QString FDescription;
    QPixmap FPicture;
};

// A captioned group of large buttons on a ribbon page.
class TRibbonGroup : public QFrame
{
    Q_OBJECT

public:
    TRibbonGroup(const QString &ACaption, QWidget *AParent = nullptr);
    TRibbonButton *AddButton(QAction *AAction);
    QLabel *CaptionLabel() const { return FCaption; }

private:
    QHBoxLayout *FButtons;
    QLabel *FCaption;
};

// The ribbon: tabs whose pages hold groups from left to right.
class TRibbon : public QTabWidget
{
    Q_OBJECT

public:
    explicit TRibbon(QWidget *AParent = nullptr);
    QWidget *AddTab(const QString &ACaption);
    TRibbonGroup *AddGroup(QWidget *ATab, const QString &ACaption);
};
