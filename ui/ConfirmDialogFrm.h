#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The yes/no box: the accepting button ends it with Accepted, the refusing one (also Esc and the
// close button) with Rejected.
class TConfirmDialogForm : public QDialog
{
    Q_OBJECT

public:
    explicit TConfirmDialogForm(QWidget *AParent = nullptr);
    void InitialInstance(const QString &ACaption, const QString &AInfo, const QString &AOKButtonCaption,
                         const QString &ACancelButtonCaption);

    QLabel *lblInfo;
    QPushButton *btnOK;
    QPushButton *btnCancel;
};
