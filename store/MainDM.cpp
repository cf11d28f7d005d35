#include "MainDM.h"

#include "ErrorUtils.h"
#include "SettingsUtils.h"

#include <QDir>
#include <QFileInfo>

#define SQLITE_HAS_CODEC
#include <sqlcipher/sqlite3.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <sys/stat.h>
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
    "IsDelete Integer Not Null Default 0, GitCommit Text)",
    // File rows are reached only through their version: a unique index on their random
    // identifiers would make every count rewrite pages all over the index.
    "Create Table SourceFile (ID Text Not Null, VersionID Text, FileName Text, LangIndex Integer, "
    "NominalLines Integer, SourceLines Integer, SourceLinesRatio Real, CommentLines Integer, "
    "CommentLinesRatio Real, ToDoLines Integer, ToDoLinesRatio Real, BlankLines Integer, "
    "BlankLinesRatio Real, MixedLines Integer, MixedLinesRatio Real, FileMD5 Text, FileSize Integer, "
    "FileLastWriteTime Text, DisplayOrder Integer, IsDelete Integer Not Null Default 0, GitBlob Text)",
    "Create Index ProjectVersionProjectID On ProjectVersion (ProjectID)",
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

const QString CMovedMessage = QStringLiteral("The database \"%1\" has been deleted or replaced since this program "
                                             "opened it: nothing can be stored until the program is started again.");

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

// TQuery

TQuery::TQuery(TMainDataModule &AModule, const QString &ASQL, const QVariantList &AParams)
    : FModule(AModule), FStatement(AModule.TakeStatement(ASQL, FCached))
{
    for (int I = 0; I < AParams.size(); ++I) {
        const QVariant &P = AParams[I];
        int Rc;
        switch (P.typeId()) {
        case QMetaType::UnknownType: Rc = sqlite3_bind_null(FStatement, I + 1); break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Bool: Rc = sqlite3_bind_int64(FStatement, I + 1, P.toLongLong()); break;
        case QMetaType::Double: Rc = sqlite3_bind_double(FStatement, I + 1, P.toDouble()); break;
        case QMetaType::QString: {
            const QString &Text = *static_cast<const QString *>(P.constData());
            Rc = sqlite3_bind_text16(FStatement, I + 1, Text.utf16(), int(Text.size() * 2), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QString Text = P.toString();
            Rc = sqlite3_bind_text16(FStatement, I + 1, Text.utf16(), int(Text.size() * 2), SQLITE_TRANSIENT);
        }
        }
        if (Rc != SQLITE_OK) {
            FModule.ReturnStatement(FStatement, FCached);
            FStatement = nullptr;
            FModule.RaiseError(QStringLiteral("Cannot bind a value"));
        }
    }
}

TQuery::~TQuery()
{
    if (FStatement)
        FModule.ReturnStatement(FStatement, FCached);
}

bool TQuery::Next()
{
    const int Rc = sqlite3_step(FStatement);
    if (Rc == SQLITE_ROW)
        return true;
    if (Rc == SQLITE_DONE)
        return false;
    FModule.RaiseError(QStringLiteral("Database error"));
}

int TQuery::Column(const char *AName) const
{
    for (const auto &[Name, Index] : FColumnCache)
        if (Name == AName)
            return Index;
    const int N = sqlite3_column_count(FStatement);
    for (int I = 0; I < N; ++I) {
        if (qstricmp(sqlite3_column_name(FStatement, I), AName) == 0) {
            FColumnCache.emplace_back(AName, I);
            return I;
        }
    }
    throw EQMKError(QStringLiteral("The database has no column %1").arg(QString::fromLatin1(AName)));
}

QString TQuery::AsString(const char *AColumn) const
{
    const int C = Column(AColumn);
    const auto *Text = reinterpret_cast<const char *>(sqlite3_column_text(FStatement, C));
    return Text ? QString::fromUtf8(Text, sqlite3_column_bytes(FStatement, C)) : QString();
}

int TQuery::AsInteger(const char *AColumn) const
{
    return int(sqlite3_column_int64(FStatement, Column(AColumn)));
}

double TQuery::AsFloat(const char *AColumn) const
{
    return sqlite3_column_double(FStatement, Column(AColumn));
}

TDateTime TQuery::AsDateTime(const char *AColumn) const
{
    const int C = Column(AColumn);
    const auto *Text = reinterpret_cast<const char *>(sqlite3_column_text(FStatement, C));
    return Text ? ParseDateTime(Text, sqlite3_column_bytes(FStatement, C)) : 0;
}

// TMainDataModule

TMainDataModule::~TMainDataModule()
{
    DestroyInstance();
}

bool TMainDataModule::InitialInstance()
{
    return OpenFile(GetDataFolder() + GetDBName(), GetDBPassword());
}

bool TMainDataModule::OpenFile(const QString &AFileName, const QString &APassword, bool ACreate)
{
    DestroyInstance();
    FLastError.clear();
    if (!ACreate && !QFileInfo::exists(AFileName)) {
        FLastError = QStringLiteral("the file does not exist");
        return false;
    }
    const int Rc = sqlite3_open_v2(QFile::encodeName(AFileName).constData(), &FConnection,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | (ACreate ? SQLITE_OPEN_CREATE : 0),
                                   nullptr);
    if (Rc == SQLITE_OK) {
        const QByteArray Key = APassword.toUtf8();
        sqlite3_key(FConnection, Key.constData(), int(Key.size()));
        // Pages of 4 KiB: a quarter of the pages to decrypt and authenticate of the default 1 KiB,
        // which makes reading and storing a version of many files markedly faster. Every
        // program that opens the file must say the same.
        sqlite3_exec(FConnection, "Pragma cipher_page_size = 4096", nullptr, nullptr, nullptr);
        sqlite3_busy_timeout(FConnection, FBusyTimeout);
        // The key is checked when the first page is read.
        struct stat St;
        if (sqlite3_exec(FConnection, "Select count(*) From sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK
            && ::stat(QFile::encodeName(AFileName).constData(), &St) == 0) {
            FFileName = AFileName;
            FDevice = St.st_dev;
            FInode = St.st_ino;
            return true;
        }
    }
    const int Code = FConnection ? sqlite3_errcode(FConnection) : Rc;
    FLastError = Code == SQLITE_NOTADB
        ? QStringLiteral("it is not a database of this program, or the password does not open it")
        : QString::fromUtf8(FConnection ? sqlite3_errmsg(FConnection) : sqlite3_errstr(Rc));
    DestroyInstance();
    return false;
}

void TMainDataModule::DestroyInstance()
{
    for (auto &[SQL, Cached] : FStatements)
        sqlite3_finalize(Cached.Statement);
    FStatements.clear();
    if (FConnection)
        sqlite3_close_v2(FConnection);
    FConnection = nullptr;
    FFileName.clear();
}

sqlite3_stmt *TMainDataModule::TakeStatement(const QString &ASQL, TCachedStatement *&ACached)
{
    if (!FConnection)
        throw EQMKError(QStringLiteral("The database is not open"));
    TCachedStatement &Cached = FStatements[ASQL];
    ACached = Cached.InUse ? nullptr : &Cached;
    if (ACached && Cached.Statement) {
        Cached.InUse = true;
        return Cached.Statement;
    }
    sqlite3_stmt *S = nullptr;
    const QByteArray SQL = ASQL.toUtf8();
    if (sqlite3_prepare_v2(FConnection, SQL.constData(), int(SQL.size()), &S, nullptr) != SQLITE_OK)
        RaiseError(QStringLiteral("Database error"));
    if (ACached) {
        Cached.Statement = S;
        Cached.InUse = true;
    }
    return S;
}

void TMainDataModule::ReturnStatement(sqlite3_stmt *AStatement, TCachedStatement *ACached)
{
    sqlite3_reset(AStatement);
    sqlite3_clear_bindings(AStatement);
    if (ACached)
        ACached->InUse = false;
    else
        sqlite3_finalize(AStatement); // a second use of a statement that was open already
}

std::unique_ptr<TQuery> TMainDataModule::OpenQuery(const QString &ASQL, const QVariantList &AParams)
{
    return std::make_unique<TQuery>(*this, ASQL, AParams);
}

int TMainDataModule::ExecQuery(const QString &ASQL, const QVariantList &AParams)
{
    if (FConnection && sqlite3_get_autocommit(FConnection))
        CheckFile();
    TQuery Query(*this, ASQL, AParams);
    while (Query.Next()) {}
    return sqlite3_changes(FConnection);
}

void TMainDataModule::BeginTransaction()
{
    ExecQuery(QStringLiteral("Begin Immediate"));
}

void TMainDataModule::Commit()
{
    ExecQuery(QStringLiteral("Commit"));
}

void TMainDataModule::Rollback()
{
    if (FConnection && !sqlite3_get_autocommit(FConnection))
        sqlite3_exec(FConnection, "Rollback", nullptr, nullptr, nullptr);
}

bool TMainDataModule::HasSchema()
{
    const int Version = SchemaVersion();
    if (Version < 1 || Version > CSchemaVersion)
        return false;
    const auto Columns = [this](const char *ATable) {
        QStringList Present;
        auto Query = OpenQuery(QStringLiteral("Pragma table_info(%1)").arg(QString::fromLatin1(ATable)));
        while (Query->Next())
            Present.append(Query->AsString("name"));
        return Present;
    };
    for (const auto &Table : CColumns) {
        const QStringList Present = Columns(Table[0]);
        for (int I = 1; I < 21 && Table[I]; ++I)
            if (!Present.contains(QString::fromLatin1(Table[I]), Qt::CaseInsensitive))
                return false;
    }
    for (int Step = 0; Step + 1 < Version; ++Step)
        for (const auto &[Table, Column] : CMigrations[Step].Columns)
            if (!Columns(Table).contains(QString::fromLatin1(Column), Qt::CaseInsensitive))
                return false;
    return true;
}

int TMainDataModule::SchemaVersion()
{
    auto Query = OpenQuery(QStringLiteral("Pragma user_version"));
    const int Version = Query->Next() ? Query->AsInteger("user_version") : 0;
    if (Version != 0)
        return Version;
    Query.reset();
    // Files made before the layout was recorded hold 0; those with the tables are of version 1.
    auto Tables = OpenQuery(QStringLiteral("Select count(*) As N From sqlite_master Where type = 'table' And "
                                           "name In ('Project', 'ProjectVersion', 'SourceFile')"));
    return Tables->Next() && Tables->AsInteger("N") == 3 ? 1 : 0;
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
        Copy = QStringLiteral("%1.v%2.bak").arg(FFileName).arg(From);
        for (int N = 2; QFileInfo::exists(Copy); ++N)
            Copy = QStringLiteral("%1.v%2-%3.bak").arg(FFileName).arg(From).arg(N);
        if (!QFile::copy(FFileName, Copy))
            throw EQMKError(QStringLiteral("Cannot keep a copy of the database as \"%1\"").arg(Copy));
        for (int Step = From - 1; Step + 1 < CSchemaVersion; ++Step) {
            try {
                for (const char *Statement : CMigrations[Step].Statements)
                    ExecQuery(QString::fromLatin1(Statement));
            } catch (const EQMKError &E) {
                throw EQMKError(QStringLiteral("The step \"%1\" failed: %2")
                                    .arg(QString::fromLatin1(CMigrations[Step].Name), E.Message()));
            }
        }
        ExecQuery(QStringLiteral("Pragma user_version = %1").arg(CSchemaVersion));
        Commit();
    } catch (const EQMKError &E) {
        Rollback();
        if (!Copy.isEmpty())
            QFile::remove(Copy); // the file itself is as it was
        throw EQMKError(QStringLiteral("Cannot bring the database \"%1\" up to date; it has been left as it was: %2")
                            .arg(FFileName, E.Message()));
    }
}

void TMainDataModule::CreateSchema()
{
    BeginTransaction();
    try {
        for (const char *Statement : CSchema)
            ExecQuery(QString::fromLatin1(Statement));
        ExecQuery(QStringLiteral("Pragma user_version = %1").arg(CSchemaVersion));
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
    if (!QDir().mkpath(QFileInfo(AFileName).absolutePath()))
        Fail(QStringLiteral("its folder cannot be created"));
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

void TMainDataModule::CheckFile()
{
    if (!FConnection)
        throw EQMKError(QStringLiteral("The database is not open"));
    // A file cut short or overwritten is refused by SQLite itself as its pages are read.
    struct stat St;
    if (::stat(QFile::encodeName(FFileName).constData(), &St) != 0 || St.st_dev != FDevice || St.st_ino != FInode)
        throw EQMKError(CMovedMessage.arg(FFileName));
}

qint64 TMainDataModule::DataVersion()
{
    CheckFile();
    auto Query = OpenQuery(QStringLiteral("Pragma data_version"));
    Query->Next();
    return Query->AsInteger("data_version");
}

void TMainDataModule::RaiseError(const QString &AWhat) const
{
    QString Cause = QString::fromUtf8(sqlite3_errmsg(FConnection));
    const int Code = sqlite3_extended_errcode(FConnection);
    // The system's own reason (a full disk, a file-size limit) says more than "disk I/O error".
    if (const int Errno = sqlite3_system_errno(FConnection); Errno != 0 && (Code & 0xff) == SQLITE_IOERR)
        Cause += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(Errno)));
    switch (Code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw EQMKError(QStringLiteral("The database \"%1\" is locked: another program has been using it for more "
                                       "than %2 %3. Try again when it has finished.")
                            .arg(FFileName, QString::number(FBusyTimeout / 1000.0),
                                 FBusyTimeout == 1000 ? QStringLiteral("second") : QStringLiteral("seconds")));
    case SQLITE_READONLY:
        if (Code == SQLITE_READONLY_DBMOVED)
            throw EQMKError(CMovedMessage.arg(FFileName));
        [[fallthrough]];
    case SQLITE_FULL:
    case SQLITE_IOERR:
        if (Code != SQLITE_IOERR_READ && Code != SQLITE_IOERR_SHORT_READ)
            throw EQMKError(QStringLiteral("The database \"%1\" could not be written: %2").arg(FFileName, Cause));
        throw EQMKError(QStringLiteral("The database \"%1\" could not be read: %2").arg(FFileName, Cause));
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        throw EQMKError(QStringLiteral("The database \"%1\" is damaged: %2. It has been left as it is; restore a "
                                       "backup or move it away to start a new one.")
                            .arg(FFileName, Cause));
    default: throw EQMKError(QStringLiteral("%1: %2").arg(AWhat, Cause));
    }
}
