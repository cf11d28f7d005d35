#pragma once

#include <QApplication>

// The application object: an error that a command did not handle itself is still shown to the
// user with its text, and the program goes on.
class TQMKApplication : public QApplication
{
    Q_OBJECT

public:
    TQMKApplication(int &AArgc, char **AArgv);
    bool notify(QObject *AReceiver, QEvent *AEvent) override;
};
