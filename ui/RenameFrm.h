#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for a version's new name. OK ends it with Accepted, once the store function (when set) has
// taken the name. When that raises, the error is shown: "This version exists" leaves the dialog
// open for another name, any other error ends it with Rejected. Cancel (also Esc) ends it with
// Rejected.
class TRenameForm : public QDialog
{
    Q_OBJECT

public:
    explicit TRenameForm(QWidget *AParent = nullptr);
    void InitialInstance(const QString &AOldCaption);

    // The new name without leading and trailing blanks.
    QString NewName() const;
    void SetStore(std::function<void(const QString &ANewName)> AStore) { FStore = std::move(AStore); }

    QLabel *lblOldName;
    QLineEdit *edtOldName;
    QLabel *lblNewName;
    QLineEdit *edtNewName;
    QPushButton *btnOK;
    QPushButton *btnCancel;

private:
    void btnOKClick();
    void btnCancelClick();

    std::function<void(const QString &)> FStore;
};
