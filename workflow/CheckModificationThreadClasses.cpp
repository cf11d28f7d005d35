#include "CheckModificationThreadClasses.h"

#include "ErrorUtils.h"
#include "QMKManagerClasses.h"
#include "SourceScanUtils.h"

TCheckModificationThread::TCheckModificationThread(TQMKManager &AManager, QObject *AParent)
    : QThread(AParent), FManager(AManager), FPath(AManager.Project().Path()), FExts(AManager.GetExts()),
      FIgnore(AManager.Project().IgnoreOptions())
{
    FManager.SetProjectIsModified(false);
    FCurrentFiles.Clone(FManager.SourceFileList());
    // Figures made by rules the counters no longer have are out of date as a changed file's are.
    // Looked at here: the counters' settings change on this thread only.
    for (const auto &F : FCurrentFiles)
        if (!FManager.Counters().HasCurrentRules(*F)) {
            FOutdatedRules = true;
            break;
        }
    // Runs where the check was created, after the work has ended.
    connect(this, &QThread::finished, this, &TCheckModificationThread::Complete);
}

void TCheckModificationThread::Start()
{
    start();
    if (!isRunning() && !isFinished()) {
        const std::lock_guard<std::mutex> Lock(FLock);
        FError = QStringLiteral("The system cannot start a thread for the check");
        QMetaObject::invokeMethod(this, &TCheckModificationThread::Complete, Qt::QueuedConnection);
    }
}

bool TCheckModificationThread::Execute()
{
    try {
        TSourceFileList Scanned;
        ScanSourceFiles(FPath, FExts, Scanned, FIgnore);
        const bool Modified = FCurrentFiles.HasDifferentFile(Scanned) || FOutdatedRules;
        const std::lock_guard<std::mutex> Lock(FLock);
        FModified = Modified;
        return Modified;
    } catch (const EQMKError &) {
        throw;
    } catch (...) {
        throw EQMKError(CurrentErrorMessage());
    }
}

void TCheckModificationThread::run()
{
    // Nothing may leave the thread: an exception there would end the program. A failed check has
    // no answer; it must not pass for one that found no change.
    try {
        Execute();
    } catch (...) {
        const QString Error = CurrentErrorMessage();
        const std::lock_guard<std::mutex> Lock(FLock);
        FModified = false;
        FError = Error;
    }
}

void TCheckModificationThread::Complete()
{
    bool Modified;
    QString Error;
    {
        const std::lock_guard<std::mutex> Lock(FLock);
        Modified = FModified;
        Error = FError;
    }
    FManager.SetProjectIsModified(Modified);
    Q_EMIT Completed(Modified, Error);
}
