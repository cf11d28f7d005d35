#include "MainDM.h"

#include "DataFolderUtils.h"
#include "DatabaseUrlUtils.h"
#include "ErrorUtils.h"
#include "FileModeUtils.h"
#include "PostgresStoreClasses.h"
#include "SQLCipherStoreClasses.h"
#include "SettingsUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

namespace {

const char *const CSchema[] = {
    "Create Table Project (ID Text Primary Key, Name Text, Path Text, Notes Text, "
    "IsOpened Integer Not Null Default 0, IsDelete Integer Not Null Default 0, LastVersion Text, "
    "LastFileNumber Integer, LastCountTime Text, UseIgnoreFiles Integer Not Null Default 0, Excludes Text)",
    "Create Table ProjectVersion (ID Text Primary Key, ProjectID Text, Project Text, Name Text, "
    "Path Text, NominalLines Integer, SourceLines Integer, CommentLines Integer, ToDoLines Integer, "
    "BlankLines Integer, MixedLines Integer, Comment Text, CountTime Text, FileNumber Integer, "
    "IsDelete Integer Not Null Default 0, GitCommit Text, CommitTime Text)",
    // File rows are reached only through their version: a unique index on their random
    // identifiers would make every count rewrite pages all over the index.
    "Create Table SourceFile (ID Text Not Null, VersionID Text, FileName Text, LangIndex Integer, "
    "NominalLines Integer, SourceLines Integer, SourceLinesRatio Real, CommentLines Integer, "
    "CommentLinesRatio Real, ToDoLines Integer, ToDoLinesRatio Real, BlankLines Integer, "
    "BlankLinesRatio Real, MixedLines Integer, MixedLinesRatio Real, FileMD5 Text, FileSize Integer, "
    "FileLastWriteTime Text, DisplayOrder Integer, IsDelete Integer Not Null Default 0, GitBlob Text, "
    "CountRules Text Not Null Default '1')",
    "Create Index ProjectVersionProjectID On ProjectVersion (ProjectID)",
    // An import looks its commit up as it stores each version.
    "Create Index ProjectVersionGitCommit On ProjectVersion (ProjectID, GitCommit)",
    "Create Index SourceFileVersionID On SourceFile (VersionID, DisplayOrder)",
};

// Every column the program reads or writes, by table; those a migration adds are checked by
// the migration's version.
const char *const CColumns[][21] = {
    {"Project", "ID", "Name", "Path", "Notes", "IsOpened", "IsDelete", "LastVersion", "LastFileNumber",
     "LastCountTime"},
    {"ProjectVersion", "ID", "ProjectID", "Project", "Name", "Path", "NominalLines", "SourceLines", "CommentLines",
     "ToDoLines", "BlankLines", "MixedLines", "Comment", "CountTime", "FileNumber", "IsDelete"},
    {"SourceFile",        "ID",
     "VersionID",         "FileName",
     "LangIndex",         "NominalLines",
     "SourceLines",       "SourceLinesRatio",
     "CommentLines",      "CommentLinesRatio",
     "ToDoLines",         "ToDoLinesRatio",
     "BlankLines",        "BlankLinesRatio",
     "MixedLines",        "MixedLinesRatio",
     "FileMD5",           "FileSize",
     "FileLastWriteTime", "DisplayOrder",
     "IsDelete"},
};

// The steps from one layout to the next, in order: step I takes a file from version I + 1 to
// version I + 2. Each runs inside the one transaction of the migration.
struct TMigration
{
    const char *Name;
    std::vector<const char *> Statements;
    // The columns it adds, for the check of a file's layout: table, column.
    std::vector<std::pair<const char *, const char *>> Columns;
};

const TMigration CMigrations[] = {
    {"ignore rules of projects",
     {"Alter Table Project Add Column UseIgnoreFiles Integer Not Null Default 0",
      "Alter Table Project Add Column Excludes Text"},
     {{"Project", "UseIgnoreFiles"}, {"Project", "Excludes"}}},
    {"history imported from Git",
     {"Alter Table ProjectVersion Add Column GitCommit Text", "Alter Table SourceFile Add Column GitBlob Text"},
     {{"ProjectVersion", "GitCommit"}, {"SourceFile", "GitBlob"}}},
    {"true commit times",
     {"Alter Table ProjectVersion Add Column CommitTime Text",
      "Create Index ProjectVersionGitCommit On ProjectVersion (ProjectID, GitCommit)"},
     {{"ProjectVersion", "CommitTime"}}},
    // Every file counted before was counted by the first rules of its language, with its default
    // TODO marker.
    {"counting rules of files",
     {"Alter Table SourceFile Add Column CountRules Text Not Null Default '1'"},
     {{"SourceFile", "CountRules"}}},
};
static_assert(std::size(CMigrations) + 1 == TMainDataModule::CSchemaVersion);

template <typename TChar> int Digits(const TChar *P, int ACount)
{
    int Result = 0;
    for (int I = 0; I < ACount; ++I) {
        if (P[I] < '0' || P[I] > '9')
            return -1;
        Result = Result * 10 + (P[I] - '0');
    }
    return Result;
}

// yyyy-MM-dd hh:mm:ss[.zzz]
template <typename TChar> TDateTime ParseDateTime(const TChar *P, qsizetype ASize)
{
    if (ASize < 19 || P[4] != '-' || P[7] != '-' || P[13] != ':' || P[16] != ':')
        return 0;
    const int Y = Digits(P, 4), Mo = Digits(P + 5, 2), D = Digits(P + 8, 2);
    const int H = Digits(P + 11, 2), Mi = Digits(P + 14, 2), S = Digits(P + 17, 2);
    const int Ms = ASize >= 23 && P[19] == '.' ? Digits(P + 20, 3) : 0;
    if (Y < 0 || Mo < 0 || D < 0 || H < 0 || Mi < 0 || S < 0 || Ms < 0 || !QDate::isValid(Y, Mo, D))
        return 0;
    return EncodeDateTime(Y, Mo, D, H, Mi, S) + Ms / 86400000.0;
}

} // namespace

int StrToIntOrZero(const QString &AText)
{
    bool Ok = false;
    const int Value = AText.toInt(&Ok, 10);
    return Ok ? Value : 0;
}

QString FloatToSQL(double AValue)
{
    return QString::number(AValue, 'f', 2);
}

QVariant DateTimeToSQL(TDateTime AValue)
{
    return AValue > 0 ? QVariant(FormatDateTimeText(AValue, false)) : QVariant();
}

QString CountTimeToSQL(TDateTime AValue)
{
    return FormatDateTimeText(AValue, true);
}

QString DateToSQLFrom(TDateTime AValue)
{
    return FormatDateTimeText(std::floor(AValue), true);
}

QString DateToSQLTo(TDateTime AValue)
{
    return FormatDateTimeText(std::floor(AValue), false).left(10) + QStringLiteral(" 23:59:59");
}

TDateTime SQLToDateTime(const QString &AText)
{
    return ParseDateTime(reinterpret_cast<const char16_t *>(AText.utf16()), AText.size());
}

TDateTime SQLToDateTime(const char *AText, qsizetype ASize)
{
    return ParseDateTime(AText, ASize);
}

namespace {

const char *const CTables[] = {"Project", "ProjectVersion", "SourceFile"};

// Every column of a table in the layout CSchemaVersion.
QStringList CurrentColumns(const char *ATable)
{
    QStringList Result;
    for (const auto &Table : CColumns)
        if (qstrcmp(Table[0], ATable) == 0)
            for (int I = 1; I < 21 && Table[I]; ++I)
                Result.append(QString::fromLatin1(Table[I]));
    for (const TMigration &Step : CMigrations)
        for (const auto &[Table, Column] : Step.Columns)
            if (qstrcmp(Table, ATable) == 0)
                Result.append(QString::fromLatin1(Column));
    return Result;
}

} // namespace

// TMainDataModule

TMainDataModule::TMainDataModule() = default;

TMainDataModule::~TMainDataModule()
{
    DestroyInstance();
}

bool TMainDataModule::InitialInstance()
{
    const QString Server = GetDBServer();
    if (!Server.isEmpty())
        return OpenServer(Server);
    return OpenFile(GetDataFolder() + GetDBName(), GetDBPassword());
}

EStoreSettingError::EStoreSettingError(const QString &ACause)
    : EQMKError(QStringLiteral("%1\nThe database is named by the key DBServer in the section [Config] of %2.")
                    .arg(ACause, GetSettingsFileName()))
{}

void TMainDataModule::OpenStore()
{
    try {
        OpenStoreOfSettings();
    } catch (const EQMKError &E) {
        // An address given for this process only is not the setting's fault.
        if (GetDBServer().isEmpty() || !DatabaseOverride().isEmpty())
            throw;
        throw EStoreSettingError(E.Message());
    }
}

void TMainDataModule::OpenStoreOfSettings()
{
    const bool OnServer = !GetDBServer().isEmpty();
    const QString FileName = GetDataFolder() + GetDBName();
    if (!OnServer && !QFile::exists(FileName)) {
        const QString Spare = GetDataFolder() + QStringLiteral("QMK.abf");
        if (QFile::exists(Spare))
            CopyDataFile(Spare, FileName);
        else
            CreateDatabase(FileName, GetDBPassword());
    }
    if (!InitialInstance()) {
        if (OnServer)
            throw EQMKError(QStringLiteral("Cannot open the database: %1").arg(FLastError));
        throw EQMKError(QStringLiteral("Cannot open the database \"%1\": %2").arg(FileName, FLastError));
    }
    const QString Name = StoreName();
    // A server's database starts empty: the first client makes the tables.
    if (OnServer && IsEmpty())
        CreateSchema();
    if (const int Version = SchemaVersion(); Version > CSchemaVersion)
        throw EQMKError(QStringLiteral("Cannot open the database \"%1\": it was made by a newer version of this "
                                       "program (its layout is version %2, this one knows up to version %3). It has "
                                       "been left as it is.")
                            .arg(Name)
                            .arg(Version)
                            .arg(CSchemaVersion));
    if (!HasSchema())
        throw EQMKError(
            QStringLiteral("Cannot open the database \"%1\": it is not a database of this program").arg(Name));
    Migrate();
}

bool TMainDataModule::OpenFile(const QString &AFileName, const QString &APassword, bool ACreate)
{
    DestroyInstance();
    FLastError.clear();
    auto File = std::make_unique<TSQLCipherStore>();
    if (!File->Open(AFileName, APassword, ACreate, FLastError))
        return false;
    FStore = std::move(File);
    return true;
}

bool TMainDataModule::OpenServer(const QString &AUrl)
{
    DestroyInstance();
    FLastError.clear();
    try {
        auto Server = std::make_unique<TPostgresStore>();
        if (!Server->Open(TDatabaseUrl::Parse(AUrl), FLastError))
            return false;
        FStore = std::move(Server);
        return true;
    } catch (const EQMKError &E) {
        FLastError = E.Message();
        return false;
    }
}

bool TMainDataModule::OpenAgain(const TMainDataModule &AModule)
{
    DestroyInstance();
    FLastError.clear();
    FStore = AModule.Store().OpenAgain(FLastError);
    return FStore != nullptr;
}

void TMainDataModule::DestroyInstance()
{
    FStore.reset();
}

IStore &TMainDataModule::Store() const
{
    if (!FStore)
        throw EQMKError(QStringLiteral("The database is not open"));
    return *FStore;
}

bool TMainDataModule::IsServer() const
{
    return FStore && FStore->IsServer();
}

QString TMainDataModule::StoreName() const
{
    return FStore ? FStore->Name() : QString();
}

std::unique_ptr<TQuery> TMainDataModule::OpenQuery(const QString &ASQL, const QVariantList &AParams)
{
    return Store().OpenQuery(ASQL, AParams);
}

int TMainDataModule::ExecQuery(const QString &ASQL, const QVariantList &AParams)
{
    return Store().ExecQuery(ASQL, AParams);
}

void TMainDataModule::AppendRow(const QString &ASQL, const QVariantList &AParams)
{
    Store().AppendRow(ASQL, AParams);
}

QString TMainDataModule::NewIDExpression() const
{
    return Store().NewIDExpression();
}

void TMainDataModule::BeginTransaction()
{
    Store().BeginTransaction();
}

void TMainDataModule::Commit()
{
    Store().Commit();
}

void TMainDataModule::Rollback()
{
    if (FStore)
        FStore->Rollback();
}

bool TMainDataModule::HasSchema()
{
    const int Version = SchemaVersion();
    if (Version < 1 || Version > CSchemaVersion)
        return false;
    // Each table's columns are read once: on a server every read is a round trip.
    QHash<QString, QStringList> Present;
    const auto Has = [&](const char *ATable, const char *AColumn) {
        const QString Table = QString::fromLatin1(ATable);
        if (!Present.contains(Table))
            Present.insert(Table, Store().ColumnNames(Table));
        return Present.value(Table).contains(QString::fromLatin1(AColumn), Qt::CaseInsensitive);
    };
    for (const auto &Table : CColumns)
        for (int I = 1; I < 21 && Table[I]; ++I)
            if (!Has(Table[0], Table[I]))
                return false;
    for (int Step = 0; Step + 1 < Version; ++Step)
        for (const auto &[Table, Column] : CMigrations[Step].Columns)
            if (!Has(Table, Column))
                return false;
    return true;
}

bool TMainDataModule::IsEmpty()
{
    const QStringList Tables = Store().TableNames();
    for (const char *Table : CTables)
        if (Tables.contains(QString::fromLatin1(Table), Qt::CaseInsensitive))
            return false;
    return Store().StoredSchemaVersion() == 0;
}

int TMainDataModule::SchemaVersion()
{
    if (const int Version = Store().StoredSchemaVersion(); Version != 0)
        return Version;
    // Files made before the layout was recorded hold 0; those with the tables are of version 1.
    const QStringList Tables = Store().TableNames();
    for (const char *Table : CTables)
        if (!Tables.contains(QString::fromLatin1(Table), Qt::CaseInsensitive))
            return 0;
    return 1;
}

void TMainDataModule::Migrate()
{
    if (SchemaVersion() >= CSchemaVersion)
        return;
    // No other program writes while the copy is taken and the steps run; one that migrated first
    // leaves nothing to do.
    BeginTransaction();
    QString Copy;
    try {
        const int From = SchemaVersion();
        if (From >= CSchemaVersion || From < 1) {
            Rollback();
            return;
        }
        Copy = Store().KeepCopy(From);
        for (int Step = From - 1; Step + 1 < CSchemaVersion; ++Step) {
            try {
                for (const char *Statement : CMigrations[Step].Statements)
                    ExecQuery(Store().SchemaStatement(Statement));
            } catch (const EQMKError &E) {
                throw EQMKError(QStringLiteral("The step \"%1\" failed: %2")
                                    .arg(QString::fromLatin1(CMigrations[Step].Name), E.Message()));
            }
        }
        Store().SetStoredSchemaVersion(CSchemaVersion);
        Commit();
    } catch (const EQMKError &E) {
        Rollback();
        if (!Copy.isEmpty())
            QFile::remove(Copy); // the file itself is as it was
        throw EQMKError(QStringLiteral("Cannot bring the database \"%1\" up to date; it has been left as it was: %2")
                            .arg(StoreName(), E.Message()));
    }
}

void TMainDataModule::CreateSchema()
{
    BeginTransaction();
    try {
        // Two clients starting on an empty server: the one that got the lock second finds the
        // tables made.
        if (!IsEmpty()) {
            Rollback();
            return;
        }
        for (const char *Statement : CSchema)
            ExecQuery(Store().SchemaStatement(Statement));
        Store().SetStoredSchemaVersion(CSchemaVersion);
        Commit();
    } catch (...) {
        Rollback();
        throw;
    }
}

void TMainDataModule::CreateDatabase(const QString &AFileName, const QString &APassword)
{
    const auto Fail = [&](const QString &ACause) {
        throw EQMKError(QStringLiteral("Cannot create the database \"%1\": %2").arg(AFileName, ACause));
    };
    if (QFileInfo::exists(AFileName))
        Fail(QStringLiteral("the file exists"));
    // Told here: SQLite's own word for a folder it cannot write is "unable to open database file".
    if (const QString Cause = MakeWritableFolder(QFileInfo(AFileName).absolutePath()); !Cause.isEmpty())
        Fail(Cause);
    TMainDataModule Module;
    if (!Module.OpenFile(AFileName, APassword, true))
        Fail(Module.LastError());
    try {
        Module.CreateSchema();
    } catch (const EQMKError &E) {
        Module.DestroyInstance();
        QFile::remove(AFileName);
        Fail(E.Message());
    }
}

qint64 TMainDataModule::DataVersion()
{
    return Store().DataVersion();
}

int TMainDataModule::CopyTo(TMainDataModule &ATarget)
{
    int Rows = 0;
    // The source is held too, so that the copy is of one moment.
    BeginTransaction();
    try {
        ATarget.BeginTransaction();
        try {
            for (const char *Table : CTables) {
                auto Count = ATarget.OpenQuery(QStringLiteral("Select count(*) As N From ") + QLatin1StringView(Table));
                if (Count->Next() && Count->AsInteger("N") > 0)
                    throw EQMKError(QStringLiteral("The database \"%1\" is not empty (its table %2 holds rows): copy "
                                                   "into a new, empty database.")
                                        .arg(ATarget.StoreName(), QLatin1StringView(Table)));
            }
            for (const char *Table : CTables) {
                const QStringList Columns = CurrentColumns(Table);
                const QString Insert = QStringLiteral("Insert Into %1 (%2) Values (%3)")
                                           .arg(QLatin1StringView(Table), Columns.join(u", "),
                                                QStringList(Columns.size(), QStringLiteral("?")).join(u", "));
                auto Query = OpenQuery(
                    QStringLiteral("Select %1 From %2").arg(Columns.join(u", "), QLatin1StringView(Table)));
                std::vector<QByteArray> Names;
                for (const QString &C : Columns)
                    Names.push_back(C.toLatin1());
                QVariantList Values(Columns.size());
                while (Query->Next()) {
                    for (qsizetype I = 0; I < Columns.size(); ++I)
                        Values[I] = Query->AsValue(Names[size_t(I)].constData());
                    ATarget.AppendRow(Insert, Values);
                    ++Rows;
                }
            }
            ATarget.Commit();
        } catch (...) {
            ATarget.Rollback();
            throw;
        }
    } catch (...) {
        Rollback();
        throw;
    }
    Rollback();
    return Rows;
}

bool TMainDataModule::TestConnection(const QString &AUrl, QString &AMessage)
{
    TMainDataModule Module;
    if (!Module.OpenServer(AUrl)) {
        AMessage = QStringLiteral("Cannot connect: %1").arg(Module.LastError());
        return false;
    }
    try {
        const QString Name = Module.StoreName();
        if (Module.IsEmpty()) {
            AMessage = QStringLiteral("Connected to %1. The database is empty: this program makes its tables "
                                      "there when it first uses it.")
                           .arg(Name);
            return true;
        }
        if (const int Version = Module.SchemaVersion(); Version > CSchemaVersion) {
            AMessage = QStringLiteral("Connected to %1, but its tables were made by a newer version of this program.")
                           .arg(Name);
            return false;
        }
        if (!Module.HasSchema()) {
            AMessage = QStringLiteral("Connected to %1, but it is not a database of this program.").arg(Name);
            return false;
        }
        auto Query = Module.OpenQuery(QStringLiteral("Select count(*) As N From Project Where IsDelete = 0"));
        const int Projects = Query->Next() ? Query->AsInteger("N") : 0;
        AMessage = QStringLiteral("Connected to %1. It holds %2 %3.")
                       .arg(Name)
                       .arg(Projects)
                       .arg(Projects == 1 ? QStringLiteral("project") : QStringLiteral("projects"));
        return true;
    } catch (const EQMKError &E) {
        AMessage = E.Message();
        return false;
    }
}
