#include "HistoryImportClasses.h"

#include "CountFileUtils.h"
#include "CountListenerClasses.h"
#include "CountPoolClasses.h"
#include "DisplayFormatUtils.h"
#include "FileNameUtils.h"
#include "GitHistoryClasses.h"
#include "QMKManagerClasses.h"
#include "WorkflowLogUtils.h"

#include <QElapsedTimer>
#include <QHash>
#include <QScopeGuard>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace {

// The most milliseconds of work stored in one transaction.
constexpr qint64 CTransactionMilliseconds = 500;

// Repositories opened for the counting threads: an object of libgit2 serves one thread at a time.
class TBlobReaders
{
public:
    explicit TBlobReaders(const QString &AFolder) : FFolder(AFolder) {}

    // AFile's bytes as a checkout of ACommitID writes them.
    QByteArray Content(const TGitFile &AFile, const QString &ACommitID)
    {
        std::unique_ptr<TGitHistory> Reader;
        {
            const std::lock_guard<std::mutex> Lock(FLock);
            if (!FFree.empty()) {
                Reader = std::move(FFree.back());
                FFree.pop_back();
            }
        }
        if (!Reader)
            Reader = std::make_unique<TGitHistory>(FFolder);
        QByteArray Bytes = Reader->Content(AFile, ACommitID);
        const std::lock_guard<std::mutex> Lock(FLock);
        FFree.push_back(std::move(Reader));
        return Bytes;
    }

private:
    const QString FFolder;
    std::mutex FLock;
    std::vector<std::unique_ptr<TGitHistory>> FFree;
};

// Equal content counts alike only when the same counter counts it by the same rules. AContentID is
// a TGitFile's ContentID, as the store keeps it: the same blob converted otherwise is other content.
QString ContentKey(const QString &AContentID, const QString &ALanguage, const QString &ARules)
{
    return AContentID + u'/' + ALanguage + u'/' + ARules;
}

// The commits an import looks at, oldest first.
std::vector<TGitCommit> SelectCommits(const TGitHistory &AGit, const THistoryImportOptions &AOptions)
{
    return AOptions.TagsOnly ? AGit.TaggedCommits(AOptions.Revision, AOptions.Since, AOptions.MaxCount)
                             : AGit.FirstParentCommits(AOptions.Revision, AOptions.Since, AOptions.MaxCount);
}

// The keys of AFiles' contents in AKnown (see ContentKey), after counting on all cores, each once,
// the contents not in it yet, as a checkout of commit ACommitID writes them.
std::vector<QString> CountNewContent(const TCounterRegistry &ACounters, const std::vector<TGitFile> &AFiles,
                                     const QString &ACommitID, TCountPool &APool, TBlobReaders &AReaders,
                                     QHash<QString, TSourceFile> &AKnown)
{
    struct TToCount
    {
        const TGitFile *File;
        const IBaseCounter *Counter;
        QString Key;
    };
    std::vector<QString> Keys;
    std::vector<TToCount> ToCount;
    QSet<QString> Pending;
    for (const TGitFile &G : AFiles) {
        const IBaseCounter *Counter = ACounters.CounterOf(G.Path);
        Keys.push_back(Counter ? ContentKey(G.ContentID(), Counter->GetName(), Counter->RulesKey())
                               : ContentKey(G.ContentID(), QString(), QString()));
        if (Counter && !AKnown.contains(Keys.back()) && !Pending.contains(Keys.back())) {
            Pending.insert(Keys.back());
            ToCount.push_back({&G, Counter, Keys.back()});
        }
    }
    std::vector<TSourceFile> Counted(ToCount.size());
    APool.Run(ToCount.size(), [&](size_t J) {
        TSourceFile &F = Counted[J];
        CountingFile(ToCount[J].File->Path, [&] {
            const QByteArray Bytes = AReaders.Content(*ToCount[J].File, ACommitID);
            ToCount[J].Counter->CountSourceBytes(std::string_view(Bytes.constData(), size_t(Bytes.size())), F);
            F.SetFileSize(int(std::min<qsizetype>(Bytes.size(), INT_MAX)));
        });
        F.SetGitBlob(ToCount[J].File->ContentID());
        F.ComputeRatios();
    });
    for (size_t J = 0; J < ToCount.size(); ++J)
        AKnown.insert(ToCount[J].Key, Counted[J]);
    return Keys;
}

// A commit made ready to store: its files found, their new content counted, their rows made.
struct TPreparedCommit
{
    size_t Index = 0; // in the import's commits
    std::unique_ptr<TSourceFileList> Rows; // null for a commit skipped
    bool Again = false; // imported before, counted again
    QStringList Unconverted; // its files with a working-tree-encoding not named before
    // Work the storing thread does for the preparing one, which waits for it, instead of a commit.
    std::function<void()> Task;
    std::exception_ptr Error; // the preparation failed here
};

// The prepared commits on their way from the preparing thread to the storing one, in order, a
// few at most.
class TPreparedQueue
{
public:
    // False when the queue was closed: nothing is taken from it any more.
    bool Push(TPreparedCommit &&ACommit)
    {
        std::unique_lock<std::mutex> Lock(FLock);
        FChanged.wait(Lock, [&] { return FClosed || FItems.size() < CCapacity; });
        if (FClosed)
            return false;
        FItems.push_back(std::move(ACommit));
        FChanged.notify_all();
        return true;
    }

    // The next one; none when the preparing thread has ended and all were taken.
    std::optional<TPreparedCommit> Pop()
    {
        std::unique_lock<std::mutex> Lock(FLock);
        FChanged.wait(Lock, [&] { return FEnded || !FItems.empty(); });
        if (FItems.empty())
            return std::nullopt;
        std::optional<TPreparedCommit> Next(std::move(FItems.front()));
        FItems.pop_front();
        FChanged.notify_all();
        return Next;
    }

    // Called by the preparing thread when it pushes no more.
    void End()
    {
        const std::lock_guard<std::mutex> Lock(FLock);
        FEnded = true;
        FChanged.notify_all();
    }

    // Drops what was not taken: a task dropped breaks its promise, which ends the preparer's wait.
    void Close()
    {
        std::deque<TPreparedCommit> Dropped;
        const std::lock_guard<std::mutex> Lock(FLock);
        FClosed = true;
        Dropped.swap(FItems);
        FChanged.notify_all();
    }

private:
    // Enough to keep both threads busy when commits take unequal times.
    static constexpr size_t CCapacity = 4;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<TPreparedCommit> FItems;
    bool FEnded = false;
    bool FClosed = false;
};

// The part of an import that needs no store, on a thread of its own: the Git walk of each commit,
// the counting of its new content and the making of its rows, while the import's thread stores
// the commits before it.
class TCommitPreparer
{
public:
    TCommitPreparer(TQMKManager &AManager, const TGitHistory &AGit, const std::vector<TGitCommit> &ACommits,
                    bool ATagsOnly, bool ARecount)
        : FManager(AManager), FGit(AGit), FCommits(ACommits), FRecount(ARecount), FPath(AManager.Project().Path()),
          FExts(AManager.GetExts()), FIgnore(AManager.Project().IgnoreOptions()), FImported(AManager.ImportedCommits()),
          FHead(AGit.HeadCommitID()), FCounters(AManager.Counters()), FReaders(FPath),
          FPool(FCounters, AvailableCores())
    {
        // What the commit before the first one held, to tell whether that one changed anything.
        if (!ATagsOnly && !ACommits.empty() && !ACommits.front().ParentID.isEmpty())
            FPrevious = AGit.SourceFiles(ACommits.front().ParentID, FExts, FIgnore);
    }

    // Every commit prepared in turn into AQueue, until it is closed or a preparation fails.
    void Run(TPreparedQueue &AQueue)
    {
        try {
            for (size_t I = 0; I < FCommits.size(); ++I)
                if (!AQueue.Push(Prepare(I, AQueue)))
                    break;
        } catch (...) {
            TPreparedCommit Failed;
            Failed.Error = std::current_exception();
            AQueue.Push(std::move(Failed));
        }
        AQueue.End();
    }

private:
    TPreparedCommit Prepare(size_t I, TPreparedQueue &AQueue)
    {
        const TGitCommit &C = FCommits[I];
        TPreparedCommit P;
        P.Index = I;
        std::vector<TGitFile> Files = FGit.SourceFiles(C.ID, FExts, FIgnore);
        const bool Changed = Files != FPrevious;
        FPrevious = Files;
        P.Again = FImported.contains(C.ID);
        if (P.Again ? !FRecount : !Changed && C.Tags.isEmpty())
            return P;
        if (!FKnownRead) {
            ReadKnown(AQueue);
            FKnownRead = true;
        }

        const std::vector<QString> Keys = CountNewContent(FCounters, Files, C.ID, FPool, FReaders, FKnown);

        // A commit whose files are those checked out now keeps the work tree's times for the files
        // it has as committed, as a count of the work tree would, so that the work tree does not
        // look changed after the import; other files take the commit's time.
        if (!FHeadFilesRead && !FHead.isEmpty()) {
            FHeadFiles = FHead == C.ID ? Files : FGit.SourceFiles(FHead, FExts, FIgnore);
            FHeadFilesRead = true;
        }
        const bool AtHead = !FHead.isEmpty() && Files == FHeadFiles;
        if (AtHead && !FModifiedRead) {
            FModified = FGit.ModifiedPaths();
            FModifiedRead = true;
        }
        const TDateTime CommitFileTime = FileTimeToDateTime(C.Time);
        P.Rows = std::make_unique<TSourceFileList>();
        for (size_t N = 0; N < Files.size(); ++N) {
            const TGitFile &G = Files[N];
            auto F = std::make_unique<TSourceFile>(FKnown.value(Keys[N]));
            F->SetFileName(FPath + u'/' + G.Path);
            F->SetGitBlob(G.ContentID());
            if (G.Encoded && !FEncoded.contains(G.Path)) {
                FEncoded.insert(G.Path);
                P.Unconverted.append(G.Path);
            }
            F->SetFileLastWriteTime(CommitFileTime);
            struct stat St;
            if (AtHead && !FModified.contains(G.Path) && ::stat(FileNameBytes(F->FileName()).constData(), &St) == 0
                && St.st_size == F->FileSize())
                F->SetFileLastWriteTime(FileTimeToDateTime(St.st_mtime));
            P.Rows->Add(std::move(F));
        }
        return P;
    }

    // The content counted by earlier imports, read by the storing thread, the only one that uses
    // the store, while this one waits.
    void ReadKnown(TPreparedQueue &AQueue)
    {
        auto Read = std::make_shared<std::promise<void>>();
        std::future<void> Done = Read->get_future();
        TPreparedCommit Task;
        Task.Task = [this, Read] {
            try {
                FManager.ReadImportedContent([&](const TSourceFile &AFile) {
                    TSourceFile F = AFile;
                    F.SetLangName(LanguageNameOf(F.LangIndex()));
                    FKnown.insert(ContentKey(F.GitBlob(), F.LangName(), F.CountRules()), F);
                });
                Read->set_value();
            } catch (...) {
                Read->set_exception(std::current_exception());
                throw;
            }
        };
        if (AQueue.Push(std::move(Task)))
            Done.get(); // raises the reading's error, or a broken promise when the queue was closed
    }

    TQMKManager &FManager; // its store used only in tasks that the storing thread runs
    const TGitHistory &FGit;
    const std::vector<TGitCommit> &FCommits;
    const bool FRecount;
    const QString FPath;
    const QStringList FExts;
    const TIgnoreOptions FIgnore;
    const QSet<QString> FImported;
    const QString FHead;
    const TCounterRegistry &FCounters;
    TBlobReaders FReaders;
    TCountPool FPool;
    std::vector<TGitFile> FPrevious;
    QHash<QString, TSourceFile> FKnown; // counted content, by ContentKey
    bool FKnownRead = false;
    std::vector<TGitFile> FHeadFiles;
    QSet<QString> FModified;
    bool FHeadFilesRead = false, FModifiedRead = false;
    QSet<QString> FEncoded;
};

} // namespace

QString ImportSummary(const THistoryImportResult &AResult)
{
    // A bare number of skipped commits reads like commits lost: say what they are.
    const QString Why = AResult.Skipped == 0 ? QString()
        : AResult.Skipped == 1               ? QStringLiteral(": it changed no counted file or was imported before")
                                             : QStringLiteral(": they changed no counted file or were imported before");
    QString Text =
        QStringLiteral("%1Imported %2%3 (%4 skipped%5).")
            .arg(AResult.Stopped ? QStringLiteral("The import was stopped. ") : QString(),
                 CountOf(qint64(AResult.Imported.size()), QStringLiteral("version"), QStringLiteral("versions")),
                 AResult.Recounted ? QStringLiteral(" and counted %1 again").arg(AResult.Recounted) : QString(),
                 CountOf(AResult.Skipped, QStringLiteral("commit"), QStringLiteral("commits")), Why);
    const qsizetype N = AResult.Unconverted.size();
    if (N == 0)
        return Text;
    // A few names are enough to find the attribute that names them all.
    constexpr qsizetype CShown = 3;
    QString Names = AResult.Unconverted.mid(0, CShown).join(QStringLiteral(", "));
    if (N > CShown)
        Names += QStringLiteral(" and %1 more").arg(N - CShown);
    return Text
        + QStringLiteral(" %1 counted as committed, without the working-tree-encoding a checkout applies: %2.")
              .arg(N == 1 ? QStringLiteral("1 file was") : QStringLiteral("%1 files were").arg(N), Names);
}

THistoryImport::THistoryImport(TQMKManager &AManager, const THistoryImportOptions &AOptions, ICountListener *AListener)
    : FManager(AManager), FOptions(AOptions), FListener(AListener)
{}

THistoryImportResult THistoryImport::Execute()
{
    TSilentCountListener Silent;
    ICountListener &Listener = FListener ? *FListener : Silent;
    Listener.InitializingStart();
    const QString Path = FManager.Project().Path();
    const TGitHistory Git(Path);
    const std::vector<TGitCommit> Commits = SelectCommits(Git, FOptions);
    TCommitPreparer Preparer(FManager, Git, Commits, FOptions.TagsOnly, FOptions.Recount);
    Listener.InitializingEnd(int(Commits.size()));

    THistoryImportResult Result;
    // Versions are stored several in a transaction: each transaction costs its own writes of the
    // pages the rows go to, and a sync, and a version's rows that are the same as the previous
    // one's are copied within it. A transaction holds the store for half a second of work at
    // most, so that other programs never wait long for the database; what it stored stays whole
    // or goes whole.
    QElapsedTimer StoredSince;
    const auto Commit = [&] {
        FManager.CommitImportedVersions();
        StoredSince.invalidate();
    };
    // An import that fails keeps the versions it stored before, as one that is stopped does.
    const auto Kept = qScopeGuard([&] {
        try {
            FManager.CommitImportedVersions();
        } catch (...) {
            qCWarning(LogWorkflow) << "Committing the versions an import stored before it failed failed:"
                                   << CurrentErrorMessage();
        }
    });
    TPreparedQueue Queue;
    std::thread Preparing([&] { Preparer.Run(Queue); });
    const auto Joined = qScopeGuard([&] {
        Queue.Close();
        Preparing.join();
    });
    while (std::optional<TPreparedCommit> P = Queue.Pop()) {
        if (P->Task) {
            P->Task();
            continue;
        }
        if (P->Error)
            std::rethrow_exception(P->Error);
        const TGitCommit &C = Commits[P->Index];
        Listener.Counting(int(P->Index), C.ID.left(10) + u' ' + C.Subject);
        if (FOptions.Stop && FOptions.Stop->load()) {
            Result.Stopped = true;
            break;
        }
        if (StoredSince.isValid() && StoredSince.elapsed() >= CTransactionMilliseconds)
            Commit();
        if (!P->Rows) {
            ++Result.Skipped;
            continue;
        }
        Result.Unconverted += P->Unconverted;
        std::unique_ptr<TProjectVersion> V = FManager.NewVersion();
        TSourceFileList &L = *P->Rows;
        V->TakeFileRows(L, Path);
        V->SetGitCommit(C.ID);
        if (P->Again) {
            Commit();
            if (FManager.ReplaceImportedFiles(*V, L))
                ++Result.Recounted;
            else
                ++Result.Skipped; // deleted by another program meanwhile
            continue;
        }
        const QString ShortID = C.ID.left(10);
        V->SetName(C.Tags.isEmpty() ? ShortID : C.Tags.first());
        V->SetComment(C.Subject);
        V->SetCommitTime(DateTimeFromQDateTime(QDateTime::fromSecsSinceEpoch(C.Time)));
        const TDateTime Time = DateTimeFromQDateTime(QDateTime::fromMSecsSinceEpoch(C.CountTimeMs));
        V->SetCountTime(Time);
        const QString OtherName = QStringLiteral("%1 (%2)").arg(V->Name(), ShortID);
        if (!StoredSince.isValid())
            StoredSince.start();
        if (const TProjectVersion *Stored = FManager.StoreImportedVersion(std::move(V), std::move(P->Rows), OtherName))
            Result.Imported.push_back({Stored->Name(), C.ID, Time});
        else
            ++Result.Skipped; // stored by another import meanwhile
    }
    Commit();
    return Result;
}
