#pragma once

#include "BaseCounterClasses.h"
#include "DateTimeUtils.h"
#include "ErrorUtils.h"
#include "MainDM.h"
#include "ProjectDSClasses.h"
#include "ProjectVersionDSClasses.h"
#include "SourceCompareDSClasses.h"
#include "SourceFileDSClasses.h"
#include "VersionIncrementalDSClasses.h"

#include <QSet>

#include <functional>
#include <memory>

// What RefreshProjectList, DeleteProjectByID, OpenProjectByID and RefreshProjectVersionList do
// with a database error. The desktop program carries on with what was done or read so far; the
// command line must not report a step that failed as done, so it has them raise the error.
enum class TDatabaseErrors { deCarryOn, deRaise };

// "This version exists": the name is taken by another live version of the project. Dialogs tell
// it apart from other errors, since it leaves them open for another name.
class EVersionExists : public EQMKError
{
public:
    EVersionExists() : EQMKError(QStringLiteral("This version exists")) {}
};

// "The project is open and cannot be deleted". Raised whatever TDatabaseErrors says: it is a
// refusal, not a database error.
class EProjectIsOpen : public EQMKError
{
public:
    explicit EProjectIsOpen(const QString &AName);
};

// The owner of the working state (the current project, its versions newest first, the files of
// the newest version, the counters) and the only code that runs SQL.
class TQMKManager
{
public:
    // Opens the store named by the settings (TMainDataModule::OpenStore) and reads the project a
    // start opens with its versions.
    explicit TQMKManager(TDatabaseErrors AErrors = TDatabaseErrors::deCarryOn);
    ~TQMKManager();
    TQMKManager(const TQMKManager &) = delete;
    TQMKManager &operator=(const TQMKManager &) = delete;

    TProject &Project() { return FProject; }
    const TProjectVersionList &ProjectVersionList() const { return FProjectVersionList; }
    // The files of the newest version, read from the database when first asked for.
    TSourceFileList &SourceFileList();
    TProjectVersion *LastVersion() const;
    bool ProjectIsModified() const { return FProjectIsModified; }
    void SetProjectIsModified(bool AValue) { FProjectIsModified = AValue; }
    TMainDataModule &DataModule() { return FDataModule; }

    // Counters
    TCounterRegistry &Counters() { return FCounters; }
    const TBaseCounterList &CounterList() const { return FCounters.CounterList(); }
    void AddCounter(IBaseCounter *ACounter) { FCounters.AddCounter(ACounter); }
    void UpdateExts() { FCounters.UpdateExts(); }
    const QStringList &GetExts() const { return FCounters.GetExts(); }
    void CountSourceFile(TSourceFile &ASourceFile) const { FCounters.CountSourceFile(ASourceFile); }
    static QString LanguageNameOf(int AIndex) { return ::LanguageNameOf(AIndex); }

    // Opens a web address, mail address or file; the desktop program sets the handler. False when
    // nothing opened it: no handler, or no program to open it.
    static std::function<bool(const QString &)> VisitLinkHandler;
    static bool VisitLink(const QString &ALink);

    // Projects. What the front ends do with a project goes through CreateProject, OpenProject,
    // SaveProject and DeleteProject, which keep its rules; the others are their steps.
    void NewProject(const QString &AName, const QString &APath, const QString &ANotes, bool AUseIgnoreFiles = true,
                    const QStringList &AExcludes = {});
    // Stores AProject (given an ID when it has none, its name as the name rules take it, raising
    // when they refuse it) as the current, opened project, in one transaction: a failure leaves no
    // project and the opened mark where it was.
    void CreateProject(TProject &AProject);
    // AProject becomes the current project, marked opened, and its versions are read.
    void OpenProject(const TProject &AProject);
    // Stores an edited project in one transaction, its name as CreateProject takes it; the
    // current project follows when it is the one edited.
    void SaveProject(TProject &AProject);
    // Deletes a project, in one transaction. Refused with EProjectIsOpen for the current project
    // and for the one marked opened as stored: another program may have opened it meanwhile.
    void DeleteProject(const TProject &AProject);
    void InsertOrUpdateProject(TProject &AProject);
    void ChangeProjectPath(const QString &APath);
    void RefreshProjectList(TProjectList &AProjectList);
    void DeleteProjectByID(const QString &AProjectID);
    void OpenProjectByID(const QString &AProjectID);

    // Whether another program has committed a change to the database since this manager last
    // looked; if so, the current project's row (found by its ID) and its versions are read again,
    // and the newest version's files when next asked for. The project stays the current one when
    // another is opened elsewhere (the opened mark is for the next start); one deleted elsewhere
    // gives way to the project a start would open, or to none. After a database error nothing has
    // changed; the error is raised and the next call looks again.
    // Reloading frees the records of the lists: no caller may hold one, and no transaction may be
    // open.
    bool ReloadIfChangedElsewhere();

    // Versions and file rows
    std::unique_ptr<TProjectVersion> NewVersion() const;
    void InsertSourceFile(const TSourceFile &ASourceFile);
    // Inside the transaction that stores AProjectVersion: gives it AName, or when AName is empty
    // the next default name after the project's last version as stored now, and AComment.
    // Raises "This version exists" when another live version of the project has the name: the
    // transaction holds the database for writing, so no other program can take the name between
    // this check and the commit.
    void NameNewVersion(TProjectVersion &AProjectVersion, const QString &AName, const QString &AComment);
    // Stores the version row and makes the version the newest; the list takes it over. A named
    // version also becomes the project's last version. Its count time is now, or the earlier one
    // it has (a count's is when it began); a stored version whose count time lies between that and
    // now stays older: the count time is then one millisecond after it.
    void InsertLastVersion(std::unique_ptr<TProjectVersion> AProjectVersion);
    // Stores a version imported from a repository, with its count time, commit and files, in the
    // import's transaction (begun when none is open), which holds the store until
    // CommitImportedVersions: named AOtherName when another live version of the project has its
    // name (refused with "This version exists" when that name is taken too). Null, with nothing
    // stored, when a live version of the project already holds the commit (another import may
    // have stored it meanwhile); otherwise the version as stored, which the version list holds
    // from now on (as the newest version when its count time is the latest). A file row the same
    // as the previous version's of the transaction but for its write time is copied by the store.
    // An error rolls the transaction back.
    const TProjectVersion *StoreImportedVersion(std::unique_ptr<TProjectVersion> AProjectVersion,
                                                std::unique_ptr<TSourceFileList> AFiles, const QString &AOtherName);
    // Commits the import's transaction; nothing when none is open. A commit that fails rolls back.
    void CommitImportedVersions();
    // Drops what the import's transaction stored, from the store and the version list.
    void RollbackImportedVersions();
    // Replaces, in one transaction, the files of the current project's live version imported from
    // ACounted's commit by AFiles, and its totals and file number by ACounted's; its name, comment
    // and times stay. False, with nothing changed, when no live version holds the commit.
    bool ReplaceImportedFiles(const TProjectVersion &ACounted, TSourceFileList &AFiles);
    // The commits the current project's live versions were imported from.
    QSet<QString> ImportedCommits();
    // One file row for each content, language and counting rules the current project imported
    // from a repository, as stored (the counts, fingerprint, size, content id and rules).
    void ReadImportedContent(const std::function<void(const TSourceFile &)> &AReceive);
    // The project's last version name with its trailing decimal number increased by one, however
    // many digits it has (leading zeros dropped), or with "1" appended when it ends in none.
    QString GetNextDefaultVersionName() const;
    // Whether another live version than AVersionID has the name, as the name rules take it.
    bool ExistProjectVersion(const QString &AName, const QString &AVersionID);
    // Raises "This version exists" when ExistProjectVersion finds one.
    void CheckVersionNameIsFree(const QString &AName, const QString &AVersionID);
    // Stores the name and comment; raises "This version exists" when another live version of the
    // project has the name by the time it is stored.
    void UpdateProjectVersion(const TProjectVersion &AProjectVersion);
    // Stores the name, refused as UpdateProjectVersion refuses a taken one.
    void UpdateProjectVersionName(const TProjectVersion &AProjectVersion);
    // Refused with "This is the last one version, it can't be deleted!" for the only version.
    void DeleteProjectVersionByID(const TProjectVersion &AProjectVersion);
    void RefreshSourceFileList(TSourceFileList &ASourceList, const QString &AVersionID);
    // A count's rows go in one transaction: a failed count leaves no trace, and a rollback also
    // forgets the versions that InsertLastVersion added since the transaction began.
    void BeginTransaction();
    void CommitTransaction();
    void RollbackTransaction();
    // Runs AChange in one transaction: committed when it returns, rolled back when it raises.
    template <typename TChange> void InTransaction(TChange &&AChange)
    {
        BeginTransaction();
        try {
            AChange();
            CommitTransaction();
        } catch (...) {
            RollbackTransaction();
            throw;
        }
    }
    // The current file list becomes a copy of AFiles.
    void ReplaceSourceFileList(const TSourceFileList &AFiles);

    // Reports
    void RefreshSourceCompareList(TSourceCompareList &ASourceCompareList, const QString &AVersionAID,
                                  const QString &AVersionBID);
    void RefreshProjectVersionList(TProjectVersionList &AProjectVersionList, TDateTime AFromDate, TDateTime AToDate,
                                   const QString &AVersion, const QString &AComments);
    void RefreshVersionIncrementalList(TVersionIncrementalList &AVersionIncrementalList, TDateTime ABeginDate,
                                       TDateTime AEndDate, const QString &AVersion, const QString &AComments) const;

private:
    struct TImportTransaction;
    std::unique_ptr<TImportTransaction> FImport;
    const TProjectVersion *StoreInImport(std::unique_ptr<TProjectVersion> AProjectVersion,
                                         std::unique_ptr<TSourceFileList> AFiles, const QString &AOtherName);
    void LoadCurrentProject();
    void InsertVersionRow(const TProjectVersion &AProjectVersion);
    void InsertProjectRow(const TProject &AProject);
    // The newest live version of the current project as stored now; empty when it has none.
    QString StoredNewestVersionID();
    // Its count time; 0 when it has none.
    TDateTime StoredNewestCountTime();
    // The last version as the project's row keeps it.
    void StoreProjectLastVersion(const QString &AProjectID, const QString &AName, int AFileNumber, TDateTime ATime);
    // The current project's last version, file number and count time from the newest version held.
    void FollowNewestVersion();
    // The versions a query over ProjectVersion returns, appended to AList; raises on a database error.
    void ReadVersions(TProjectVersionList &AList, const QString &ASQL, const QVariantList &AParams);
    void LoadCurrentVersions();
    void LoadFileRows(TSourceFileList &AList, const QString &AVersionID);

    const TDatabaseErrors FDatabaseErrors;
    // The database's data version when this manager last read the project and its versions.
    qint64 FDataVersion = 0;
    TMainDataModule FDataModule;
    TProject FProject;
    TProjectVersionList FProjectVersionList;
    TSourceFileList FSourceFileList;
    bool FSourceFileListLoaded = true;
    TCounterRegistry FCounters;
    bool FProjectIsModified = false;
    QStringList FUncommittedVersions;
    // The newest uncommitted version is named: it becomes the project's last version on commit.
    bool FUncommittedLastVersion = false;
};

// The one manager of the desktop program, which windows and threads reach; set at program start.
TQMKManager &QMKManager();
void SetQMKManager(TQMKManager *AManager);
// The one manager, or null while none is set.
TQMKManager *QMKManagerOrNull();

// Fills a file record from the current row of a query over SourceFile; DisplayName and
// LangName stay as they are.
void LoadSourceFileData(TSourceFile &AFile, const TQuery &AQuery);
