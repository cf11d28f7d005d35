#pragma once

#include "HistoryImportClasses.h"
#include "WorkerResultClasses.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <mutex>
#include <optional>

class ICountListener;
class TQMKManager;
class TSourceFileList;

// What a stored count tells besides its figures.
struct TCountSummary
{
    // Files unchanged since the newest version that were read again because they had been
    // counted by rules their language no longer has.
    int RulesRecounted = 0;
    // The languages that have files in the new version and had none in the version before it (a
    // language the program counts since then, or the project's first file of one), in the order
    // of the program's language table; none for a project's first version.
    QStringList NewLanguages;
    // The sentences that say so, for the completion dialog and the command line; empty when
    // there is nothing to say.
    QString Note() const;
};

// The languages of ACounted that ABefore has no file of, in the order of the language table.
QStringList NewLanguages(const TSourceFileList &ABefore, const TSourceFileList &ACounted);

// A count of the current project stored as its new, newest version, with the time it began as
// its count time. Files unchanged since the newest version (same name, size and write time, that
// time more than two seconds before that version's count time) and counted by the rules their
// counter has now are not read: their statistics are copied.
// Either everything is stored or, after an error, nothing.
//
// As a thread: connect to Completed before Start(); it comes on the thread that created the run,
// after the work has ended. Execute() runs the same work on the calling thread.
class TCountThread : public QThread
{
    Q_OBJECT

public:
    // AListener may be null; it is not owned.
    TCountThread(TQMKManager &AManager, ICountListener *AListener, QObject *AParent = nullptr);
    // Has the version stored named: AName, or when AName is empty the next default name,
    // settled in the transaction that stores it. Without this the version is stored unnamed
    // (the completion dialog names it).
    void SetVersionInfo(const QString &AName, const QString &AComment);
    // Makes the run an import of the project's Git history instead of a count (see THistoryImport);
    // its listener hears of the commits. The outcome is ImportResult(), once Completed has come.
    void SetHistoryImport(const THistoryImportOptions &AOptions);
    THistoryImportResult ImportResult();
    // After a stored count: what it tells besides its figures.
    TCountSummary Summary();
    // Starts the thread; when the system cannot start one, Completed still comes, with that error.
    void Start();
    // Raises an EQMKError naming what failed (a file that could not be read, a database error),
    // whatever the cause was.
    void Execute();

Q_SIGNALS:
    // Comes exactly once. AError is empty after a stored count, else the message of what failed.
    void Completed(const QString &AError);

protected:
    void run() override;

private:
    void Count();
    void Complete();

    TQMKManager &FManager;
    ICountListener *FCountListener;
    bool FNamed = false;
    QString FName;
    QString FComment;
    std::optional<THistoryImportOptions> FImport;
    // The outcome, handed from the run's thread to the creating one.
    TWorkerResult<void> FOutcome;
    // What the run gives besides, under a lock: the finished signal orders the two threads
    // already, the lock also shows the order to ThreadSanitizer.
    std::mutex FLock;
    THistoryImportResult FImportResult;
    TCountSummary FSummary;
};
