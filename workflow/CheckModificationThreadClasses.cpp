#include "CheckModificationThreadClasses.h"

#include "QMKManagerClasses.h"
#include "SourceScanUtils.h"

TCheckModificationThread::TCheckModificationThread(TQMKManager &AManager, QObject *AParent)
    : QThread(AParent), FManager(AManager), FPath(AManager.Project().Path()), FExts(AManager.GetExts())
{
    FManager.SetProjectIsModified(false);
    FCurrentFiles.Clone(FManager.SourceFileList());
    // Runs where the check was created, after the work has ended.
    connect(this, &QThread::finished, this, [this] {
        FManager.SetProjectIsModified(FModified);
        Q_EMIT Completed(FModified);
    });
}

bool TCheckModificationThread::Execute()
{
    TSourceFileList Scanned;
    ScanSourceFiles(FPath, FExts, Scanned);
    FModified = FCurrentFiles.HasDifferentFile(Scanned);
    return FModified;
}

void TCheckModificationThread::run()
{
    try {
        Execute();
    } catch (...) {
        FModified = false; // a failed check reports no change, as it was reset
    }
}
