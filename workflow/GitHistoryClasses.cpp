#include "GitHistoryClasses.h"

#include "ErrorUtils.h"

#include <QDir>
#include <QFileInfo>

#include <git2.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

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
using TOdb = std::unique_ptr<git_odb, TGitFree<git_odb, git_odb_free>>;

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

QString Subject(const git_commit *ACommit)
{
    const char *Summary = git_commit_summary(const_cast<git_commit *>(ACommit));
    return Summary ? QString::fromUtf8(Summary) : QString();
}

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
}

TGitHistory::~TGitHistory()
{
    git_repository_free(FRepository);
    git_libgit2_shutdown();
}

std::vector<TGitCommit> TGitHistory::FirstParentCommits(const QString &ARevision, qint64 ASince, int AMaxCount) const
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

    git_object *Start = nullptr;
    Check(git_revparse_single(&Start, FRepository, ARevision.toUtf8().constData()),
          QStringLiteral("Cannot find the revision \"%1\"").arg(ARevision));
    const TObject OwnedStart(Start);
    git_object *First = nullptr;
    Check(git_object_peel(&First, Start, GIT_OBJECT_COMMIT),
          QStringLiteral("The revision \"%1\" is not a commit").arg(ARevision));
    TCommit Commit(reinterpret_cast<git_commit *>(First));

    std::vector<TGitCommit> Result; // newest first while walking
    while (Commit) {
        const qint64 Time = qint64(git_commit_time(Commit.get()));
        if (ASince <= 0 || Time >= ASince) {
            TGitCommit C;
            C.ID = IdText(git_commit_id(Commit.get()));
            C.Subject = Subject(Commit.get());
            C.Time = Time;
            C.Tags = Tags[C.ID];
            Result.push_back(std::move(C));
            if (AMaxCount > 0 && int(Result.size()) >= AMaxCount)
                break;
        }
        git_commit *Parent = nullptr;
        if (git_commit_parentcount(Commit.get()) == 0)
            break;
        Check(git_commit_parent(&Parent, Commit.get(), 0), QStringLiteral("Cannot read a parent commit"));
        Commit.reset(Parent);
    }
    std::reverse(Result.begin(), Result.end());
    return Result;
}

std::vector<TGitFile> TGitHistory::Files(const QString &ACommitID) const
{
    const git_oid Id = IdOf(ACommitID);
    git_commit *RawCommit = nullptr;
    Check(git_commit_lookup(&RawCommit, FRepository, &Id), QStringLiteral("Cannot read the commit %1").arg(ACommitID));
    const TCommit Commit(RawCommit);
    git_tree *RawTree = nullptr;
    Check(git_commit_tree(&RawTree, Commit.get()), QStringLiteral("Cannot read the files of %1").arg(ACommitID));
    TTree Tree(RawTree);
    if (!FPrefix.isEmpty()) {
        git_tree_entry *RawEntry = nullptr;
        if (git_tree_entry_bypath(&RawEntry, Tree.get(), FPrefix.chopped(1).toUtf8().constData()) < 0)
            return {}; // the folder is not in this commit
        const TTreeEntry Entry(RawEntry);
        if (git_tree_entry_type(Entry.get()) != GIT_OBJECT_TREE)
            return {};
        git_tree *Sub = nullptr;
        Check(git_tree_lookup(&Sub, FRepository, git_tree_entry_id(Entry.get())),
              QStringLiteral("Cannot read the files of %1").arg(ACommitID));
        Tree.reset(Sub);
    }
    git_odb *RawOdb = nullptr;
    Check(git_repository_odb(&RawOdb, FRepository), QStringLiteral("Cannot open the object database"));
    const TOdb Odb(RawOdb);

    struct TWalk
    {
        git_odb *Odb;
        std::vector<TGitFile> Files;
        int Error = 0;
    } Walk{Odb.get(), {}};
    const auto Visit = [](const char *ARoot, const git_tree_entry *AEntry, void *APayload) -> int {
        auto &W = *static_cast<TWalk *>(APayload);
        const git_filemode_t Mode = git_tree_entry_filemode(AEntry);
        if (Mode != GIT_FILEMODE_BLOB && Mode != GIT_FILEMODE_BLOB_EXECUTABLE)
            return 0; // folders are walked into; links and submodules are not files of the project
        size_t Size = 0;
        git_object_t Type{};
        if ((W.Error = git_odb_read_header(&Size, &Type, W.Odb, git_tree_entry_id(AEntry))) < 0)
            return -1;
        W.Files.push_back({QString::fromUtf8(ARoot) + QString::fromUtf8(git_tree_entry_name(AEntry)),
                           IdText(git_tree_entry_id(AEntry)), qint64(Size)});
        return 0;
    };
    const int Code = git_tree_walk(Tree.get(), GIT_TREEWALK_PRE, Visit, &Walk);
    Check(Walk.Error < 0 ? Walk.Error : Code, QStringLiteral("Cannot read the files of %1").arg(ACommitID));
    return std::move(Walk.Files);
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
