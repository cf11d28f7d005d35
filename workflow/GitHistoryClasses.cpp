#include "GitHistoryClasses.h"

#include "ErrorUtils.h"
#include "SourceScanUtils.h"

#include <QDir>
#include <QFileInfo>

#include <git2.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace {

// Owners of libgit2 objects, freed however the reading ends.
template <typename T, void (*Free)(T *)> struct TGitFree
{
    void operator()(T *AObject) const { Free(AObject); }
};
using TCommit = std::unique_ptr<git_commit, TGitFree<git_commit, git_commit_free>>;
using TObject = std::unique_ptr<git_object, TGitFree<git_object, git_object_free>>;
using TTree = std::unique_ptr<git_tree, TGitFree<git_tree, git_tree_free>>;
using TTreeEntry = std::unique_ptr<git_tree_entry, TGitFree<git_tree_entry, git_tree_entry_free>>;
using TBlob = std::unique_ptr<git_blob, TGitFree<git_blob, git_blob_free>>;

// Raises the library's last error, prefixed with AWhat, unless ACode says success.
void Check(int ACode, const QString &AWhat)
{
    if (ACode >= 0)
        return;
    const git_error *E = git_error_last();
    throw EQMKError(QStringLiteral("%1: %2").arg(
        AWhat, E && E->message ? QString::fromUtf8(E->message) : QStringLiteral("error %1").arg(ACode)));
}

QString IdText(const git_oid *AId)
{
    char Text[GIT_OID_HEXSZ + 1];
    git_oid_tostr(Text, sizeof(Text), AId);
    return QString::fromLatin1(Text);
}

git_oid IdOf(const QString &AText)
{
    git_oid Id;
    Check(git_oid_fromstrn(&Id, AText.toLatin1().constData(), size_t(AText.size())),
          QStringLiteral("Not an object id \"%1\"").arg(AText));
    return Id;
}

// An object id as its raw bytes, a key that hashes well.
std::string RawId(const git_oid *AId)
{
    return std::string(reinterpret_cast<const char *>(AId->id), GIT_OID_RAWSZ);
}

git_oid OidOf(const std::string &ARawId)
{
    git_oid Id;
    git_oid_fromraw(&Id, reinterpret_cast<const unsigned char *>(ARawId.data()));
    return Id;
}

TCommit Lookup(git_repository *ARepository, const std::string &ARawId)
{
    const git_oid Id = OidOf(ARawId);
    git_commit *Raw = nullptr;
    Check(git_commit_lookup(&Raw, ARepository, &Id), QStringLiteral("Cannot read the commit %1").arg(IdText(&Id)));
    return TCommit(Raw);
}

QString Subject(const git_commit *ACommit)
{
    const char *Summary = git_commit_summary(const_cast<git_commit *>(ACommit));
    return Summary ? QString::fromUtf8(Summary) : QString();
}

bool IsFileMode(git_filemode_t AMode)
{
    return AMode == GIT_FILEMODE_BLOB || AMode == GIT_FILEMODE_BLOB_EXECUTABLE;
}

// The bytes of a file's content; false when they cannot be read.
bool BlobText(git_repository *ARepository, const git_oid *AId, std::string &AText)
{
    git_blob *Raw = nullptr;
    if (git_blob_lookup(&Raw, ARepository, AId) < 0)
        return false;
    const TBlob Blob(Raw);
    AText.assign(static_cast<const char *>(git_blob_rawcontent(Blob.get())), size_t(git_blob_rawsize(Blob.get())));
    return true;
}

// The ignore files of a commit's tree.
class TTreeIgnoreReader : public IIgnoreFileReader
{
public:
    TTreeIgnoreReader(git_repository *ARepository, const git_tree *ARoot) : FRepository(ARepository), FRoot(ARoot) {}

    std::string ReadIgnoreFile(std::string_view AFolder, std::string_view AName) override
    {
        const std::string Path = std::string(AFolder) + std::string(AName);
        git_tree_entry *RawEntry = nullptr;
        if (git_tree_entry_bypath(&RawEntry, FRoot, Path.c_str()) < 0)
            return {};
        const TTreeEntry Entry(RawEntry);
        std::string Text;
        // A link is not followed, as git does not follow one in the tree.
        if (IsFileMode(git_tree_entry_filemode(Entry.get())))
            BlobText(FRepository, git_tree_entry_id(Entry.get()), Text);
        return Text;
    }

private:
    git_repository *FRepository;
    const git_tree *FRoot;
};

// The content a link of the tree at APath (from the root) leads to, following links as a checkout
// of the tree would: empty when it leads out of the tree, nowhere, or to a folder.
QString LinkedBlob(git_repository *ARepository, const git_tree *ARoot, const std::string &APath, const git_oid *AId)
{
    std::string Path = APath;
    git_oid Id = *AId;
    for (int Hops = 0; Hops < 8; ++Hops) {
        std::string Target;
        if (!BlobText(ARepository, &Id, Target) || Target.empty() || Target[0] == '/')
            return {};
        // The target relative to the link's folder, with "." and ".." taken out.
        std::vector<std::string> Parts;
        const std::string Joined = Path.substr(0, Path.rfind('/') + 1) + Target;
        for (size_t Start = 0; Start <= Joined.size();) {
            const size_t Slash = std::min(Joined.find('/', Start), Joined.size());
            const std::string Part = Joined.substr(Start, Slash - Start);
            if (Part == "..") {
                if (Parts.empty())
                    return {}; // out of the tree
                Parts.pop_back();
            } else if (!Part.empty() && Part != ".") {
                Parts.push_back(Part);
            }
            Start = Slash + 1;
        }
        Path.clear();
        for (const std::string &Part : Parts)
            Path += (Path.empty() ? "" : "/") + Part;
        git_tree_entry *RawEntry = nullptr;
        if (Path.empty() || git_tree_entry_bypath(&RawEntry, ARoot, Path.c_str()) < 0)
            return {};
        const TTreeEntry Entry(RawEntry);
        const git_filemode_t Mode = git_tree_entry_filemode(Entry.get());
        if (IsFileMode(Mode))
            return IdText(git_tree_entry_id(Entry.get()));
        if (Mode != GIT_FILEMODE_LINK)
            return {};
        Id = *git_tree_entry_id(Entry.get());
    }
    return {}; // a loop of links
}

// A walk of a commit's tree in the order and with the choices of a scan of the checked-out folder:
// the files of a folder by name, then its subfolders, depth first. A link to a file counts as
// that file; other links and submodules are left out.
struct TSourceWalk
{
    git_repository *Repository;
    const git_tree *Root;
    std::string Prefix; // the walked folder from the root, "" or ending in "/"
    TExtMatcher Exts;
    TIgnoreRules *Rules;
    std::vector<TGitFile> Files;

    void Walk(const git_tree *ATree, const std::string &ARelPath)
    {
        struct TEntry
        {
            std::string Name;
            const git_tree_entry *Entry;
            bool IsDirectory;
        };
        TIgnoreFolderFiles Seen = TIgnoreFolderFiles::NoneSeen();
        std::vector<TEntry> Entries;
        for (size_t I = 0, N = git_tree_entrycount(ATree); I < N; ++I) {
            const git_tree_entry *E = git_tree_entry_byindex(ATree, I);
            const char *Name = git_tree_entry_name(E);
            if (Name[0] == '.') {
                Seen.Note(Name);
                continue; // hidden
            }
            const git_filemode_t Mode = git_tree_entry_filemode(E);
            if (Mode == GIT_FILEMODE_TREE || IsFileMode(Mode) || Mode == GIT_FILEMODE_LINK)
                Entries.push_back({Name, E, Mode == GIT_FILEMODE_TREE});
        }
        std::sort(Entries.begin(), Entries.end(),
                  [](const TEntry &A, const TEntry &B) { return SourceNameLess(A.Name, B.Name); });
        if (Rules)
            Rules->EnterFolder(ARelPath, Seen);
        std::string Path;
        for (const TEntry &E : Entries) {
            if (E.IsDirectory || !Exts.Matches(E.Name))
                continue;
            Path = ARelPath + E.Name;
            if (Rules && Rules->IsExcluded(Path, false))
                continue;
            const QString BlobID = git_tree_entry_filemode(E.Entry) == GIT_FILEMODE_LINK
                ? LinkedBlob(Repository, Root, Prefix + Path, git_tree_entry_id(E.Entry))
                : IdText(git_tree_entry_id(E.Entry));
            if (!BlobID.isEmpty())
                Files.push_back({QString::fromUtf8(Path), BlobID});
        }
        for (const TEntry &E : Entries) {
            if (!E.IsDirectory)
                continue;
            Path = ARelPath + E.Name;
            if (Rules && Rules->IsExcluded(Path, true))
                continue;
            git_tree *Sub = nullptr;
            Check(git_tree_lookup(&Sub, Repository, git_tree_entry_id(E.Entry)),
                  QStringLiteral("Cannot read the folder %1").arg(QString::fromUtf8(Path)));
            const TTree Owned(Sub);
            Walk(Sub, Path + '/');
        }
        if (Rules)
            Rules->LeaveFolder();
    }
};

} // namespace

TGitHistory::TGitHistory(const QString &AFolder)
{
    git_libgit2_init();
    const QString Folder = QFileInfo(AFolder).canonicalFilePath();
    const int Code = Folder.isEmpty()
        ? GIT_ENOTFOUND
        : git_repository_open_ext(&FRepository, QFile::encodeName(Folder).constData(), 0, nullptr);
    const char *WorkDir = Code == 0 ? git_repository_workdir(FRepository) : nullptr;
    if (!WorkDir) {
        git_repository_free(FRepository);
        FRepository = nullptr;
        git_libgit2_shutdown();
        throw EQMKError(QStringLiteral("The folder \"%1\" is not in a Git repository").arg(AFolder));
    }
    // The work tree's path as the system names it, so that the folder's is found inside it.
    QString Root = QFileInfo(QFile::decodeName(WorkDir)).canonicalFilePath();
    if (!Root.endsWith(u'/'))
        Root += u'/';
    FPrefix = (Folder + u'/').mid(Root.size());
    // Not in any commit: the one of the work tree applies to every commit checked out into it.
    if (const char *Common = git_repository_commondir(FRepository)) {
        QFile Exclude(QFile::decodeName(Common) + QStringLiteral("/info/exclude"));
        if (Exclude.open(QIODevice::ReadOnly))
            FWorkTreeExclude = Exclude.readAll().toStdString();
    }
}

TGitHistory::~TGitHistory()
{
    git_repository_free(FRepository);
    git_libgit2_shutdown();
}

// The count times of commits, kept as they are worked out: the first-parent lines of a
// repository's commits share most of their ancestors.
class TGitHistory::TCountTimes
{
public:
    explicit TCountTimes(git_repository *ARepository) : FRepository(ARepository) {}

    // AId is a raw object id.
    qint64 Of(const std::string &AId)
    {
        // The first-parent line down to a commit already worked out, or to the first commit.
        std::vector<std::pair<std::string, qint64>> Line;
        qint64 Base = std::numeric_limits<qint64>::min();
        for (std::string Id = AId;;) {
            if (const auto Known = FTimes.find(Id); Known != FTimes.end()) {
                Base = Known->second;
                break;
            }
            const TCommit Commit = Lookup(FRepository, Id);
            Line.emplace_back(Id, qint64(git_commit_time(Commit.get())) * 1000);
            if (git_commit_parentcount(Commit.get()) == 0)
                break;
            Id = RawId(git_commit_parent_id(Commit.get(), 0));
        }
        for (auto It = Line.rbegin(); It != Line.rend(); ++It) {
            if (Base != std::numeric_limits<qint64>::min())
                It->second = std::max(It->second, Base + 1);
            Base = FTimes[It->first] = It->second;
        }
        return FTimes.at(AId);
    }

private:
    git_repository *FRepository;
    std::unordered_map<std::string, qint64> FTimes;
};

std::map<QString, QStringList> TGitHistory::ReadTags() const
{
    // Tags by the commit they name; annotated tags are followed to it.
    std::map<QString, QStringList> Tags;
    git_strarray Names{};
    Check(git_tag_list(&Names, FRepository), QStringLiteral("Cannot list the tags"));
    const auto FreeNames = std::unique_ptr<git_strarray, TGitFree<git_strarray, git_strarray_dispose>>(&Names);
    for (size_t I = 0; I < Names.count; ++I) {
        git_object *Target = nullptr;
        const std::string Spec = std::string("refs/tags/") + Names.strings[I];
        if (git_revparse_single(&Target, FRepository, Spec.c_str()) < 0)
            continue;
        const TObject Owned(Target);
        git_object *Peeled = nullptr;
        if (git_object_peel(&Peeled, Target, GIT_OBJECT_COMMIT) < 0)
            continue; // a tag of a tree or a file
        const TObject OwnedPeeled(Peeled);
        Tags[IdText(git_object_id(Peeled))].append(QString::fromUtf8(Names.strings[I]));
    }
    for (auto &[Id, List] : Tags)
        std::sort(List.begin(), List.end(), [](const QString &A, const QString &B) { return A.toUtf8() < B.toUtf8(); });
    return Tags;
}

std::string TGitHistory::RevisionCommit(const QString &ARevision) const
{
    git_object *Start = nullptr;
    Check(git_revparse_single(&Start, FRepository, ARevision.toUtf8().constData()),
          QStringLiteral("Cannot find the revision \"%1\"").arg(ARevision));
    const TObject OwnedStart(Start);
    git_object *First = nullptr;
    Check(git_object_peel(&First, Start, GIT_OBJECT_COMMIT),
          QStringLiteral("The revision \"%1\" is not a commit").arg(ARevision));
    const TObject OwnedFirst(First);
    return RawId(git_object_id(First));
}

TGitCommit TGitHistory::ReadCommit(const std::string &AId, const std::map<QString, QStringList> &ATags,
                                   TCountTimes &ATimes) const
{
    const TCommit Commit = Lookup(FRepository, AId);
    TGitCommit C;
    C.ID = IdText(git_commit_id(Commit.get()));
    C.Subject = Subject(Commit.get());
    C.Time = qint64(git_commit_time(Commit.get()));
    C.CountTimeMs = ATimes.Of(AId);
    if (const auto Tags = ATags.find(C.ID); Tags != ATags.end())
        C.Tags = Tags->second;
    if (git_commit_parentcount(Commit.get()) > 0)
        C.ParentID = IdText(git_commit_parent_id(Commit.get(), 0));
    return C;
}

std::vector<TGitCommit> TGitHistory::FirstParentCommits(const QString &ARevision, qint64 ASince, int AMaxCount) const
{
    const std::map<QString, QStringList> Tags = ReadTags();
    TCountTimes Times(FRepository);
    std::vector<TGitCommit> Result; // newest first while walking
    for (std::string Id = RevisionCommit(ARevision); !Id.empty();) {
        TGitCommit C = ReadCommit(Id, Tags, Times);
        const git_oid Parent = C.ParentID.isEmpty() ? git_oid() : IdOf(C.ParentID);
        Id = C.ParentID.isEmpty() ? std::string() : RawId(&Parent);
        if (ASince > 0 && C.Time < ASince)
            continue;
        Result.push_back(std::move(C));
        if (AMaxCount > 0 && int(Result.size()) >= AMaxCount)
            break;
    }
    std::reverse(Result.begin(), Result.end());
    return Result;
}

std::vector<TGitCommit> TGitHistory::TaggedCommits(const QString &ARevision, qint64 ASince, int AMaxCount) const
{
    const std::map<QString, QStringList> Tags = ReadTags();
    const std::string Start = RevisionCommit(ARevision);
    git_revwalk *RawWalk = nullptr;
    Check(git_revwalk_new(&RawWalk, FRepository), QStringLiteral("Cannot walk the commits"));
    const std::unique_ptr<git_revwalk, TGitFree<git_revwalk, git_revwalk_free>> Walk(RawWalk);
    const git_oid StartId = OidOf(Start);
    Check(git_revwalk_push(Walk.get(), &StartId), QStringLiteral("Cannot walk the commits"));
    TCountTimes Times(FRepository);
    std::vector<TGitCommit> Result;
    git_oid Id;
    while (git_revwalk_next(&Id, Walk.get()) == 0) {
        if (Tags.find(IdText(&Id)) == Tags.end())
            continue;
        TGitCommit C = ReadCommit(RawId(&Id), Tags, Times);
        if (ASince <= 0 || C.Time >= ASince)
            Result.push_back(std::move(C));
    }
    std::sort(Result.begin(), Result.end(), [](const TGitCommit &A, const TGitCommit &B) {
        return A.CountTimeMs != B.CountTimeMs ? A.CountTimeMs < B.CountTimeMs : A.ID < B.ID;
    });
    if (AMaxCount > 0 && Result.size() > size_t(AMaxCount))
        Result.erase(Result.begin(), Result.end() - AMaxCount);
    return Result;
}

std::vector<TGitFile> TGitHistory::SourceFiles(const QString &ACommitID, const QStringList &AExts,
                                               const TIgnoreOptions &AIgnore) const
{
    const git_oid Id = IdOf(ACommitID);
    git_commit *RawCommit = nullptr;
    Check(git_commit_lookup(&RawCommit, FRepository, &Id), QStringLiteral("Cannot read the commit %1").arg(ACommitID));
    const TCommit Commit(RawCommit);
    git_tree *RawRoot = nullptr;
    Check(git_commit_tree(&RawRoot, Commit.get()), QStringLiteral("Cannot read the files of %1").arg(ACommitID));
    const TTree Root(RawRoot);
    if (AExts.isEmpty())
        return {};
    TTree Tree;
    if (!FPrefix.isEmpty()) {
        git_tree_entry *RawEntry = nullptr;
        if (git_tree_entry_bypath(&RawEntry, Root.get(), FPrefix.chopped(1).toUtf8().constData()) < 0)
            return {}; // the folder is not in this commit
        const TTreeEntry Entry(RawEntry);
        if (git_tree_entry_type(Entry.get()) != GIT_OBJECT_TREE)
            return {};
        git_tree *Sub = nullptr;
        Check(git_tree_lookup(&Sub, FRepository, git_tree_entry_id(Entry.get())),
              QStringLiteral("Cannot read the files of %1").arg(ACommitID));
        Tree.reset(Sub);
    }

    TTreeIgnoreReader Reader(FRepository, Root.get());
    TIgnoreRules Rules(FPrefix.toUtf8().toStdString(), AIgnore, FWorkTreeExclude, Reader);
    if (Rules.IsFolderExcluded())
        return {};
    TSourceWalk Walk{FRepository,
                     Root.get(),
                     FPrefix.toUtf8().toStdString(),
                     TExtMatcher(AExts),
                     Rules.IsActive() ? &Rules : nullptr,
                     {}};
    Walk.Walk(Tree ? Tree.get() : Root.get(), {});
    return std::move(Walk.Files);
}

QString TGitHistory::HeadCommitID() const
{
    git_oid Id;
    return git_reference_name_to_id(&Id, FRepository, "HEAD") == 0 ? IdText(&Id) : QString();
}

QSet<QString> TGitHistory::ModifiedPaths() const
{
    git_status_options Options;
    Check(git_status_options_init(&Options, GIT_STATUS_OPTIONS_VERSION),
          QStringLiteral("Cannot compare the work tree"));
    Options.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
    Options.flags = GIT_STATUS_OPT_EXCLUDE_SUBMODULES;
    QByteArray Prefix = FPrefix.toUtf8();
    char *Spec = Prefix.data();
    if (!Prefix.isEmpty())
        Options.pathspec = {&Spec, 1};
    git_status_list *RawList = nullptr;
    Check(git_status_list_new(&RawList, FRepository, &Options), QStringLiteral("Cannot compare the work tree"));
    const std::unique_ptr<git_status_list, TGitFree<git_status_list, git_status_list_free>> List(RawList);
    QSet<QString> Result;
    const auto Take = [&](const char *APath) {
        const QString Path = APath ? QString::fromUtf8(APath) : QString();
        if (Path.startsWith(FPrefix))
            Result.insert(Path.mid(FPrefix.size()));
    };
    for (size_t I = 0, N = git_status_list_entrycount(List.get()); I < N; ++I) {
        const git_status_entry *E = git_status_byindex(List.get(), I);
        for (const git_diff_delta *D : {E->head_to_index, E->index_to_workdir})
            if (D) {
                Take(D->old_file.path);
                Take(D->new_file.path);
            }
    }
    return Result;
}

QByteArray TGitHistory::Blob(const QString &ABlobID) const
{
    const git_oid Id = IdOf(ABlobID);
    git_blob *Raw = nullptr;
    Check(git_blob_lookup(&Raw, FRepository, &Id), QStringLiteral("Cannot read the file content %1").arg(ABlobID));
    const TBlob Blob(Raw);
    return QByteArray(static_cast<const char *>(git_blob_rawcontent(Blob.get())),
                      qsizetype(git_blob_rawsize(Blob.get())));
}
