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
#include <memory>
#include <mutex>
#include <sys/stat.h>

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
    const QStringList Exts = FManager.GetExts();
    const TIgnoreOptions Ignore = FManager.Project().IgnoreOptions();
    const QSet<QString> Imported = FManager.ImportedCommits();
    const QString Head = Git.HeadCommitID();
    // What the commit before the first one held, to tell whether that one changed anything.
    std::vector<TGitFile> Previous;
    if (!FOptions.TagsOnly && !Commits.empty() && !Commits.front().ParentID.isEmpty())
        Previous = Git.SourceFiles(Commits.front().ParentID, Exts, Ignore);
    Listener.InitializingEnd(int(Commits.size()));

    const TCounterRegistry &Counters = FManager.Counters();
    QHash<QString, TSourceFile> Known; // counted content, by ContentKey
    bool KnownRead = false;
    TBlobReaders Readers(Path);
    TCountPool Pool(Counters, AvailableCores());
    std::vector<TGitFile> HeadFiles;
    QSet<QString> Modified;
    bool HeadFilesRead = false, ModifiedRead = false;
    QSet<QString> Encoded;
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
    for (size_t I = 0; I < Commits.size(); ++I) {
        const TGitCommit &C = Commits[I];
        Listener.Counting(int(I), C.ID.left(10) + u' ' + C.Subject);
        if (FOptions.Stop && FOptions.Stop->load()) {
            Result.Stopped = true;
            break;
        }
        if (StoredSince.isValid() && StoredSince.elapsed() >= CTransactionMilliseconds)
            Commit();
        std::vector<TGitFile> Files = Git.SourceFiles(C.ID, Exts, Ignore);
        const bool Changed = Files != Previous;
        Previous = Files;
        const bool Again = Imported.contains(C.ID);
        if (Again ? !FOptions.Recount : !Changed && C.Tags.isEmpty()) {
            ++Result.Skipped;
            continue;
        }
        if (!KnownRead) {
            FManager.ReadImportedContent([&](const TSourceFile &AFile) {
                TSourceFile F = AFile;
                F.SetLangName(LanguageNameOf(F.LangIndex()));
                Known.insert(ContentKey(F.GitBlob(), F.LangName(), F.CountRules()), F);
            });
            KnownRead = true;
        }

        const std::vector<QString> Keys = CountNewContent(Counters, Files, C.ID, Pool, Readers, Known);

        // A commit whose files are those checked out now keeps the work tree's times for the files
        // it has as committed, as a count of the work tree would, so that the work tree does not
        // look changed after the import; other files take the commit's time.
        if (!HeadFilesRead && !Head.isEmpty()) {
            HeadFiles = Head == C.ID ? Files : Git.SourceFiles(Head, Exts, Ignore);
            HeadFilesRead = true;
        }
        const bool AtHead = !Head.isEmpty() && Files == HeadFiles;
        if (AtHead && !ModifiedRead) {
            Modified = Git.ModifiedPaths();
            ModifiedRead = true;
        }
        const TDateTime CommitFileTime = FileTimeToDateTime(C.Time);
        std::unique_ptr<TProjectVersion> V = FManager.NewVersion();
        auto Rows = std::make_unique<TSourceFileList>();
        TSourceFileList &L = *Rows;
        for (size_t N = 0; N < Files.size(); ++N) {
            const TGitFile &G = Files[N];
            auto F = std::make_unique<TSourceFile>(Known.value(Keys[N]));
            F->SetFileName(Path + u'/' + G.Path);
            F->SetGitBlob(G.ContentID());
            if (G.Encoded && !Encoded.contains(G.Path)) {
                Encoded.insert(G.Path);
                Result.Unconverted.append(G.Path);
            }
            F->SetFileLastWriteTime(CommitFileTime);
            struct stat St;
            if (AtHead && !Modified.contains(G.Path) && ::stat(FileNameBytes(F->FileName()).constData(), &St) == 0
                && St.st_size == F->FileSize())
                F->SetFileLastWriteTime(FileTimeToDateTime(St.st_mtime));
            L.Add(std::move(F));
        }
        V->TakeFileRows(L, Path);
        V->SetGitCommit(C.ID);
        if (Again) {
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
        if (const TProjectVersion *Stored = FManager.StoreImportedVersion(std::move(V), std::move(Rows), OtherName))
            Result.Imported.push_back({Stored->Name(), C.ID, Time});
        else
            ++Result.Skipped; // stored by another import meanwhile
    }
    Commit();
    return Result;
}
