#pragma once

#include "OptionBaseFrm.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The "Database" page: the PostgreSQL server that holds the store, or none for the database file.
// The password has a masked field of its own; the two are one address in the settings file.
class TDatabaseOptionFrame : public TOptionBaseFrame
{
    Q_OBJECT

public:
    explicit TDatabaseOptionFrame(QWidget *AParent = nullptr);

    void InitFrame() override;
    void ShowFrame() override;
    // Refuses an address that is not a PostgreSQL address, saying why without the password.
    void Validate() override;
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
    QLabel *lblTestResult;
    QLabel *lblNextStart;

private:
    void btnTestClick();
    void UpdateButtons();

    // What the fields held when the page was made.
    QString FLoadedAddress;
    QString FLoadedPassword;
    bool FTesting = false;
};
