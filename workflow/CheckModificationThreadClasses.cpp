#include "CheckModificationThreadClasses.h"

#include "ErrorUtils.h"
#include "QMKManagerClasses.h"
#include "SourceScanUtils.h"
#include "WorkflowLogUtils.h"

namespace {

// Whether a count of the file found now would give it the stored record's figures.
bool CountsAsStored(const TCounterRegistry &ACounters, const TSourceFile &AStored, const TSourceFile &AFound)
{
    const IBaseCounter *Counter = ACounters.CounterOf(AFound.FileName());
    if (!Counter)
        return false;
    TSourceFile F;
    F.SetFileName(AFound.FileName());
    try {
        Counter->CountSourceFile(F);
    } catch (const EQMKError &E) {
        // gone or unreadable since the listing: the count will tell
        qCWarning(LogWorkflow).noquote() << "Counting a file to check it for changes failed:" << E.Message();
        return false;
    }
    return F.FileSize() == AStored.FileSize()
        && DateTimeToSeconds(F.FileLastWriteTime()) == DateTimeToSeconds(AStored.FileLastWriteTime())
        && F.LangIndex() == AStored.LangIndex() && F.NominalLines() == AStored.NominalLines()
        && F.SourceLines() == AStored.SourceLines() && F.CommentLines() == AStored.CommentLines()
        && F.ToDoLines() == AStored.ToDoLines() && F.BlankLines() == AStored.BlankLines()
        && F.MixedLines() == AStored.MixedLines() && F.FileMD5() == AStored.FileMD5();
}

} // namespace

TCheckModificationThread::TCheckModificationThread(TQMKManager &AManager, QObject *AParent)
    : QThread(AParent), FManager(AManager), FPath(AManager.Project().Path()), FExts(AManager.GetExts()),
      FIgnore(AManager.Project().IgnoreOptions())
{
    FManager.SetProjectIsModified(false);
    FCurrentFiles.Clone(FManager.SourceFileList());
    if (const TProjectVersion *Last = FManager.LastVersion())
        FCountTime = Last->CountTime();
    FCounters = FManager.Counters().Snapshot();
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
        FOutcome.Fail(
            std::make_exception_ptr(EQMKError(QStringLiteral("The system cannot start a thread for the check"))));
        QMetaObject::invokeMethod(this, &TCheckModificationThread::Complete, Qt::QueuedConnection);
    }
}

bool TCheckModificationThread::Execute()
{
    try {
        TSourceFileList Scanned;
        ScanSourceFiles(FPath, FExts, Scanned, FIgnore);
        return FOutdatedRules
            || FCurrentFiles.HasDifferentFile(Scanned, FCountTime,
                                              [this](const TSourceFile &AStored, const TSourceFile &AFound) {
                                                  return CountsAsStored(*FCounters, AStored, AFound);
                                              });
    } catch (const EQMKError &) {
        throw;
    } catch (...) {
        throw EQMKError(CurrentErrorMessage());
    }
}

void TCheckModificationThread::run()
{
    FOutcome.Run([this] { return Execute(); });
}

void TCheckModificationThread::Complete()
{
    // A failed check has no answer; it must not pass for one that found no change.
    bool Modified = false;
    QString Error;
    try {
        Modified = FOutcome.Take();
    } catch (...) {
        Error = CurrentErrorMessage();
    }
    FManager.SetProjectIsModified(Modified);
    Q_EMIT Completed(Modified, Error);
}

#include "moc_CheckModificationThreadClasses.cpp"
