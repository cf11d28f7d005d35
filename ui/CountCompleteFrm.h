#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Asks for the name and comment of the version a count has just stored. It closes only with a
// name that is not empty and not used by another version of the project.
class TCountCompleteForm : public QDialog
{
    Q_OBJECT

public:
    explicit TCountCompleteForm(QWidget *AParent = nullptr);
    void InitialInstance();
    // Stores the name as typed and the comment in the newest version; raises on a database error.
    void StoreVersionInfo();

    QLabel *lblTitle;
    QLabel *lblVersion;
    QLineEdit *edtVersion;
    QLabel *lblComment;
    QPlainTextEdit *memComment;
    QPushButton *btnOK;

    void done(int AResult) override;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void edtVersionPropertiesChange();
    void btnOKClick();
    bool NameIsUsed() const;
    bool FormCloseQuery();

    bool FClosingByOK = false;
};
