#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for a version's new name. OK ends it with Accepted, Cancel (also Esc) with Rejected.
class TRenameForm : public QDialog
{
    Q_OBJECT

public:
    explicit TRenameForm(QWidget *AParent = nullptr);
    void InitialInstance(const QString &AOldCaption);

    // The new name without leading and trailing blanks.
    QString NewName() const;

    QLabel *lblOldName;
    QLineEdit *edtOldName;
    QLabel *lblNewName;
    QLineEdit *edtNewName;
    QPushButton *btnOK;
    QPushButton *btnCancel;

private:
    void btnOKClick();
    void btnCancelClick();
};
