#pragma once

#include <QDialog>

class QPushButton;

// Offered after an export: "&Open" ends it with Accepted, "&Cancel" with Rejected.
class TOpenFileConfirmForm : public QDialog
{
    Q_OBJECT

public:
    explicit TOpenFileConfirmForm(QWidget *AParent = nullptr);
    void InitialInstance();

    QPushButton *btnOpen;
    QPushButton *btnCancel;
};
