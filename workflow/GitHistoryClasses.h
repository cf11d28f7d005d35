#pragma once

#include "IgnoreRulesClasses.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <string>
#include <vector>

struct git_repository;
class TCheckoutFilter;

// A commit of a project's history, as the repository holds it.
struct TGitCommit
{
    QString ID; // 40 hexadecimal digits
    QString Subject; // the first line of the message
    qint64 Time = 0; // committer time, seconds since 1970
    // Milliseconds since 1970: the committer time, or one millisecond after the count time of its
    // first parent when that is not earlier, so that versions keep the order of their commits. It
    // depends on the commit and its ancestry alone, whatever else an import takes.
    qint64 CountTimeMs = 0;
    QStringList Tags; // the tags that name it, in byte order
    QString ParentID; // its first parent; empty for a first commit
};

// A file of a commit below the project's folder.
struct TGitFile
{
    QString Path; // relative to the project's folder, "/" between folders, as FileNameToText writes it
    QString BlobID; // the committed content's id: equal ids, equal bytes
    // What a checkout does to those bytes by the attributes and configuration: empty when it
    // writes them as committed, else "crlf" (every LF without a CR before it becomes CRLF),
    // "autocrlf" (the same unless the file holds a CR already) and "ident" ($Id$ expanded),
    // joined by "+".
    QString Conversion;
    // A working-tree-encoding applies, which libgit2 cannot apply: the file is read as committed.
    bool Encoded = false;
    QByteArray CheckoutPath; // from the work tree's root, the file whose attributes apply

    // The content as a checkout writes it: the blob's id, followed by "+" and the conversion if any.
    QString ContentID() const { return Conversion.isEmpty() ? BlobID : BlobID + u'+' + Conversion; }
    bool operator==(const TGitFile &A) const
    {
        return Path == A.Path && BlobID == A.BlobID && Conversion == A.Conversion;
    }
};

// The Git repository whose work tree holds a project's folder, read through libgit2.
class TGitHistory
{
public:
    // Raises "The folder "<folder>" is not in a Git repository" when no work tree holds AFolder,
    // and CheckFolderReadable's error when AFolder is gone or cannot be listed.
    explicit TGitHistory(const QString &AFolder);
    ~TGitHistory();
    TGitHistory(const TGitHistory &) = delete;
    TGitHistory &operator=(const TGitHistory &) = delete;

    // The project's folder relative to the root of the work tree: empty, or ending in "/".
    const QString &Prefix() const { return FPrefix; }

    // ARevision and its first-parent ancestors, oldest first. ASince > 0 leaves out commits made
    // before it (seconds since 1970); AMaxCount > 0 keeps the newest AMaxCount of the rest.
    std::vector<TGitCommit> FirstParentCommits(const QString &ARevision, qint64 ASince = 0, int AMaxCount = 0) const;
    // The commits that carry a tag and are reachable from ARevision through any parent (releases
    // of maintenance branches merged back included), ordered by count time; ASince and AMaxCount
    // as for FirstParentCommits.
    std::vector<TGitCommit> TaggedCommits(const QString &ARevision, qint64 ASince = 0, int AMaxCount = 0) const;
    // The files of commit ACommitID that a count of it checked out into the project's folder
    // would take, in the count's order: regular files below the folder with one of AExts, without
    // hidden entries and those that AIgnore's rules leave out, the ignore files being those of the
    // commit (and info/exclude that of the work tree). None when the folder is not in that commit.
    std::vector<TGitFile> SourceFiles(const QString &ACommitID, const QStringList &AExts,
                                      const TIgnoreOptions &AIgnore) const;
    // The bytes of a file's content.
    QByteArray Blob(const QString &ABlobID) const;
    // The bytes of a file of SourceFiles(ACommitID) as a checkout of that commit writes them.
    QByteArray Content(const TGitFile &AFile, const QString &ACommitID) const;
    // The commit the work tree has checked out; empty before the first commit.
    QString HeadCommitID() const;
    // The files below the project's folder whose work tree or index state differs from the
    // checked-out commit, relative to the folder (untracked files are not looked at).
    QSet<QString> ModifiedPaths() const;

private:
    class TCountTimes;
    std::map<QString, QStringList> ReadTags() const;
    std::string RevisionCommit(const QString &ARevision) const;
    // AParent, when given, receives the raw id of the first parent; it is left alone for a first commit.
    TGitCommit ReadCommit(const std::string &AId, const std::map<QString, QStringList> &ATags, TCountTimes &ATimes,
                          std::string *AParent = nullptr) const;

    git_repository *FRepository = nullptr;
    QString FPrefix;
    std::string FWorkTreeExclude; // the text of its info/exclude
    mutable std::unique_ptr<TCheckoutFilter> FFilter; // made when first needed
    TCheckoutFilter &Filter() const;
};
