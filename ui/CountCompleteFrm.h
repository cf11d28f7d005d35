#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Asks for the name and comment of the version a count has just stored and stores them as it
// closes, whichever way. It closes only with a name that is not empty and not used by another
// version of the project, also when another program took the name after the dialog looked.
class TCountCompleteForm : public QDialog
{
    Q_OBJECT

public:
    explicit TCountCompleteForm(QWidget *AParent = nullptr);
    // AVersionID: the version the count stored; empty for the newest one. The proposed name
    // follows the project's last version as the manager holds it. ANote, when not empty, is
    // shown below the title.
    void InitialInstance(const QString &AVersionID = QString(), const QString &ANote = QString());

    QLabel *lblTitle;
    QLabel *lblNote;
    QLabel *lblVersion;
    QLineEdit *edtVersion;
    QLabel *lblComment;
    QPlainTextEdit *memComment;
    QPushButton *btnOK;

    void done(int AResult) override;

protected:
    void showEvent(QShowEvent *AEvent) override;
    // Whether another live version of the project has the trimmed name.
    virtual bool NameIsUsed() const;

private:
    void edtVersionPropertiesChange();
    void btnOKClick();
    bool FormCloseQuery();
    // Stores the name as typed and the comment in the counted version; raises on a database
    // error, EVersionExists when the name was taken meanwhile.
    void StoreVersionInfo();

    QString FVersionID;
    bool FClosingByOK = false;
};
