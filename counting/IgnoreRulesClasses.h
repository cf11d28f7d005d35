#pragma once

// Which entries of a source tree a scan leaves out by ignore rules: the .gitignore and .ignore
// files, the work tree's info/exclude and a project's own patterns, all in the gitignore syntax
// and with git's precedence.

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What a scan leaves out besides hidden entries. The default leaves out nothing.
struct TIgnoreOptions
{
    // The .gitignore and .ignore files of the counted folder, of the folders below it and of its
    // parents up to the root of its work tree, and that work tree's info/exclude.
    bool UseIgnoreFiles = false;
    // Patterns relative to the counted folder, over every ignore file; they apply without them too.
    QStringList Excludes;
};

// Git's wildcard match of AText against APattern, both bytes, with "/" matched only by "/" or a
// "**" between slashes: "*" and "?" stay within one path component, "[...]" takes ranges, "!" or
// "^" negation and [:classes:], "\" quotes the next byte. Letter case counts.
bool WildMatch(std::string_view APattern, std::string_view AText);

// The rules of one ignore file, or of a project's patterns, for the paths below one folder.
class TIgnoreRuleList
{
public:
    enum class TVerdict { vdNone, vdExcluded, vdIncluded };

    // ABase: the folder the patterns are relative to, as a path from the root that paths are given
    // from: empty for the root itself, else ending in "/".
    explicit TIgnoreRuleList(std::string ABase = {});

    // Takes in the lines of a file in the gitignore syntax (LF or CRLF line ends).
    void AddText(std::string_view AText);
    bool IsEmpty() const { return FRules.empty(); }

    // The last rule matching APath (a path from the root, without a trailing "/") decides; vdNone when
    // no rule matches. Rules ending in "/" match directories only.
    TVerdict Match(std::string_view APath, bool AIsDirectory) const;

private:
    struct TRule
    {
        std::string Pattern; // without "!", a leading "/" and a trailing "/"
        size_t Literal = 0; // bytes before the first wildcard
        bool Negative = false;
        bool DirectoryOnly = false;
        bool BaseName = false; // no "/": matched against the last component at any depth
        bool EndsWith = false; // "*" and a literal: a comparison of the name's end
    };
    void AddLine(std::string_view ALine);
    bool Matches(const TRule &ARule, std::string_view APath, std::string_view ABaseName) const;
    std::string FBase;
    std::vector<TRule> FRules;
};

// The files of a folder that the rules read, as far as a listing of the folder showed them; by
// default all are looked for.
struct TIgnoreFolderFiles
{
    bool GitIgnore = true;
    bool Ignore = true;
    bool Git = true;

    static TIgnoreFolderFiles NoneSeen() { return {false, false, false}; }
    // Takes note of one name of the listing.
    void Note(std::string_view AName)
    {
        GitIgnore = GitIgnore || AName == ".gitignore";
        Ignore = Ignore || AName == ".ignore";
        Git = Git || AName == ".git";
    }
};

// Where the ignore files of a tree that is not on disk (a commit's) are read from.
class IIgnoreFileReader
{
public:
    virtual ~IIgnoreFileReader() = default;
    // The content of the regular file AName (".gitignore" or ".ignore") of AFolder, a path from the
    // root of the tree ("" or ending in "/"); empty when there is none.
    virtual std::string ReadIgnoreFile(std::string_view AFolder, std::string_view AName) = 0;
};

// The rules in force during one walk of a counted folder. The walk enters every folder it lists
// (the counted folder first, as "") and leaves it after everything below it, and asks about each
// entry before it counts a file or descends into a folder. Rules of deeper folders win over those
// of shallower ones, .ignore over .gitignore in one folder, info/exclude is lowest and the
// project's patterns highest. A folder below the counted one that holds ".git" starts a work tree
// of its own: the rules of the folders above it no longer apply inside it.
class TIgnoreRules
{
public:
    TIgnoreRules(const QString &AFolder, const TIgnoreOptions &AOptions);
    // The same rules for a tree held elsewhere, whose ignore files AReader gives (it must outlive
    // the rules). ACountedFolder: from the root of the tree, "" or ending in "/"; AWorkTreeExclude:
    // the text of the work tree's info/exclude. Such a tree holds no work trees of its own.
    TIgnoreRules(std::string_view ACountedFolder, const TIgnoreOptions &AOptions, std::string_view AWorkTreeExclude,
                 IIgnoreFileReader &AReader);
    ~TIgnoreRules();
    TIgnoreRules(const TIgnoreRules &) = delete;
    TIgnoreRules &operator=(const TIgnoreRules &) = delete;

    // Whether anything can be left out at all; when not, the walk needs none of the calls below.
    bool IsActive() const { return FActive; }
    // The counted folder lies in a folder that the rules of its parents exclude: nothing in it
    // counts, as git never looks into an excluded folder.
    bool IsFolderExcluded() const { return FFolderExcluded; }

    // ARelPath: the folder relative to the counted one, "" or ending in "/"; ADirFd: the folder,
    // open, to read its ignore files from; AFiles: those of them that are there, when known.
    void EnterFolder(int ADirFd, std::string_view ARelPath, const TIgnoreFolderFiles &AFiles = {});
    // The same for a tree held elsewhere: the ignore files are asked of its reader.
    void EnterFolder(std::string_view ARelPath, const TIgnoreFolderFiles &AFiles);
    void LeaveFolder();
    // ARelPath: an entry of the folder entered last, relative to the counted folder.
    bool IsExcluded(std::string_view ARelPath, bool AIsDirectory);

private:
    struct TLevel;
    void PushFolder(int ADirFd, std::string APath, const TIgnoreFolderFiles &AFiles = {});
    void PushLevel(std::string APath, std::string_view AGitIgnore, std::string_view AIgnore);
    void SetExcludes(const QStringList &AExcludes);
    bool IsExcludedFromRoot(const std::string &APath, bool AIsDirectory, bool AWithExcludes) const;
    void FindWorkTree(const QString &AFolder);
    // Takes in the ignore files of the folders from the root down to ACountedFolder (from the
    // root, "" or ending in "/"), and stops where their rules exclude the next folder on the way.
    void EnterCountedFolder(std::string_view ACountedFolder, IIgnoreFileReader &AReader);

    bool FActive = false;
    bool FUseIgnoreFiles = false;
    bool FFolderExcluded = false;
    std::string FPrefix; // the counted folder as a path from the root, "" or ending in "/"
    std::string FPath; // reused for the paths asked about
    std::unique_ptr<TIgnoreRuleList> FExcludes;
    std::unique_ptr<TIgnoreRuleList> FRootExclude; // the info/exclude of the work tree
    std::vector<TLevel> FLevels; // the folders entered, the root first
    IIgnoreFileReader *FReader = nullptr; // for a tree held elsewhere
};

// Whether the rules of AFolder exclude ARelPath below it, also by an excluded folder on its way:
// the answer of a walk that reached it. Reads the ignore files along the path.
bool IsPathExcluded(const QString &AFolder, const QString &ARelPath, bool AIsDirectory, const TIgnoreOptions &AOptions);
