#pragma once

#include "OptionBaseFrm.h"

#include <QPointer>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QThread;

// The "Database" page: the PostgreSQL server that holds the store, or none for the database file.
// The password has a masked field of its own; the two are one address in the settings file. The
// history in use can be copied into the server's database, to move a team onto it.
class TDatabaseOptionFrame : public TOptionBaseFrame
{
    Q_OBJECT

public:
    explicit TDatabaseOptionFrame(QWidget *AParent = nullptr);
    ~TDatabaseOptionFrame() override;

    void InitFrame() override;
    void ShowFrame() override;
    // Refuses an address that is not a PostgreSQL address, saying why without the password.
    void Validate() override;
    // Tests a changed address as the store would open it; one that cannot be used is kept only
    // when the user says so, since from the next start the program could not open its store.
    bool Confirm() override;
    void Apply() override;
    bool IsModified() override;

    // The address with the password field's password in it, percent-encoded; empty for the file.
    QString ServerUrl() const;

    QGroupBox *gbServer;
    QLabel *lblAddress;
    QLineEdit *edtAddress;
    QLabel *lblAddressHint;
    QLabel *lblPassword;
    QLineEdit *edtPassword;
    QPushButton *btnTest;
    QPushButton *btnCopy;
    QLabel *lblTestResult;
    QLabel *lblNextStart;

private:
    void btnTestClick();
    void btnCopyClick();
    // Runs AWork on a thread named AName, the window going on meanwhile; the sentence it returns
    // shows in lblTestResult.
    QThread *RunOnThread(const QString &AName, const QString &AWaiting, std::function<QString()> AWork);
    // TMainDataModule::TestConnection on a thread, the window painted meanwhile but taking no
    // input; returns when the answer is in (within the connect timeout).
    bool WaitForConnectionTest(const QString &AUrl, QString &AMessage);
    void UpdateButtons();

    // What the fields held when the page was made.
    QString FLoadedAddress;
    QString FLoadedPassword;
    // A connection test or a copy is under way.
    bool FBusy = false;
    QPointer<QThread> FCopy;
};
