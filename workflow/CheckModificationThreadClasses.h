#pragma once

#include "BaseCounterClasses.h"
#include "IgnoreRulesClasses.h"
#include "SourceFileDSClasses.h"
#include "WorkerResultClasses.h"

#include <QStringList>
#include <QThread>

#include <memory>

class TQMKManager;

// Whether the current project's files differ (by name, size or write time) from those of its
// newest version, or were counted for it by rules their counter no longer has. A file whose
// name, size and write time agree but that was written too shortly before that version's count,
// or after it, to be told by them (see TSourceFile::MatchFile) is read again: it differs when a
// count would give it other figures or another fingerprint. The check compares against a copy of the
// current file list taken when it is created, so a count that replaces that list cannot disturb it; several checks may
// run at once.
//
// As a thread: connect to Completed before Start(); when the work has ended the manager's
// ProjectIsModified is set and Completed carries this check's own answer, both on the thread
// that created the check. Execute() runs the same work on the calling thread.
class TCheckModificationThread : public QThread
{
    Q_OBJECT

public:
    // Resets the manager's ProjectIsModified.
    explicit TCheckModificationThread(TQMKManager &AManager, QObject *AParent = nullptr);
    // Starts the thread; when the system cannot start one, Completed still comes, with that error.
    void Start();
    // Raises an EQMKError naming what failed, whatever the cause was.
    bool Execute();

Q_SIGNALS:
    // Comes exactly once. AError is empty when the check came to an answer; a failed check
    // answers nothing, and AModified is then false, as is the manager's ProjectIsModified.
    void Completed(bool AModified, const QString &AError);

protected:
    void run() override;

private:
    void Complete();

    TQMKManager &FManager;
    QString FPath;
    QStringList FExts;
    TIgnoreOptions FIgnore;
    TSourceFileList FCurrentFiles;
    TDateTime FCountTime = 0; // of the version FCurrentFiles belong to
    // Copies of the counters, for the files read again: the settings may change meanwhile.
    std::unique_ptr<TCounterRegistry> FCounters;
    bool FOutdatedRules = false;
    // The outcome, handed from the check's thread to the creating one.
    TWorkerResult<bool> FOutcome;
};
