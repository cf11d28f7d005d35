#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// What the user chose when the store the settings name could not be opened at start.
enum class TStoreFailureChoice { sfOpenSettings, sfUseDatabaseFile, sfQuit };

// The start's box for a store that cannot be opened: the message and three ways on, so that a
// wrong setting never locks the user out. Closing it quits.
class TStoreFailureForm : public QDialog
{
    Q_OBJECT

public:
    explicit TStoreFailureForm(QWidget *AParent = nullptr);
    void InitialInstance(const QString &ACaption, const QString &AInfo);

    TStoreFailureChoice Choice() const { return FChoice; }

    QLabel *lblInfo;
    QPushButton *btnSettings;
    QPushButton *btnDatabaseFile;
    QPushButton *btnQuit;

private:
    TStoreFailureChoice FChoice = TStoreFailureChoice::sfQuit;
};
