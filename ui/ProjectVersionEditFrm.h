#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TProjectVersion;

// Edits a version's name and comment. OK stores both through the manager before the dialog
// closes with Accepted; a name another version of the project has (also one another program
// took after the dialog looked) is refused and the dialog stays open. Cancel (also Esc) stores
// nothing.
class TProjectVersionEditForm : public QDialog
{
    Q_OBJECT

public:
    explicit TProjectVersionEditForm(QWidget *AParent = nullptr);
    // The version is the caller's; it gets the new name and comment when OK succeeds.
    void InitialInstance(TProjectVersion &AProjectVersion);

    QLabel *lblName;
    QLineEdit *edtName;
    QLabel *lblComments;
    QPlainTextEdit *memComments;
    QPushButton *btnOK;
    QPushButton *btnCancel;

protected:
    // Whether another live version of the project has the trimmed name.
    virtual bool NameIsUsed() const;

private:
    void SetCaptions();
    void RefuseName();
    void btnOKClick();
    void btnCancelClick();
    void edtNamePropertiesChange();

    TProjectVersion *FProjectVersion = nullptr;
};
