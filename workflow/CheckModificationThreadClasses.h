#pragma once

#include "SourceFileDSClasses.h"

#include <QStringList>
#include <QThread>

class TQMKManager;

// Whether the current project's files differ (by name, size or write time) from those of its
// newest version. The check compares against a copy of the current file list taken when it is
// created, so a count that replaces that list cannot disturb it; several checks may run at once.
//
// As a thread: connect to Completed before start(); when the work has ended the manager's
// ProjectIsModified is set and Completed carries this check's own answer, both on the thread
// that created the check. Execute() runs the same work on the calling thread.
class TCheckModificationThread : public QThread
{
    Q_OBJECT

public:
    // Resets the manager's ProjectIsModified.
    explicit TCheckModificationThread(TQMKManager &AManager, QObject *AParent = nullptr);
    bool Execute();

Q_SIGNALS:
    void Completed(bool AModified);

protected:
    void run() override;

private:
    TQMKManager &FManager;
    QString FPath;
    QStringList FExts;
    TSourceFileList FCurrentFiles;
    bool FModified = false;
};
