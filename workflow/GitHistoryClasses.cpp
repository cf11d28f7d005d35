#include "GitHistoryClasses.h"

#include "ErrorUtils.h"
#include "FileNameUtils.h"
#include "SourceScanUtils.h"

#include <QDir>
#include <QFileInfo>

#include <git2.h>
#include <git2/sys/repository.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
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
using TBuf = std::unique_ptr<git_buf, TGitFree<git_buf, git_buf_dispose>>;
using TFilterList = std::unique_ptr<git_filter_list, TGitFree<git_filter_list, git_filter_list_free>>;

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
// of the tree would: empty when it leads out of the tree, nowhere, or to a folder. ATarget is the
// path of the file it leads to.
QString LinkedBlob(git_repository *ARepository, const git_tree *ARoot, const std::string &APath, const git_oid *AId,
                   std::string &ATarget)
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
        if (IsFileMode(Mode)) {
            ATarget = Path;
            return IdText(git_tree_entry_id(Entry.get()));
        }
        if (Mode != GIT_FILEMODE_LINK)
            return {};
        Id = *git_tree_entry_id(Entry.get());
    }
    return {}; // a loop of links
}

// Whether the configuration may convert any file: core.autocrlf true, core.eol crlf, or attribute
// files outside the commits (the repository's info/attributes, core.attributesFile, the user's
// and the system's), which may name any path. AAttributeFiles tells the last.
bool ConvertsOutsideCommits(git_repository *ARepository, bool &AAttributeFiles)
{
    AAttributeFiles = true;
    git_config *RawConfig = nullptr;
    if (git_repository_config_snapshot(&RawConfig, ARepository) < 0)
        return true; // not known: each file is looked at
    const std::unique_ptr<git_config, TGitFree<git_config, git_config_free>> Config(RawConfig);
    // A string that libgit2 hands out in a buffer; empty when it has none.
    const auto Text = [](const auto &AGet) {
        git_buf Buf = GIT_BUF_INIT;
        const TBuf Owned(&Buf);
        return AGet(&Buf) == 0 && Buf.ptr ? QByteArray(Buf.ptr, qsizetype(Buf.size)) : QByteArray();
    };
    if (!Text([&](git_buf *ABuf) {
             return git_config_get_string_buf(ABuf, Config.get(), "core.attributesfile");
         }).isEmpty())
        return true;
    const auto HasFile = [](const QByteArray &AFolder, const char *AName) {
        const QFileInfo Info(QFile::decodeName(AFolder) + u'/' + QLatin1StringView(AName));
        return Info.isFile() && Info.size() > 0;
    };
    if (HasFile(
            Text([&](git_buf *ABuf) { return git_repository_item_path(ABuf, ARepository, GIT_REPOSITORY_ITEM_INFO); }),
            "attributes"))
        return true;
    for (const auto &[Level, Name] :
         {std::pair{GIT_CONFIG_LEVEL_XDG, "attributes"}, std::pair{GIT_CONFIG_LEVEL_SYSTEM, "gitattributes"}}) {
        const QByteArray Folders = Text(
            [&, Level = Level](git_buf *ABuf) { return git_libgit2_opts(GIT_OPT_GET_SEARCH_PATH, Level, ABuf); });
        for (const QByteArray &Folder : Folders.split(':'))
            if (!Folder.isEmpty() && HasFile(Folder, Name))
                return true;
    }
    AAttributeFiles = false;
    int AutoCrlf = 0; // "input" is no boolean, and converts only what is committed
    if (git_config_get_bool(&AutoCrlf, Config.get(), "core.autocrlf") == 0 && AutoCrlf)
        return true;
    return Text([&](git_buf *ABuf) { return git_config_get_string_buf(ABuf, Config.get(), "core.eol"); }).toLower()
        == "crlf";
}

} // namespace

// What a checkout does to the bytes of files: libgit2's filters (end of line, ident) as the
// attributes of the commit checked out and the configuration choose them for a file's path.
// Loading them for a path costs more than reading the file, so it is done only where something
// can convert, and its outcome is kept by the path and the attribute files that apply to it.
class TCheckoutFilter
{
public:
    explicit TCheckoutFilter(git_repository *ARepository)
    {
        // Without a work tree and with an empty index: libgit2 would otherwise read the attribute
        // files of the work tree and the index before those of the commit.
        Check(git_repository_open_bare(&FBare, git_repository_path(ARepository)),
              QStringLiteral("Cannot read the attributes"));
        git_index *Index = nullptr;
        Check(git_index_new(&Index), QStringLiteral("Cannot read the attributes"));
        git_repository_set_index(FBare, Index);
        git_index_free(Index);
        FConvertsAlways = ConvertsOutsideCommits(ARepository, FMayEncode);
    }
    ~TCheckoutFilter()
    {
        for (const auto &[Conversion, Filters] : FLists)
            git_filter_list_free(Filters);
        git_repository_free(FBare);
    }
    TCheckoutFilter(const TCheckoutFilter &) = delete;
    TCheckoutFilter &operator=(const TCheckoutFilter &) = delete;

    bool ConvertsAlways() const { return FConvertsAlways; }

    // Whether the .gitattributes file AId names an attribute that can change what a checkout
    // writes when the configuration does not convert (a macro that does so names it too): with
    // the line ends of this system, "text" and "crlf" alone change nothing.
    bool CanConvert(const git_oid *AId)
    {
        const std::string Key(reinterpret_cast<const char *>(AId->id), GIT_OID_RAWSZ);
        const auto Found = FCanConvert.find(Key);
        if (Found != FCanConvert.end())
            return Found->second;
        std::string Text;
        BlobText(FBare, AId, Text);
        const bool Encodes = Text.find("working-tree-encoding") != std::string::npos;
        FMayEncode = FMayEncode || Encodes;
        const bool Result = Encodes || Text.find("eol") != std::string::npos || Text.find("ident") != std::string::npos;
        FCanConvert.emplace(Key, Result);
        return Result;
    }

    struct TDecision
    {
        QString Conversion;
        bool Encoded = false;
        QByteArray CheckoutPath; // when Conversion is not empty
    };
    using TDecisions = std::unordered_map<std::string, TDecision>; // by path

    // The decisions kept for the files to which the attribute files AState apply.
    TDecisions &DecisionsFor(const std::string &AState) { return FDecisions[AState]; }

    // Sets AFile's Conversion, Encoded and CheckoutPath as commit ACommit decides them for the
    // file at APrefix + APath from the root, or as ADecisions holds them for APath.
    void Decide(TGitFile &AFile, const git_oid &ACommit, TDecisions &ADecisions, const std::string &APrefix,
                const std::string &APath)
    {
        auto Found = ADecisions.find(APath);
        if (Found == ADecisions.end())
            Found = ADecisions.emplace(APath, Load(APrefix + APath, ACommit)).first;
        AFile.Conversion = Found->second.Conversion;
        AFile.Encoded = Found->second.Encoded;
        AFile.CheckoutPath = Found->second.CheckoutPath;
    }

    QByteArray Apply(const TGitFile &AFile, const git_oid &ACommit)
    {
        const git_oid Id = IdOf(AFile.BlobID);
        git_blob *Raw = nullptr;
        Check(git_blob_lookup(&Raw, FBare, &Id), QStringLiteral("Cannot read the file content %1").arg(AFile.BlobID));
        const TBlob Blob(Raw);
        // Files of one conversion share the filters loaded for the first of them: loading them
        // for each file, with its attributes read from the commit, costs more than converting.
        git_filter_list *&Filters = FLists[AFile.Conversion];
        if (!Filters) {
            git_filter_options Options = GIT_FILTER_OPTIONS_INIT;
            Options.flags = GIT_FILTER_ATTRIBUTES_FROM_COMMIT;
            Options.attr_commit_id = ACommit;
            Check(git_filter_list_load_ext(&Filters, FBare, Blob.get(), AFile.CheckoutPath.constData(),
                                           GIT_FILTER_TO_WORKTREE, &Options),
                  QStringLiteral("Cannot convert %1").arg(AFile.Path));
        }
        if (!Filters)
            return QByteArray(static_cast<const char *>(git_blob_rawcontent(Blob.get())),
                              qsizetype(git_blob_rawsize(Blob.get())));
        // Unlike git_blob_filter, without a check for binary content, which a checkout does not make.
        git_buf Out = GIT_BUF_INIT;
        const TBuf Owned(&Out);
        Check(git_filter_list_apply_to_blob(&Out, Filters, Blob.get()),
              QStringLiteral("Cannot convert %1").arg(AFile.Path));
        return QByteArray(Out.ptr, qsizetype(Out.size));
    }

private:
    TDecision Load(const std::string &ACheckoutPath, const git_oid &ACommit)
    {
        const char *Path = ACheckoutPath.c_str();
        TDecision Result;
        git_attr_options AttrOptions = GIT_ATTR_OPTIONS_INIT;
        AttrOptions.flags = GIT_ATTR_CHECK_INCLUDE_COMMIT;
        AttrOptions.attr_commit_id = ACommit;
        const char *Encoding = nullptr;
        // Not looked up before an attribute file names it: it costs as much as the filters.
        if (FMayEncode)
            Check(git_attr_get_ext(&Encoding, FBare, &AttrOptions, Path, "working-tree-encoding"),
                  QStringLiteral("Cannot read the attributes of %1").arg(QString::fromUtf8(Path)));
        if (git_attr_value(Encoding) == GIT_ATTR_VALUE_STRING) {
            Result.Encoded = true; // read as committed
            return Result;
        }
        git_filter_options Options = GIT_FILTER_OPTIONS_INIT;
        Options.flags = GIT_FILTER_ATTRIBUTES_FROM_COMMIT;
        Options.attr_commit_id = ACommit;
        git_filter_list *RawFilters = nullptr;
        Check(git_filter_list_load_ext(&RawFilters, FBare, nullptr, Path, GIT_FILTER_TO_WORKTREE, &Options),
              QStringLiteral("Cannot read the attributes of %1").arg(QString::fromUtf8(Path)));
        const TFilterList Filters(RawFilters);
        if (!Filters)
            return Result;
        QStringList Parts;
        if (git_filter_list_contains(Filters.get(), "crlf")) {
            git_filter_list *List = Filters.get();
            const auto Converts = [List, Path](std::string_view AProbe) {
                git_buf Out = GIT_BUF_INIT;
                const TBuf Owned(&Out);
                Check(git_filter_list_apply_to_buffer(&Out, List, AProbe.data(), AProbe.size()),
                      QStringLiteral("Cannot convert %1").arg(QString::fromUtf8(Path)));
                return Out.size != AProbe.size();
            };
            // The filter is there also where it leaves LFs as they are (text=auto with LF line ends).
            // The text conversion turns every lone LF into CRLF, the automatic one leaves a file
            // that holds a CR as it is: the same bytes can go either way, so the two are told apart.
            if (Converts("a\nb\n"))
                Parts << (Converts("a\r\nb\n") ? QStringLiteral("crlf") : QStringLiteral("autocrlf"));
        }
        if (git_filter_list_contains(Filters.get(), "ident"))
            Parts << QStringLiteral("ident");
        Result.Conversion = Parts.join(u'+');
        if (!Result.Conversion.isEmpty())
            Result.CheckoutPath = QByteArray::fromStdString(ACheckoutPath);
        return Result;
    }

    git_repository *FBare = nullptr;
    bool FConvertsAlways = false;
    // An attribute file seen so far, or one outside the commits, may name a working-tree-encoding.
    bool FMayEncode = false;
    std::unordered_map<std::string, bool> FCanConvert; // by the raw id of a .gitattributes
    std::unordered_map<std::string, TDecisions> FDecisions; // by the attribute files that apply
    std::map<QString, git_filter_list *> FLists; // by TGitFile::Conversion; freed with this
};

namespace {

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
    TCheckoutFilter &Filter;
    const git_oid &Commit;
    std::vector<TGitFile> Files{};
    // The .gitattributes files that apply to the walked folder, from the root: folder and id each.
    std::string Attributes{};
    bool AttributesConvert = false; // one of them can change what a checkout writes
    bool AnyAttributesConvert = false; // in any folder walked so far
    // The files that a link leads to, with the path of the file from the root, decided when the
    // walk is done.
    std::vector<std::pair<size_t, std::string>> Links{};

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
                if (std::string_view(Name) == ".gitattributes" && IsFileMode(git_tree_entry_filemode(E)))
                    AddAttributes(Prefix + ARelPath, git_tree_entry_id(E));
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
        TCheckoutFilter::TDecisions *Decisions = AttributesConvert || Filter.ConvertsAlways()
            ? &Filter.DecisionsFor(Attributes)
            : nullptr;
        std::string Path;
        for (const TEntry &E : Entries) {
            if (E.IsDirectory || !Exts.Matches(E.Name))
                continue;
            Path = ARelPath + E.Name;
            if (Rules && Rules->IsExcluded(Path, false))
                continue;
            const bool IsLink = git_tree_entry_filemode(E.Entry) == GIT_FILEMODE_LINK;
            std::string Target;
            const QString BlobID = IsLink
                ? LinkedBlob(Repository, Root, Prefix + Path, git_tree_entry_id(E.Entry), Target)
                : IdText(git_tree_entry_id(E.Entry));
            if (BlobID.isEmpty())
                continue;
            TGitFile &F = Files.emplace_back();
            F.Path = FileNameToText(Path); // as a scan of the work tree names it
            F.BlobID = BlobID;
            if (IsLink)
                Links.push_back({Files.size() - 1, std::move(Target)});
            else if (Decisions)
                Filter.Decide(F, Commit, *Decisions, Prefix, Path);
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
            const size_t AttributesSize = Attributes.size();
            const bool Convert = AttributesConvert;
            Walk(Sub, Path + '/');
            Attributes.resize(AttributesSize);
            AttributesConvert = Convert;
        }
        if (Rules)
            Rules->LeaveFolder();
    }

    // Takes note of the .gitattributes of AFolder (from the root) for the files below it.
    void AddAttributes(const std::string &AFolder, const git_oid *AId)
    {
        Attributes += AFolder + ':' + IdText(AId).toStdString() + ';';
        if (Filter.CanConvert(AId))
            AttributesConvert = AnyAttributesConvert = true;
    }

    // The files that links lead to may lie in other folders, with other attribute files: those
    // are decided with the commit's state of all of them.
    void DecideLinks()
    {
        if (Links.empty() || !(AnyAttributesConvert || Filter.ConvertsAlways()))
            return;
        TCheckoutFilter::TDecisions &Decisions = Filter.DecisionsFor(IdText(&Commit).toStdString());
        for (const auto &[I, Target] : Links)
            Filter.Decide(Files[I], Commit, Decisions, {}, Target);
    }
};

} // namespace

TGitHistory::TGitHistory(const QString &AFolder)
{
    // A folder that is gone is not "not in a repository": a repository above it would be found.
    CheckFolderReadable(AFolder);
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
    FFilter.reset();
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
                                   TCountTimes &ATimes, std::string *AParent) const
{
    const TCommit Commit = Lookup(FRepository, AId);
    TGitCommit C;
    C.ID = IdText(git_commit_id(Commit.get()));
    C.Subject = Subject(Commit.get());
    C.Time = qint64(git_commit_time(Commit.get()));
    C.CountTimeMs = ATimes.Of(AId);
    if (const auto Tags = ATags.find(C.ID); Tags != ATags.end())
        C.Tags = Tags->second;
    if (git_commit_parentcount(Commit.get()) > 0) {
        C.ParentID = IdText(git_commit_parent_id(Commit.get(), 0));
        if (AParent)
            *AParent = RawId(git_commit_parent_id(Commit.get(), 0));
    }
    return C;
}

std::vector<TGitCommit> TGitHistory::FirstParentCommits(const QString &ARevision, qint64 ASince, int AMaxCount) const
{
    const std::map<QString, QStringList> Tags = ReadTags();
    TCountTimes Times(FRepository);
    std::vector<TGitCommit> Result; // newest first while walking
    for (std::string Id = RevisionCommit(ARevision); !Id.empty();) {
        std::string Parent;
        TGitCommit C = ReadCommit(Id, Tags, Times, &Parent);
        Id = std::move(Parent);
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
    const std::string Prefix = FPrefix.toUtf8().toStdString();
    TSourceWalk Walk{.Repository = FRepository,
                     .Root = Root.get(),
                     .Prefix = Prefix,
                     .Exts = TExtMatcher(AExts),
                     .Rules = Rules.IsActive() ? &Rules : nullptr,
                     .Filter = Filter(),
                     .Commit = Id};
    // The attribute files of the folders above the project's apply to its files too.
    for (size_t End = 0; End < Prefix.size(); End = Prefix.find('/', End) + 1) {
        git_tree_entry *RawEntry = nullptr;
        const std::string Folder = Prefix.substr(0, End);
        if (git_tree_entry_bypath(&RawEntry, Root.get(), (Folder + ".gitattributes").c_str()) < 0)
            continue;
        const TTreeEntry Entry(RawEntry);
        if (IsFileMode(git_tree_entry_filemode(Entry.get())))
            Walk.AddAttributes(Folder, git_tree_entry_id(Entry.get()));
    }
    Walk.Walk(Tree ? Tree.get() : Root.get(), {});
    Walk.DecideLinks();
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
        const QString Path = APath ? FileNameToText(std::string_view(APath)) : QString();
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

TCheckoutFilter &TGitHistory::Filter() const
{
    if (!FFilter)
        FFilter = std::make_unique<TCheckoutFilter>(FRepository);
    return *FFilter;
}

QByteArray TGitHistory::Content(const TGitFile &AFile, const QString &ACommitID) const
{
    return AFile.Conversion.isEmpty() ? Blob(AFile.BlobID) : Filter().Apply(AFile, IdOf(ACommitID));
}
