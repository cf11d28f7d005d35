#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The information box: a picture, the message and one button.
class TInfoDialogForm : public QDialog
{
    Q_OBJECT

public:
    explicit TInfoDialogForm(QWidget *AParent = nullptr);
    void InitialInstance(const QString &ACaption, const QString &AInfo, const QString &AOKButtonCaption);

    QLabel *lblInfo;
    QPushButton *btnOK;
};
