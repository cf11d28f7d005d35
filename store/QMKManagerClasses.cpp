#include "QMKManagerClasses.h"

#include "ErrorUtils.h"
#include "GUIDUtils.h"
#include "ProjectRulesUtils.h"
#include "StoreLogUtils.h"
#include "TextUtils.h"

#include <cmath>
#include <utility>

// Empty until the program sets one; VisitLink then answers false.
std::function<bool(const QString &)> TQMKManager::VisitLinkHandler;

namespace {

// Not owned here: SetQMKManager must be given null or another manager before this one is
// destroyed, or the two getters hand out a dangling pointer.
TQMKManager *GManager = nullptr;

// The desktop program goes on after a database error; the log keeps what it was. AStore is the
// store's name, which never holds a password.
void CarriedOn(const char *AStep, const QString &AStore, const EQMKError &AError)
{
    qCWarning(LogStore).noquote() << AStep << "in" << AStore << "failed, carried on:" << AError.Message();
}

} // namespace

TQMKManager &QMKManager()
{
    // Checked in debug builds only; code that may run with no manager set asks QMKManagerOrNull
    // instead.
    Q_ASSERT(GManager);
    return *GManager;
}

void SetQMKManager(TQMKManager *AManager)
{
    GManager = AManager;
}

TQMKManager *QMKManagerOrNull()
{
    return GManager;
}

// Takes over what the row holds, the ratios included, which are not worked out again. The display
// name and the language name are not stored; LoadFileRows derives them.
void LoadSourceFileData(TSourceFile &AFile, const TQuery &AQuery)
{
    AFile.SetID(AQuery.AsString("ID"));
    AFile.SetVersionID(AQuery.AsString("VersionID"));
    AFile.SetFileName(AQuery.AsString("FileName"));
    AFile.SetLangIndex(AQuery.AsInteger("LangIndex"));
    AFile.SetNominalLines(AQuery.AsInteger("NominalLines"));
    AFile.SetSourceLines(AQuery.AsInteger("SourceLines"));
    AFile.SetSourceLinesRatio(AQuery.AsFloat("SourceLinesRatio"));
    AFile.SetCommentLines(AQuery.AsInteger("CommentLines"));
    AFile.SetCommentLinesRatio(AQuery.AsFloat("CommentLinesRatio"));
    AFile.SetToDoLines(AQuery.AsInteger("ToDoLines"));
    AFile.SetToDoLinesRatio(AQuery.AsFloat("ToDoLinesRatio"));
    AFile.SetBlankLines(AQuery.AsInteger("BlankLines"));
    AFile.SetBlankLinesRatio(AQuery.AsFloat("BlankLinesRatio"));
    AFile.SetMixedLines(AQuery.AsInteger("MixedLines"));
    AFile.SetMixedLinesRatio(AQuery.AsFloat("MixedLinesRatio"));
    AFile.SetFileMD5(AQuery.AsString("FileMD5"));
    AFile.SetFileSize(AQuery.AsInteger("FileSize"));
    AFile.SetFileLastWriteTime(AQuery.AsDateTime("FileLastWriteTime"));
    AFile.SetDisplayOrder(AQuery.AsInteger("DisplayOrder"));
    AFile.SetGitBlob(AQuery.AsString("GitBlob"));
    AFile.SetCountRules(AQuery.AsString("CountRules"));
}

namespace {

double Ratio(double AValue)
{
    // Rounds to the nearest hundredth: 0.1267 becomes 12.67, then 13, then 0.13.
    return std::round(AValue * 100) / 100; // stored with exactly two decimals
}

// Texts that are not there are stored as NULL, so that they can be told from empty ones.
QVariant NullIfEmpty(const QString &AText)
{
    // ImportedCommits and ReadImportedContent select with "Is Not Null"; an empty text stored as
    // such would pass there for a commit or a blob.
    return AText.isEmpty() ? QVariant() : QVariant(AText);
}

TDateTime Now()
{
    return DateTimeFromQDateTime(QDateTime::currentDateTime());
}

// Names and comments are compared without regard to ASCII case only, as SQLite's Lower() and
// PostgreSQL's under the "C" collation of the columns fold them; a parameter is folded here, since
// PostgreSQL would fold it under the database's own collation.
QString AsciiLower(QString AText)
{
    // Letters outside A to Z stay as they are: "ÄB" becomes "Äb". Adding 32 leads from an ASCII
    // capital to its small letter.
    for (QChar &C : AText)
        if (C >= u'A' && C <= u'Z')
            C = QChar(C.unicode() + 32);
    return AText;
}

// The form in which two version names are the same name.
QString NameKey(const QString &AName)
{
    return AsciiLower(TrimmedName(AName));
}

// A pattern for "Like ... Escape '\'" that matches texts containing AText, its "%" and "_" being
// wildcards as they always were. PostgreSQL takes "\" as an escape unless told otherwise; a
// doubled one stands for itself in both stores.
QString ContainsPattern(const QString &AText)
{
    // "A\b" becomes "%a\\b%", which finds "a\b" anywhere in the folded column. Without the
    // doubling, the backslash would escape the "b" and vanish from the pattern.
    return u'%' + AsciiLower(AText).replace(u'\\', QStringLiteral("\\\\")) + u'%';
}

// The project a start opens: the opened one, else the one counted last.
const QString CCurrentProjectSQL = QStringLiteral("Select * From Project Where IsDelete = 0 Order By IsOpened Desc, "
                                                  "LastCountTime Is Null, LastCountTime Desc Limit 1");

} // namespace

EProjectIsOpen::EProjectIsOpen(const QString &AName)
    : EQMKError(QStringLiteral("The project \"%1\" is open and cannot be deleted; open another one first").arg(AName))
{}

// The order matters: the store must be open before anything is read, and the versions are selected
// by the ID of the project loaded before them. The data version is taken ahead of the rows, so a
// change committed during loading is still noticed by ReloadIfChangedElsewhere.
TQMKManager::TQMKManager(TDatabaseErrors AErrors) : FDatabaseErrors(AErrors)
{
    FDataModule.OpenStore();
    FDataVersion = FDataModule.DataVersion();
    LoadCurrentProject();
    LoadCurrentVersions();
}

TQMKManager::~TQMKManager()
{
    FDataModule.DestroyInstance();
}

bool TQMKManager::VisitLink(const QString &ALink)
{
    return VisitLinkHandler && VisitLinkHandler(ALink);
}

// Reads the newest version's files at the first call and hands out the same list afterwards. After
// a failed read the loaded flag stays false, so the next call tries again; a project without
// versions gets an empty list that counts as loaded.
TSourceFileList &TQMKManager::SourceFileList()
{
    if (!FSourceFileListLoaded) {
        // Rows of a load that failed half-way must not pass for the newest version's files.
        if (const TProjectVersion *Last = LastVersion()) {
            try {
                LoadFileRows(FSourceFileList, Last->ID());
            } catch (...) {
                FSourceFileList.Clear();
                throw;
            }
        }
        FSourceFileListLoaded = true;
    }
    return FSourceFileList;
}

TProjectVersion *TQMKManager::LastVersion() const
{
    // Relies on the list being newest first, which the "Order By CountTime Desc" of the queries
    // and the insert positions keep. Null when there is no version.
    return FProjectVersionList.Count() ? FProjectVersionList.Items(0) : nullptr;
}

void TQMKManager::LoadCurrentProject()
{
    // The query sorts on "LastCountTime Is Null" before the time itself, so that projects never
    // counted come last in both stores; with "Desc" alone PostgreSQL would put the NULLs first.
    // When no row is found, FProject stays as it is.
    auto Query = FDataModule.OpenQuery(CCurrentProjectSQL);
    if (Query->Next())
        FProject.LoadData(*Query);
}

void TQMKManager::LoadCurrentVersions()
{
    // Zero dates and empty texts set no filter, so this reads all versions of FProject, which must
    // be the right project by now. Unless errors are to be raised, a failed read is logged and
    // leaves the rows read so far.
    RefreshProjectVersionList(FProjectVersionList, 0, 0, QString(), QString());
    FSourceFileList.Clear();
    FSourceFileListLoaded = false; // read when first needed
}

void TQMKManager::NewProject(const QString &AName, const QString &APath, const QString &ANotes, bool AUseIgnoreFiles,
                             const QStringList &AExcludes)
{
    TProject Project;
    Project.SetName(AName);
    Project.SetPath(APath);
    Project.SetNotes(ANotes);
    Project.SetUseIgnoreFiles(AUseIgnoreFiles);
    Project.SetExcludes(AExcludes);
    CreateProject(Project);
}

// Stores AProject as the one opened project and makes it the current one. The trimmed name and a
// new ID are written back into AProject, so the caller holds what was stored.
void TQMKManager::CreateProject(TProject &AProject)
{
    AProject.SetName(CheckedProjectName(AProject.Name()));
    if (AProject.ID().isEmpty())
        AProject.SetID(CreateGUIDString());
    // Set before the insert, since InsertProjectRow stores the flag from the object.
    AProject.SetIsOpened(1);
    // One transaction for both statements: a failure of the insert must not leave the store with
    // no project opened. The members change after it, so an error keeps the current project.
    InTransaction([&] {
        FDataModule.ExecQuery(QStringLiteral("Update Project Set IsOpened = 0 Where IsDelete = 0"));
        InsertProjectRow(AProject);
    });
    // The new project has no versions; nothing of a project open before may stay.
    FProject.Clone(AProject);
    FProjectVersionList.Clear();
    FSourceFileList.Clear();
    // There are no rows to read for a project without versions, so the empty list is already
    // complete.
    FSourceFileListLoaded = true;
}

void TQMKManager::OpenProject(const TProject &AProject)
{
    // Must come before OpenProjectByID, which reads the versions of whatever project FProject
    // holds.
    FProject.Clone(AProject);
    FProject.SetIsOpened(1);
    OpenProjectByID(AProject.ID());
}

void TQMKManager::SaveProject(TProject &AProject)
{
    AProject.SetName(CheckedProjectName(AProject.Name()));
    InTransaction([&] { InsertOrUpdateProject(AProject); });
    // Saving some other project from a list leaves the current one alone. A project without an ID
    // has been given one by now.
    if (AProject.ID() == FProject.ID())
        FProject.Clone(AProject);
}

// Refuses the open project twice: by the ID held here, and by the stored flag, since another
// program may have opened it. The second check runs in the transaction that marks the row, so the
// flag cannot change between the two.
void TQMKManager::DeleteProject(const TProject &AProject)
{
    if (AProject.ID() == FProject.ID())
        throw EProjectIsOpen(AProject.Name());
    try {
        InTransaction([&] {
            auto Query = FDataModule.OpenQuery(QStringLiteral("Select IsOpened From Project Where ID = ?"),
                                               {AProject.ID()});
            const bool Opened = Query->Next() && Query->AsInteger("IsOpened") == 1;
            // Finishes the read before the next statement is run.
            Query.reset();
            if (Opened)
                throw EProjectIsOpen(AProject.Name());
            FDataModule.ExecQuery(QStringLiteral("Update Project Set IsDelete = 1 Where ID = ?"), {AProject.ID()});
        });
    } catch (const EProjectIsOpen &) {
        // This refusal reaches the caller in either error mode. The handler has to stand before
        // the one for EQMKError, its base class, which would otherwise log it and carry on.
        throw;
    } catch (const EQMKError &E) {
        if (FDatabaseErrors == TDatabaseErrors::deRaise)
            throw;
        CarriedOn("Deleting a project", FDataModule.StoreName(), E);
    }
}

// Needs a transaction around it, as SaveProject gives it, so that no other program can insert the
// row between the look and the write.
void TQMKManager::InsertOrUpdateProject(TProject &AProject)
{
    if (AProject.ID().isEmpty())
        AProject.SetID(CreateGUIDString());
    // Deleted rows are found too: their IDs are still in the table, so they are updated rather
    // than inserted again, and "IsDelete = 0" brings them back. The update leaves out the opened
    // flag and the last version's fields, so an outdated copy cannot overwrite them.
    auto Query = FDataModule.OpenQuery(QStringLiteral("Select ID From Project Where ID = ?"), {AProject.ID()});
    const bool Exists = Query->Next();
    Query.reset();
    if (Exists)
        FDataModule.ExecQuery(QStringLiteral("Update Project Set Name = ?, Path = ?, Notes = ?, UseIgnoreFiles = ?, "
                                             "Excludes = ?, IsDelete = 0 Where ID = ?"),
                              {AProject.Name(), AProject.Path(), AProject.Notes(), AProject.UseIgnoreFiles(),
                               AProject.ExcludesText(), AProject.ID()});
    else
        InsertProjectRow(AProject);
}

void TQMKManager::InsertProjectRow(const TProject &AProject)
{
    // IsDelete is a literal 0 among the marks, so eight columns take seven values. The last
    // version's fields are not set here; StoreProjectLastVersion writes them with the first named
    // version.
    FDataModule.ExecQuery(QStringLiteral("Insert Into Project(ID, Name, Path, Notes, IsOpened, IsDelete, "
                                         "UseIgnoreFiles, Excludes) Values(?, ?, ?, ?, ?, 0, ?, ?)"),
                          {AProject.ID(), AProject.Name(), AProject.Path(), AProject.Notes(), AProject.IsOpened(),
                           AProject.UseIgnoreFiles(), AProject.ExcludesText()});
}

void TQMKManager::ChangeProjectPath(const QString &APath)
{
    // The store comes first, so an error leaves FProject with the path that is stored. Versions
    // stored earlier keep their own path, which LoadFileRows uses for their display names.
    FDataModule.ExecQuery(QStringLiteral("Update Project Set Path = ? Where ID = ?"), {APath, FProject.ID()});
    FProject.SetPath(APath);
}

void TQMKManager::RefreshProjectList(TProjectList &AProjectList)
{
    AProjectList.Clear();
    try {
        auto Query = FDataModule.OpenQuery(QStringLiteral("Select * From Project Where IsDelete = 0 Order By Name"));
        while (Query->Next()) {
            auto Project = std::make_unique<TProject>();
            Project->LoadData(*Query);
            AProjectList.Add(std::move(Project));
        }
    } catch (const EQMKError &E) {
        if (FDatabaseErrors == TDatabaseErrors::deRaise)
            throw;
        // else the rows read so far stay
        CarriedOn("Reading the projects", FDataModule.StoreName(), E);
    }
}

void TQMKManager::DeleteProjectByID(const QString &AProjectID)
{
    try {
        // A single statement needs no transaction around it. The row is only marked, so its
        // versions and files stay in the store.
        FDataModule.ExecQuery(QStringLiteral("Update Project Set IsDelete = 1 Where ID = ?"), {AProjectID});
    } catch (const EQMKError &E) {
        if (FDatabaseErrors == TDatabaseErrors::deRaise)
            throw;
        CarriedOn("Deleting a project", FDataModule.StoreName(), E);
    }
}

void TQMKManager::OpenProjectByID(const QString &AProjectID)
{
    try {
        // Clearing all flags and setting one belong together: between them no project is opened,
        // and no other program should read that state.
        InTransaction([&] {
            FDataModule.ExecQuery(QStringLiteral("Update Project Set IsOpened = 0"));
            FDataModule.ExecQuery(QStringLiteral("Update Project Set IsOpened = 1 Where ID = ?"), {AProjectID});
        });
        // Reads for FProject and not for AProjectID, so the caller has to set FProject first, as
        // OpenProject does.
        LoadCurrentVersions();
    } catch (const EQMKError &E) {
        if (FDatabaseErrors == TDatabaseErrors::deRaise)
            throw;
        CarriedOn("Opening a project", FDataModule.StoreName(), E);
    }
}

// Returns true when the store has changed and the members were read anew. The current project is
// kept if it still exists; if it was deleted elsewhere, the one that a start would open takes its
// place.
bool TQMKManager::ReloadIfChangedElsewhere()
{
    // Read before the rows: a change committed while they are read is looked at again next time.
    const qint64 DataVersion = FDataModule.DataVersion();
    // If 7 is held and 8 is read here, a commit that raises it to 9 during the reads below leaves
    // 8 in FDataVersion, and the next call reads again.
    if (DataVersion == FDataVersion)
        return false;
    // Read into copies first, so that an error leaves the state as it was.
    TProject Project;
    auto Query = FDataModule.OpenQuery(QStringLiteral("Select * From Project Where IsDelete = 0 And ID = ?"),
                                       {FProject.ID()});
    bool Found = Query->Next();
    if (!Found) {
        Query.reset();
        Query = FDataModule.OpenQuery(CCurrentProjectSQL);
        Found = Query->Next();
    }
    // With no project left, Project keeps its empty ID and becomes the current one like that.
    if (Found)
        Project.LoadData(*Query);
    Query.reset();
    TProjectVersionList Versions;
    // RefreshProjectVersionList would not do here: it selects by the old FProject and may swallow
    // an error, after which half a list would replace the whole one.
    ReadVersions(Versions,
                 QStringLiteral("Select * From ProjectVersion Where IsDelete = 0 And ProjectID = ? "
                                "Order By CountTime Desc"),
                 {Project.ID()});
    // Compared before FProject is overwritten two steps below.
    if (Project.ID() != FProject.ID())
        FProjectIsModified = false; // found for another project
    FProject.Clone(Project);
    FProjectVersionList.Clone(Versions);
    FSourceFileList.Clear();
    FSourceFileListLoaded = false;
    // Taken over last: a read that raised before this point leaves the old value, so the next call
    // tries again.
    FDataVersion = DataVersion;
    return true;
}

// The project's name and path are copied, so a later change of the project does not alter the
// version. The name is left to NameNewVersion and the count time to the caller or
// InsertLastVersion.
std::unique_ptr<TProjectVersion> TQMKManager::NewVersion() const
{
    auto Version = std::make_unique<TProjectVersion>();
    Version->SetID(CreateGUIDString());
    Version->SetProjectID(FProject.ID());
    Version->SetProject(FProject.Name());
    Version->SetPath(FProject.Path());
    return Version;
}

// Has to run in a transaction, as AppendRow asks. On a server the rows are sent ahead and their
// answers read later, so a failing row may raise only at a later row, at the next statement or at
// the commit.
void TQMKManager::InsertSourceFile(const TSourceFile &F)
{
    // Values go to columns by position: 22 columns, 21 marks and the literal 0 for IsDelete. A new
    // column needs its place in the column list, the marks and the values alike.
    FDataModule.AppendRow(
        QStringLiteral("Insert Into SourceFile(ID, VersionID, FileName, LangIndex, NominalLines, SourceLines, "
                       "SourceLinesRatio, CommentLines, CommentLinesRatio, ToDoLines, ToDoLinesRatio, BlankLines, "
                       "BlankLinesRatio, MixedLines, MixedLinesRatio, FileMD5, FileSize, FileLastWriteTime, "
                       "DisplayOrder, IsDelete, GitBlob, CountRules) "
                       "Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)"),
        {F.ID(),
         F.VersionID(),
         F.FileName(),
         F.LangIndex(),
         F.NominalLines(),
         F.SourceLines(),
         Ratio(F.SourceLinesRatio()),
         F.CommentLines(),
         Ratio(F.CommentLinesRatio()),
         F.ToDoLines(),
         Ratio(F.ToDoLinesRatio()),
         F.BlankLines(),
         Ratio(F.BlankLinesRatio()),
         F.MixedLines(),
         Ratio(F.MixedLinesRatio()),
         F.FileMD5(),
         F.FileSize(),
         DateTimeToSQL(F.FileLastWriteTime()),
         F.DisplayOrder(),
         NullIfEmpty(F.GitBlob()),
         F.CountRules()});
}

// Call it in the transaction that also stores V, since a name found free stays free only until
// that transaction ends. An empty AName asks for the proposed name.
void TQMKManager::NameNewVersion(TProjectVersion &V, const QString &AName, const QString &AComment)
{
    QString Name = AName;
    if (Name.isEmpty()) {
        // Another program may have stored versions since this one read the project.
        auto Query = FDataModule.OpenQuery(QStringLiteral("Select LastVersion From Project Where ID = ?"),
                                           {FProject.ID()});
        // The proposal counts on from LastVersion: if "1.4" is held here but another program has
        // stored "1.5", the fresh value gives "1.6" rather than a name already taken.
        if (Query->Next())
            FProject.SetLastVersion(Query->AsString("LastVersion"));
        Name = GetNextDefaultVersionName();
    }
    CheckVersionNameIsFree(Name, V.ID());
    V.SetName(Name);
    V.SetComment(AComment);
}

void TQMKManager::CheckVersionNameIsFree(const QString &AName, const QString &AVersionID)
{
    if (ExistProjectVersion(AName, AVersionID))
        throw EVersionExists();
}

void TQMKManager::StoreProjectLastVersion(const QString &AProjectID, const QString &AName, int AFileNumber,
                                          TDateTime ATime)
{
    // The next start chooses among projects by this count time when none is opened, and
    // NameNewVersion reads this name back for its proposal.
    FDataModule.ExecQuery(
        QStringLiteral("Update Project Set LastVersion = ?, LastFileNumber = ?, LastCountTime = ? Where ID = ?"),
        {AName, AFileNumber, DateTimeToSQL(ATime), AProjectID});
}

// The counterpart of StoreProjectLastVersion for the project in memory; it writes nothing. With no
// versions held, the fields keep their values.
void TQMKManager::FollowNewestVersion()
{
    if (const TProjectVersion *Last = LastVersion()) {
        FProject.SetLastVersion(Last->Name());
        FProject.SetLastFileNumber(Last->FileNumber());
        FProject.SetLastCountTime(Last->CountTime());
    }
}

// Appends to AList without clearing it, and rows read before an error stay in it, so callers
// decide what a half-read list means. The order is that of ASQL.
void TQMKManager::ReadVersions(TProjectVersionList &AList, const QString &ASQL, const QVariantList &AParams)
{
    auto Query = FDataModule.OpenQuery(ASQL, AParams);
    while (Query->Next()) {
        auto V = std::make_unique<TProjectVersion>();
        V->LoadData(*Query);
        AList.Add(std::move(V));
    }
}

QString TQMKManager::StoredNewestVersionID()
{
    // Asks the store and not the held list, which may lack versions stored by other programs. The
    // result is empty when the project has none.
    auto Query = FDataModule.OpenQuery(QStringLiteral("Select ID From ProjectVersion Where IsDelete = 0 And "
                                                      "ProjectID = ? Order By CountTime Desc Limit 1"),
                                       {FProject.ID()});
    return Query->Next() ? Query->AsString("ID") : QString();
}

TDateTime TQMKManager::StoredNewestCountTime()
{
    auto Query = FDataModule.OpenQuery(QStringLiteral("Select CountTime From ProjectVersion Where IsDelete = 0 And "
                                                      "ProjectID = ? Order By CountTime Desc Limit 1"),
                                       {FProject.ID()});
    // Zero stands for no version; InsertLastVersion then finds nothing to stay behind.
    return Query->Next() ? Query->AsDateTime("CountTime") : 0;
}

// Writes the version alone; the project row is up to the callers, since not every inserted version
// is the newest. An empty commit becomes NULL, which marks the version as counted rather than
// imported.
void TQMKManager::InsertVersionRow(const TProjectVersion &V)
{
    FDataModule.ExecQuery(
        QStringLiteral("Insert Into ProjectVersion(ID, ProjectID, Project, Name, Path, NominalLines, SourceLines, "
                       "CommentLines, ToDoLines, BlankLines, MixedLines, Comment, CountTime, FileNumber, IsDelete, "
                       "GitCommit, CommitTime) Values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)"),
        {V.ID(), V.ProjectID(), V.Project(), V.Name(), V.Path(), V.NominalLines(), V.SourceLines(), V.CommentLines(),
         V.ToDoLines(), V.BlankLines(), V.MixedLines(), V.Comment(), CountTimeToSQL(V.CountTime()), V.FileNumber(),
         NullIfEmpty(V.GitCommit()), DateTimeToSQL(V.CommitTime())});
}

// Stores V as the newest version, its count time moved if need be. It belongs between
// BeginTransaction and CommitTransaction: the list gets V at once, while FProject follows at the
// commit.
void TQMKManager::InsertLastVersion(std::unique_ptr<TProjectVersion> V)
{
    const TDateTime Time = Now();
    // A count time that is not set or lies in the future becomes the present one.
    if (V->CountTime() <= 0 || V->CountTime() > Time)
        V->SetCountTime(Time);
    // Versions keep the order they are stored in: one stored in the same millisecond, or begun
    // later by another program and stored meanwhile, stays older.
    const qint64 Newest = DateTimeToMSecs(StoredNewestCountTime());
    // With the newest at 1000 ms, V at 900 and now at 1200, V is moved to 1001. A stored time
    // later than now is not followed, or one clock running ahead would drag later versions along.
    // TDateTime counts days, hence the division by 86400000 milliseconds.
    if (Newest >= DateTimeToMSecs(V->CountTime()) && Newest <= DateTimeToMSecs(Time))
        V->SetCountTime(double(Newest + 1) / 86400000.0);
    InsertVersionRow(*V);
    // A version without a name is stored and listed, but the project's last version stays as it
    // was.
    FUncommittedLastVersion = !V->Name().isEmpty();
    if (FUncommittedLastVersion)
        StoreProjectLastVersion(V->ProjectID(), V->Name(), V->FileNumber(), V->CountTime());
    // Noted before the move, which leaves V null. RollbackTransaction finds the version in the
    // list by this ID.
    FUncommittedVersions.append(V->ID());
    FProjectVersionList.Insert(0, std::move(V));
}

// What an import's transaction has stored so far.
struct TQMKManager::TImportTransaction
{
    // The versions stored, which the list holds from the start, and the project's last version
    // before: what a rollback undoes.
    QStringList StoredIDs;
    TProject ProjectBefore;
    // The names and the newest count time of the project's live versions: read once for all, as a
    // look at every version for each one stored would make an import take the square of its length.
    QSet<QString> Names;
    QString NewestTime;
    TProjectVersion *Newest = nullptr;
    // The files of the version stored last, which the next one's rows are copied from.
    std::unique_ptr<TSourceFileList> Previous;
    QString PreviousID;
};

namespace {

// Whether the file rows would be stored the same, but for their identifiers, versions and times.
bool SameRow(const TSourceFile &A, const TSourceFile &B)
{
    return A.DisplayOrder() == B.DisplayOrder() && A.FileName() == B.FileName() && A.LangIndex() == B.LangIndex()
        && A.NominalLines() == B.NominalLines() && A.SourceLines() == B.SourceLines()
        && A.CommentLines() == B.CommentLines() && A.ToDoLines() == B.ToDoLines() && A.BlankLines() == B.BlankLines()
        && A.MixedLines() == B.MixedLines() && Ratio(A.SourceLinesRatio()) == Ratio(B.SourceLinesRatio())
        && Ratio(A.CommentLinesRatio()) == Ratio(B.CommentLinesRatio())
        && Ratio(A.ToDoLinesRatio()) == Ratio(B.ToDoLinesRatio())
        && Ratio(A.BlankLinesRatio()) == Ratio(B.BlankLinesRatio())
        && Ratio(A.MixedLinesRatio()) == Ratio(B.MixedLinesRatio()) && A.FileMD5() == B.FileMD5()
        && A.FileSize() == B.FileSize() && A.GitBlob() == B.GitBlob() && A.CountRules() == B.CountRules();
}

} // namespace

const TProjectVersion *TQMKManager::StoreImportedVersion(std::unique_ptr<TProjectVersion> V,
                                                         std::unique_ptr<TSourceFileList> AFiles,
                                                         const QString &AOtherName)
{
    if (!FImport) {
        auto T = std::make_unique<TImportTransaction>();
        BeginTransaction();
        try {
            auto Query = FDataModule.OpenQuery(
                QStringLiteral("Select Name, CountTime From ProjectVersion Where IsDelete = 0 And ProjectID = ?"),
                {FProject.ID()});
            while (Query->Next()) {
                T->Names.insert(NameKey(Query->AsString("Name")));
                T->NewestTime = std::max(T->NewestTime, Query->AsString("CountTime"));
            }
        } catch (...) {
            RollbackTransaction();
            throw;
        }
        T->ProjectBefore.Clone(FProject);
        FImport = std::move(T);
    }
    try {
        return StoreInImport(std::move(V), std::move(AFiles), AOtherName);
    } catch (...) {
        RollbackImportedVersions(); // a version stored in part
        throw;
    }
}

const TProjectVersion *TQMKManager::StoreInImport(std::unique_ptr<TProjectVersion> V,
                                                  std::unique_ptr<TSourceFileList> AFiles, const QString &AOtherName)
{
    TImportTransaction &T = *FImport;
    // Checked where no other program can store the commit before this one commits.
    if (FDataModule
            .OpenQuery(QStringLiteral("Select ID From ProjectVersion Where IsDelete = 0 And ProjectID = ? And "
                                      "GitCommit = ? Limit 1"),
                       {V->ProjectID(), V->GitCommit()})
            ->Next())
        return nullptr;
    if (T.Names.contains(NameKey(V->Name()))) {
        V->SetName(AOtherName);
        if (T.Names.contains(NameKey(V->Name())))
            throw EVersionExists();
    }
    T.Names.insert(NameKey(V->Name()));
    InsertVersionRow(*V);
    // Rows the same as the previous version's go run by run, copied by the store.
    const QString Copy =
        QStringLiteral(
            "Insert Into SourceFile(ID, VersionID, FileName, LangIndex, NominalLines, SourceLines, SourceLinesRatio, "
            "CommentLines, CommentLinesRatio, ToDoLines, ToDoLinesRatio, BlankLines, BlankLinesRatio, MixedLines, "
            "MixedLinesRatio, FileMD5, FileSize, FileLastWriteTime, DisplayOrder, IsDelete, GitBlob, CountRules) "
            "Select %1, ?, FileName, LangIndex, NominalLines, SourceLines, SourceLinesRatio, CommentLines, "
            "CommentLinesRatio, ToDoLines, ToDoLinesRatio, BlankLines, BlankLinesRatio, MixedLines, MixedLinesRatio, "
            "FileMD5, FileSize, ?, DisplayOrder, 0, GitBlob, CountRules From SourceFile "
            "Where VersionID = ? And DisplayOrder Between ? And ?")
            .arg(FDataModule.NewIDExpression());
    const TSourceFileList &Files = *AFiles;
    const auto Copied = [&](int I) {
        return T.Previous && I < T.Previous->Count() && SameRow(*Files.Items(I), *T.Previous->Items(I));
    };
    for (int I = 0; I < Files.Count();) {
        if (!Copied(I)) {
            InsertSourceFile(*Files.Items(I++));
            continue;
        }
        const TDateTime Time = Files.Items(I)->FileLastWriteTime();
        int End = I + 1;
        while (End < Files.Count() && Copied(End) && Files.Items(End)->FileLastWriteTime() == Time)
            ++End;
        FDataModule.AppendRow(Copy,
                              {V->ID(), DateTimeToSQL(Time), T.PreviousID, Files.Items(I)->DisplayOrder(),
                               Files.Items(End - 1)->DisplayOrder()});
        I = End;
    }
    if (const QString Time = CountTimeToSQL(V->CountTime()); Time > T.NewestTime) {
        T.NewestTime = Time;
        T.Newest = V.get();
    }
    T.Previous = std::move(AFiles);
    T.PreviousID = V->ID();
    T.StoredIDs.append(V->ID());
    // The list stays newest first.
    int At = 0;
    while (At < FProjectVersionList.Count() && FProjectVersionList.Items(At)->CountTime() >= V->CountTime())
        ++At;
    TProjectVersion *Stored = V.get();
    FProjectVersionList.Insert(At, std::move(V));
    if (T.Newest == Stored && At == 0) {
        FollowNewestVersion();
        // Its rows as stored (those copied have identifiers of the store's making), when first needed.
        FSourceFileList.Clear();
        FSourceFileListLoaded = false;
    }
    return Stored;
}

void TQMKManager::CommitImportedVersions()
{
    if (!FImport)
        return;
    try {
        if (const TProjectVersion *Newest = FImport->Newest)
            StoreProjectLastVersion(Newest->ProjectID(), Newest->Name(), Newest->FileNumber(), Newest->CountTime());
        CommitTransaction();
    } catch (...) {
        RollbackImportedVersions();
        throw;
    }
    FImport.reset();
}

void TQMKManager::RollbackImportedVersions()
{
    if (!FImport)
        return;
    const std::unique_ptr<TImportTransaction> T = std::move(FImport);
    RollbackTransaction();
    for (const QString &ID : T->StoredIDs)
        FProjectVersionList.DeleteByID(ID);
    FProject.Clone(T->ProjectBefore);
    FSourceFileList.Clear();
    FSourceFileListLoaded = false;
}

// Gives the stored version of ACounted's commit new file rows and totals, and returns false when
// there is no such version. Its ID, name, comment and count time stay as they are.
bool TQMKManager::ReplaceImportedFiles(const TProjectVersion &ACounted, TSourceFileList &AFiles)
{
    QString ID;
    InTransaction([&] {
        auto Query = FDataModule.OpenQuery(QStringLiteral("Select ID From ProjectVersion Where IsDelete = 0 And "
                                                          "ProjectID = ? And GitCommit = ? Limit 1"),
                                           {FProject.ID(), ACounted.GitCommit()});
        if (!Query->Next())
            return;
        ID = Query->AsString("ID");
        // The old rows are removed for good rather than marked, and go in the same transaction
        // that adds the new ones, so other programs see one set or the other.
        FDataModule.ExecQuery(QStringLiteral("Delete From SourceFile Where VersionID = ?"), {ID});
        for (const auto &F : AFiles) {
            // The files were counted under another version's ID and have to point to the stored
            // one.
            F->SetVersionID(ID);
            InsertSourceFile(*F);
        }
        FDataModule.ExecQuery(
            QStringLiteral("Update ProjectVersion Set NominalLines = ?, SourceLines = ?, CommentLines = ?, "
                           "ToDoLines = ?, BlankLines = ?, MixedLines = ?, FileNumber = ? Where ID = ?"),
            {ACounted.NominalLines(), ACounted.SourceLines(), ACounted.CommentLines(), ACounted.ToDoLines(),
             ACounted.BlankLines(), ACounted.MixedLines(), ACounted.FileNumber(), ID});
    });
    if (ID.isEmpty())
        return false;
    // The held copy follows after the transaction. It may be missing when another program stored
    // the version since the list was read.
    if (TProjectVersion *Held = FProjectVersionList.FindItemByID(ID)) {
        Held->SetNominalLines(ACounted.NominalLines());
        Held->SetSourceLines(ACounted.SourceLines());
        Held->SetCommentLines(ACounted.CommentLines());
        Held->SetToDoLines(ACounted.ToDoLines());
        Held->SetBlankLines(ACounted.BlankLines());
        Held->SetMixedLines(ACounted.MixedLines());
        Held->SetFileNumber(ACounted.FileNumber());
        // Comparing pointers is enough, as both come from the same list.
        if (Held == LastVersion()) {
            FollowNewestVersion();
            ReplaceSourceFileList(AFiles);
        }
    }
    return true;
}

// Deleted versions are left out, as in the check of InsertImportedVersion, so their commits can be
// imported again.
QSet<QString> TQMKManager::ImportedCommits()
{
    QSet<QString> Result;
    auto Query = FDataModule.OpenQuery(QStringLiteral("Select GitCommit From ProjectVersion Where IsDelete = 0 And "
                                                      "ProjectID = ? And GitCommit Is Not Null"),
                                       {FProject.ID()});
    while (Query->Next())
        Result.insert(Query->AsString("GitCommit"));
    return Result;
}

// Calls AReceive with each distinct counted content of the project's imports. Versions marked
// deleted take part as well, since the counts depend on the content and not on the version.
void TQMKManager::ReadImportedContent(const std::function<void(const TSourceFile &)> &AReceive)
{
    // One row for each content, language and rules: the counts of equal content are equal. SQLite
    // takes any row of a group for the columns outside "Group By"; PostgreSQL asks for "Distinct On".
    const QString Imported = QStringLiteral(
        "From SourceFile Where GitBlob Is Not Null And VersionID In "
        "(Select ID From ProjectVersion Where ProjectID = ? And GitCommit Is Not Null) ");
    auto Query = FDataModule.OpenQuery(
        FDataModule.IsServer()
            ? QStringLiteral("Select Distinct On (GitBlob, LangIndex, CountRules) * ") + Imported
            : QStringLiteral("Select * ") + Imported + QStringLiteral("Group By GitBlob, LangIndex, CountRules"),
        {FProject.ID()});
    // One object serves all rows: AReceive must copy what it wants to keep, as the next row
    // overwrites it.
    TSourceFile F;
    while (Query->Next()) {
        LoadSourceFileData(F, *Query);
        AReceive(F);
    }
}

// Opens the span in which InsertLastVersion notes what a rollback has to undo. The notes are
// cleared once the store has begun, so none from an earlier span are left.
void TQMKManager::BeginTransaction()
{
    FDataModule.BeginTransaction();
    FUncommittedVersions.clear();
    FUncommittedLastVersion = false;
}

void TQMKManager::CommitTransaction()
{
    // Comes first: if it raises, the notes are still there for RollbackTransaction.
    FDataModule.Commit();
    FUncommittedVersions.clear();
    // FProject takes the new last version only now that it is stored, and the flag is reset in the
    // same step.
    if (std::exchange(FUncommittedLastVersion, false))
        FollowNewestVersion();
}

void TQMKManager::RollbackTransaction()
{
    FDataModule.Rollback();
    // Removing the listed versions is enough for them, because FProject has not followed them yet.
    for (const QString &ID : std::as_const(FUncommittedVersions))
        FProjectVersionList.DeleteByID(ID);
    FUncommittedVersions.clear();
    FUncommittedLastVersion = false;
}

// Proposes the last version's name with its trailing number raised by one: "1.9" gives "1.10",
// "beta" gives "beta1" and an empty name gives "1".
QString TQMKManager::GetNextDefaultVersionName() const
{
    const QString &Last = FProject.LastVersion();
    qsizetype Start = Last.size();
    while (Start > 0 && Last[Start - 1] >= u'0' && Last[Start - 1] <= u'9')
        --Start;
    // The trailing number plus one, in decimal digits however many there are, without leading zeros.
    QString Number = Last.mid(Start);
    qsizetype Digit = Number.size();
    // Carries as on paper, so no integer type limits the length: "099" turns into "000" from the
    // right until the digit before the nines is reached, and that one is raised to give "100".
    while (Digit > 0 && Number[Digit - 1] == u'9')
        Number[--Digit] = u'0';
    // Digit is zero when there were only nines or no digits at all: "99" has become "00" and gets
    // a 1 in front, "100".
    if (Digit > 0)
        Number[Digit - 1] = QChar(Number[Digit - 1].unicode() + 1);
    else
        Number.prepend(u'1');
    qsizetype Zeros = 0;
    // Keeps at least one digit: "007" was raised to "008" and loses two zeros.
    while (Zeros + 1 < Number.size() && Number[Zeros] == u'0')
        ++Zeros;
    return Last.left(Start) + Number.mid(Zeros);
}

bool TQMKManager::ExistProjectVersion(const QString &AName, const QString &AVersionID)
{
    auto Query = FDataModule.OpenQuery(
        QStringLiteral("Select ID From ProjectVersion Where IsDelete = 0 And ProjectID = ? "
                       "And Lower(Name) = ? And ID <> ?"),
        {FProject.ID(), NameKey(AName), AVersionID});
    return Query->Next();
}

void TQMKManager::UpdateProjectVersion(const TProjectVersion &V)
{
    // Only the newest version speaks for the project; editing an older one's comment must not
    // make it the project's last version. Another program may have stored a newer one.
    bool IsNewest = false;
    InTransaction([&] {
        CheckVersionNameIsFree(V.Name(), V.ID());
        const QString NewestID = StoredNewestVersionID();
        // With no version stored for the project, V is taken as the newest.
        IsNewest = NewestID.isEmpty() || NewestID == V.ID();
        FDataModule.ExecQuery(QStringLiteral("Update ProjectVersion Set Name = ?, Comment = ? Where ID = ?"),
                              {V.Name(), V.Comment(), V.ID()});
        if (IsNewest)
            StoreProjectLastVersion(V.ProjectID(), V.Name(), V.FileNumber(), Now());
    });
    if (IsNewest) {
        FProject.SetLastVersion(V.Name());
        FProject.SetLastCountTime(V.CountTime());
    }
    // V need not be the held object, so that one is looked up by ID and given the same texts.
    if (TProjectVersion *Own = FProjectVersionList.FindItemByID(V.ID())) {
        Own->SetName(V.Name());
        Own->SetComment(V.Comment());
    }
}

// Renames a version and leaves its comment and the project's count time alone. The project row is
// written only for a version in the held list, which then cannot be empty, so Last is not null.
void TQMKManager::UpdateProjectVersionName(const TProjectVersion &V)
{
    TProjectVersion *Own = FProjectVersionList.FindItemByID(V.ID());
    InTransaction([&] {
        CheckVersionNameIsFree(V.Name(), V.ID());
        FDataModule.ExecQuery(QStringLiteral("Update ProjectVersion Set Name = ? Where ID = ?"), {V.Name(), V.ID()});
        if (Own) {
            const TProjectVersion *Last = LastVersion();
            // The held object is renamed after the transaction, so the new name has to come from V
            // here. Renaming an older version writes the newest one's name again.
            FDataModule.ExecQuery(QStringLiteral("Update Project Set LastVersion = ? Where ID = ?"),
                                  {Last == Own ? V.Name() : Last->Name(), Last->ProjectID()});
        }
    });
    if (!Own)
        return;
    Own->SetName(V.Name());
    FProject.SetLastVersion(LastVersion()->Name()); // the next proposed name follows the newest version
}

// Marks a version deleted and makes the newest remaining one the project's last version. The last
// version of the current project is refused; the held list answers first, without asking the
// store.
void TQMKManager::DeleteProjectVersionByID(const TProjectVersion &V)
{
    const TProjectVersion *Own = FProjectVersionList.FindItemByID(V.ID());
    const auto RefuseLast = [] {
        throw EQMKError(QStringLiteral("This is the last one version, it can't be deleted!"));
    };
    if (Own && FProjectVersionList.Count() < 2)
        RefuseLast();
    InTransaction([&] {
        // Read again as stored: another program may have deleted the others meanwhile.
        TProjectVersionList Next;
        ReadVersions(Next,
                     QStringLiteral("Select * From ProjectVersion Where IsDelete = 0 And ProjectID = ? And ID <> ? "
                                    "Order By CountTime Desc Limit 1"),
                     {V.ProjectID(), V.ID()});
        // The held list may still show versions that the store no longer has. Raising inside the
        // transaction gives up the deletion.
        if (Own && !Next.Count())
            RefuseLast();
        FDataModule.ExecQuery(QStringLiteral("Update ProjectVersion Set IsDelete = 1 Where ID = ?"), {V.ID()});
        if (const TProjectVersion *N = Next.Count() ? Next.Items(0) : nullptr)
            StoreProjectLastVersion(N->ProjectID(), N->Name(), N->FileNumber(), N->CountTime());
    });
    // Asked before the version leaves the list, since afterwards the first item is another one.
    const bool WasNewest = LastVersion() && LastVersion()->ID() == V.ID();
    FProjectVersionList.DeleteByID(V.ID());
    if (WasNewest) {
        // These were the deleted version's files; those of the version now newest are read at the
        // next call of SourceFileList.
        FSourceFileList.Clear();
        FSourceFileListLoaded = false;
    }
    FollowNewestVersion();
}

void TQMKManager::RefreshSourceFileList(TSourceFileList &ASourceList, const QString &AVersionID)
{
    ASourceList.Clear();
    // The newest version's rows are copied from the current file list when it holds them; when it
    // has not been read yet, the rows are read straight into ASourceList rather than twice.
    const TProjectVersion *Last = LastVersion();
    // The caller may pass FSourceFileList itself, which has just been cleared and cannot be its
    // own source. An empty held list is not relied on either; the rows are then read from the
    // store.
    if (&ASourceList != &FSourceFileList && Last && Last->ID() == AVersionID && FSourceFileListLoaded
        && FSourceFileList.Count()) {
        ASourceList.Clone(FSourceFileList);
        return;
    }
    LoadFileRows(ASourceList, AVersionID);
}

// Fills AList with the files of one version in their display order. When the version is missing or
// deleted, the list stays empty and no error is raised.
void TQMKManager::LoadFileRows(TSourceFileList &AList, const QString &AVersionID)
{
    AList.Clear();
    auto PathQuery = FDataModule.OpenQuery(
        QStringLiteral("Select Path From ProjectVersion Where IsDelete = 0 And ID = ?"), {AVersionID});
    if (!PathQuery->Next())
        return;
    // This is the path the version was counted under, which may differ from the project's present
    // one.
    AList.SetBasePath(PathQuery->AsString("Path"));
    PathQuery.reset();
    const qsizetype BaseLength = AList.BasePath().size();
    // Language names and the version ID are the same for many rows: share one copy of each.
    QString LangNames[16];
    // QString copies share their text, so thousands of rows hold sixteen names at most for these
    // indexes instead of a text each.
    for (int I = 0; I < 16; ++I)
        LangNames[I] = LanguageNameOf(I);
    auto Query = FDataModule.OpenQuery(
        QStringLiteral("Select * From SourceFile Where IsDelete = 0 And VersionID = ? Order By DisplayOrder"),
        {AVersionID});
    while (Query->Next()) {
        auto F = std::make_unique<TSourceFile>();
        LoadSourceFileData(*F, *Query);
        // Replaces the equal text just read from the row by the shared one.
        F->SetVersionID(AVersionID);
        // Cuts off the base path by length: with "/src/app", "/src/app/main.cpp" becomes
        // "/main.cpp". It must be the path the names were stored with.
        F->SetDisplayName(F->FileName().mid(BaseLength));
        const int Lang = F->LangIndex();
        // An index outside the table is looked up by itself, so it cannot read past the array.
        F->SetLangName(Lang >= 0 && Lang < 16 ? LangNames[Lang] : LanguageNameOf(Lang));
        AList.Add(std::move(F));
    }
}

// Copies the files, so the caller keeps its list. The flag stops SourceFileList from reading the
// same rows again.
void TQMKManager::ReplaceSourceFileList(const TSourceFileList &AFiles)
{
    FSourceFileList.Clone(AFiles);
    FSourceFileListLoaded = true;
}

void TQMKManager::RefreshSourceCompareList(TSourceCompareList &AList, const QString &AVersionAID,
                                           const QString &AVersionBID)
{
    AList.Clear();
    // Without two versions to compare, the result is an empty list.
    if (AVersionAID.isEmpty() || AVersionBID.isEmpty())
        return;
    TSourceFileList A, B;
    // If one of them is the newest version and its files are held, they are copied from memory and
    // only the other's are read.
    RefreshSourceFileList(A, AVersionAID);
    RefreshSourceFileList(B, AVersionBID);
    AList.Compare(A, B);
}

// Reads the current project's versions that pass all the filters given; a zero date or an empty
// text sets none. AList may be the held list or one for display.
void TQMKManager::RefreshProjectVersionList(TProjectVersionList &AList, TDateTime AFromDate, TDateTime AToDate,
                                            const QString &AVersion, const QString &AComments)
{
    AList.Clear();
    QString SQL = QStringLiteral("Select * From ProjectVersion Where IsDelete = 0 And ProjectID = ? ");
    // The marks are filled by position, so each condition added below must append its value in the
    // same step.
    QVariantList Params{FProject.ID()};
    if (AFromDate > 0) {
        SQL += QStringLiteral("And CountTime > ? ");
        Params.append(DateToSQLFrom(AFromDate));
    }
    if (AToDate > 0) {
        SQL += QStringLiteral("And CountTime < ? ");
        Params.append(DateToSQLTo(AToDate));
    }
    if (!AVersion.isEmpty()) {
        SQL += QStringLiteral("And Lower(Name) Like ? Escape '\\' ");
        Params.append(ContainsPattern(AVersion));
    }
    if (!AComments.isEmpty()) {
        SQL += QStringLiteral("And Lower(Comment) Like ? Escape '\\' ");
        Params.append(ContainsPattern(AComments));
    }
    // LastVersion and the insert position of imported versions depend on this order.
    SQL += QStringLiteral("Order By CountTime Desc");
    try {
        ReadVersions(AList, SQL, Params);
    } catch (const EQMKError &E) {
        if (FDatabaseErrors == TDatabaseErrors::deRaise)
            throw;
        // else the rows read so far stay
        CarriedOn("Reading the versions", FDataModule.StoreName(), E);
    }
}

void TQMKManager::RefreshVersionIncrementalList(TVersionIncrementalList &AList, TDateTime ABeginDate,
                                                TDateTime AEndDate, const QString &AVersion,
                                                const QString &AComments) const
{
    // Works on the versions held in memory and asks the store nothing, so versions stored
    // elsewhere appear only after a reload.
    AList.Build(FProjectVersionList, ABeginDate, AEndDate, AVersion, AComments);
}
