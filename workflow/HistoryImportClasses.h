#pragma once

#include "DateTimeUtils.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <vector>

class ICountListener;
class TQMKManager;

// Which commits of the project's repository an import takes.
struct THistoryImportOptions
{
    QString Revision = QStringLiteral("HEAD"); // with its first-parent ancestors
    bool TagsOnly = false; // the tagged commits reachable through any parent instead
    qint64 Since = 0; // seconds since 1970: commits made before are left out; 0 for none
    int MaxCount = 0; // only the newest this many; 0 for all
    // Commits imported before are counted again, by today's rules, instead of skipped; their
    // versions keep their names, comments and times.
    bool Recount = false;
    // Set from any thread to stop the import after the version being stored.
    const std::atomic<bool> *Stop = nullptr;
};

struct TImportedVersion
{
    QString Name;
    QString Commit;
    TDateTime CountTime = 0;
};

struct THistoryImportResult
{
    std::vector<TImportedVersion> Imported; // oldest first
    int Recounted = 0; // versions imported before whose files were counted again
    int Skipped = 0; // commits that changed nothing the project counts, or were imported before
    bool Stopped = false; // by THistoryImportOptions::Stop, before the last commit
    // The files of imported versions, relative to the project's folder, that have a
    // working-tree-encoding: a checkout writes them in it, the import counts them as committed.
    QStringList Unconverted;
};

// "Imported 3 versions (2 commits skipped: they changed no counted file or were imported before).",
// "(0 commits skipped)" without the reason, with " and counted 2 again" after the versions when
// some were recounted, after "The import was stopped. " for a stopped one, followed by the number
// and first names of the Unconverted files when there are any.
QString ImportSummary(const THistoryImportResult &AResult);

// The history of the current project's Git repository stored as versions of the project. A commit
// becomes a version when it changes the files the project counts (as a count of it checked out
// would take them, by the project's rules as they are in that commit) or when it carries a tag;
// one imported before is skipped, or counted again when asked. Versions are stored whole, several in a transaction of
// half a second at most, so that an import that stops or fails keeps what it stored and the next one goes on from
// there. Files are read as a checkout of the commit writes them (end-of-line conversion and ident as the attributes and
// the configuration choose). Content is known by its Git id and that conversion, its counter and the counter's rules:
// what was counted once so, in this import or an earlier one, is not read again. The commits are read and counted on a
// thread of their own while the versions before them are stored.
class THistoryImport
{
public:
    // AListener may be null: it hears of the commits as a count run of its files.
    THistoryImport(TQMKManager &AManager, const THistoryImportOptions &AOptions, ICountListener *AListener = nullptr);
    // Raises an EQMKError naming what failed: the folder not in a Git repository, a revision that
    // is not there, a database error.
    THistoryImportResult Execute();

private:
    TQMKManager &FManager;
    THistoryImportOptions FOptions;
    ICountListener *FListener;
};
