#include "CountThreadClasses.h"

#include "CountFileUtils.h"
#include "CountListenerClasses.h"
#include "CountPoolClasses.h"
#include "ErrorUtils.h"
#include "LanguageTableUtils.h"
#include "QMKManagerClasses.h"
#include "SourceScanUtils.h"
#include "WorkflowLogUtils.h"

#include <QSet>

#include <exception>
#include <system_error>
#include <thread>

namespace {

// Files counted together on all cores between two progress reports.
constexpr int CChunk = 64;

} // namespace

TCountThread::TCountThread(TQMKManager &AManager, ICountListener *AListener, QObject *AParent)
    : QThread(AParent), FManager(AManager), FCountListener(AListener)
{
    connect(this, &QThread::finished, this, &TCountThread::Complete);
}

void TCountThread::SetVersionInfo(const QString &AName, const QString &AComment)
{
    FNamed = true;
    FName = AName;
    FComment = AComment;
}

void TCountThread::SetHistoryImport(const THistoryImportOptions &AOptions)
{
    FImport = AOptions;
}

THistoryImportResult TCountThread::ImportResult()
{
    const std::lock_guard<std::mutex> Lock(FLock);
    return FImportResult;
}

void TCountThread::Start()
{
    start();
    if (!isRunning() && !isFinished()) {
        FOutcome.Fail(
            std::make_exception_ptr(EQMKError(QStringLiteral("The system cannot start a thread for the count"))));
        QMetaObject::invokeMethod(this, &TCountThread::Complete, Qt::QueuedConnection);
    }
}

void TCountThread::run()
{
    FOutcome.Run([this] { Execute(); });
}

void TCountThread::Complete()
{
    QString Error;
    try {
        FOutcome.Take();
    } catch (...) {
        Error = CurrentErrorMessage();
    }
    Q_EMIT Completed(Error);
}

void TCountThread::Execute()
{
    try {
        if (FImport) {
            THistoryImportResult Result = THistoryImport(FManager, *FImport, FCountListener).Execute();
            const std::lock_guard<std::mutex> Lock(FLock);
            FImportResult = std::move(Result);
        } else {
            Count();
        }
    } catch (const EQMKError &) {
        throw;
    } catch (...) {
        throw EQMKError(CurrentErrorMessage());
    }
}

void TCountThread::Count()
{
    TSilentCountListener Silent;
    ICountListener &Listener = FCountListener ? *FCountListener : Silent;
    TSourceFileList L;
    std::unique_ptr<TProjectVersion> V = FManager.NewVersion();
    // Taken before any file is read: a file written more than two seconds before it cannot have
    // changed unseen after it was read, which the next count relies on (see TSourceFile::MatchFile).
    V->SetCountTime(DateTimeFromQDateTime(QDateTime::currentDateTime()));
    const QString Path = FManager.Project().Path();
    const QStringList Exts = FManager.GetExts();
    const TIgnoreOptions Ignore = FManager.Project().IgnoreOptions();
    Listener.InitializingStart();
    // The folders are listed while the newest version's files are read from the database. An
    // error of the listing is carried over to this thread, to be raised once both are done.
    TWorkerResult<void> Scanned;
    const auto Scan = [&] { Scanned.Run([&] { ScanSourceFiles(Path, Exts, L, Ignore); }); };
    {
        std::jthread Scanner;
        try {
            Scanner = std::jthread(Scan);
        } catch (const std::system_error &E) {
            // no thread to spare: list the folders first
            qCWarning(LogWorkflow) << "Starting the thread that lists the folders failed:" << E.what();
            Scan();
        }
        FManager.SourceFileList();
    } // the scanner is joined here, also when reading the files failed
    Scanned.Take();
    Listener.InitializingEnd(L.Count());

    const TSourceFileIndex Current(FManager.SourceFileList());
    const TDateTime Counted = FManager.LastVersion() ? FManager.LastVersion()->CountTime() : 0;
    const TCounterRegistry &Counters = FManager.Counters();
    TCountPool Pool(Counters, AvailableCores());
    TCountSummary Summary;
    for (int First = 0; First < L.Count(); First += CChunk) {
        const int End = std::min(L.Count(), First + CChunk);
        std::vector<TSourceFile *> ToCount;
        for (int I = First; I < End; ++I) {
            TSourceFile *F = L.Items(I);
            Listener.Counting(I, F->FileName());
            const TSourceFile *Same = Current.FindSameFile(*F, Counted);
            if (Same && Counters.HasCurrentRules(*Same)) {
                F->Clone(*Same);
                continue;
            }
            if (Same)
                ++Summary.RulesRecounted;
            ToCount.push_back(F);
        }
        Pool.CountFiles(ToCount);
    }
    V->TakeFileRows(L, Path);
    if (FManager.LastVersion())
        Summary.NewLanguages = NewLanguages(FManager.SourceFileList(), L);

    // Stored only once everything is counted: other programs wait for the database only while
    // the rows are written, and the name is settled where no other program can take it.
    FManager.InTransaction([&] {
        if (FNamed)
            FManager.NameNewVersion(*V, FName, FComment);
        for (const auto &F : L)
            FManager.InsertSourceFile(*F);
        FManager.InsertLastVersion(std::move(V));
    });
    FManager.ReplaceSourceFileList(L);
    const std::lock_guard<std::mutex> Lock(FLock);
    FSummary = std::move(Summary);
}

TCountSummary TCountThread::Summary()
{
    const std::lock_guard<std::mutex> Lock(FLock);
    return FSummary;
}

QString TCountSummary::Note() const
{
    QStringList Sentences;
    if (RulesRecounted > 0)
        Sentences << QStringLiteral("%1 counted again because the counting rules of %2 language changed.")
                         .arg(RulesRecounted == 1 ? QStringLiteral("1 unchanged file was")
                                                  : QStringLiteral("%1 unchanged files were").arg(RulesRecounted),
                              RulesRecounted == 1 ? QStringLiteral("its") : QStringLiteral("their"));
    if (!NewLanguages.isEmpty())
        Sentences << QStringLiteral("Counted for the first time in this project: %1.")
                         .arg(NewLanguages.join(QStringLiteral(", ")));
    return Sentences.join(u'\n');
}

QStringList NewLanguages(const TSourceFileList &ABefore, const TSourceFileList &ACounted)
{
    QSet<int> Before, Counted;
    for (const auto &F : ABefore)
        Before.insert(F->LangIndex());
    for (const auto &F : ACounted)
        Counted.insert(F->LangIndex());
    QStringList Result;
    for (const TCounterLanguage &Language : CounterLanguages())
        if (Counted.contains(Language.LangIndex) && !Before.contains(Language.LangIndex))
            Result << QString::fromLatin1(Language.Name);
    return Result;
}

#include "moc_CountThreadClasses.cpp"
