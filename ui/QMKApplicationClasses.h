#pragma once

#include <QApplication>

#include <memory>

class TQMKManager;

// The application object: an error that a command did not handle itself is still shown to the
// user with its text, and the program goes on.
class TQMKApplication : public QApplication
{
    Q_OBJECT

public:
    TQMKApplication(int &AArgc, char **AArgv);
    bool notify(QObject *AReceiver, QEvent *AEvent) override;

    // The manager of the store the settings name, with the standard counters; null after the user
    // has been told why the store cannot be opened. When the server the settings name cannot be
    // opened, the user may mend the settings (tried again after OK) or use the database file for
    // this start, or quit (null).
    static std::unique_ptr<TQMKManager> OpenManager();
    // The settings dialog without the main window, on the "Database" page; whether OK was pressed.
    static bool ShowSettingsAlone();
};
