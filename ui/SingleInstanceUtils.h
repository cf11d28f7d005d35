#pragma once

#include <QLockFile>
#include <QObject>

#include <memory>

class QLocalServer;

// One running program per user: the first start holds a lock and listens on a local socket; a
// later start asks it to raise its window and learns that it must end.
class TSingleInstance : public QObject
{
    Q_OBJECT

public:
    // AName names the lock and the socket (made per user); ALockFolder holds the lock file.
    TSingleInstance(const QString &AName, const QString &ALockFolder, QObject *AParent = nullptr);
    ~TSingleInstance() override;
    // True when this is the only instance; false after asking the running one to come forward.
    bool Start();

Q_SIGNALS:
    // Another start asked for the main window.
    void RaiseRequested();

private:
    QString FServerName;
    QLockFile FLock;
    QLocalServer *FServer = nullptr;
};
