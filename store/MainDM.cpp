#include "MainDM.h"

#include "ErrorUtils.h"
#include "SettingsUtils.h"

#include <QDir>
#include <QFileInfo>

#define SQLITE_HAS_CODEC
#include <sqlcipher/sqlite3.h>

#include <cmath>

namespace {

const char *const CSchema[] = {
    "Create Table Project (ID Text Primary Key, Name Text, Path Text, Notes Text, "
    "IsOpened Integer Not Null Default 0, IsDelete Integer Not Null Default 0, LastVersion Text, "
    "LastFileNumber Integer, LastCountTime Text)",
    "Create Table ProjectVersion (ID Text Primary Key, ProjectID Text, Project Text, Name Text, "
    "Path Text, NominalLines Integer, SourceLines Integer, CommentLines Integer, ToDoLines Integer, "
    "BlankLines Integer, MixedLines Integer, Comment Text, CountTime Text, FileNumber Integer, "
    "IsDelete Integer Not Null Default 0)",
    "Create Table SourceFile (ID Text Primary Key, VersionID Text, FileName Text, LangIndex Integer, "
    "NominalLines Integer, SourceLines Integer, SourceLinesRatio Real, CommentLines Integer, "
    "CommentLinesRatio Real, ToDoLines Integer, ToDoLinesRatio Real, BlankLines Integer, "
    "BlankLinesRatio Real, MixedLines Integer, MixedLinesRatio Real, FileMD5 Text, FileSize Integer, "
    "FileLastWriteTime Text, DisplayOrder Integer, IsDelete Integer Not Null Default 0)",
    "Create Index ProjectVersionProjectID On ProjectVersion (ProjectID)",
    "Create Index SourceFileVersionID On SourceFile (VersionID, DisplayOrder)",
};

// Every column the program reads or writes, by table.
const char *const CColumns[][21] = {
    {"Project", "ID", "Name", "Path", "Notes", "IsOpened", "IsDelete", "LastVersion", "LastFileNumber",
     "LastCountTime"},
    {"ProjectVersion", "ID", "ProjectID", "Project", "Name", "Path", "NominalLines", "SourceLines",
     "CommentLines", "ToDoLines", "BlankLines", "MixedLines", "Comment", "CountTime", "FileNumber", "IsDelete"},
    {"SourceFile", "ID", "VersionID", "FileName", "LangIndex", "NominalLines", "SourceLines",
     "SourceLinesRatio", "CommentLines", "CommentLinesRatio", "ToDoLines", "ToDoLinesRatio", "BlankLines",
     "BlankLinesRatio", "MixedLines", "MixedLinesRatio", "FileMD5", "FileSize", "FileLastWriteTime",
     "DisplayOrder", "IsDelete"},
};

int Digits(const QChar *P, int ACount)
{
    int Result = 0;
    for (int I = 0; I < ACount; ++I) {
        if (!P[I].isDigit())
            return -1;
        Result = Result * 10 + P[I].digitValue();
    }
    return Result;
}

QString FormatDateTime(TDateTime AValue, bool AMilliseconds)
{
    const qint64 Ms = std::llround(AValue * 86400000.0);
    const QDateTime V(QDate(1899, 12, 30).addDays(Ms / 86400000), QTime::fromMSecsSinceStartOfDay(int(Ms % 86400000)));
    return V.toString(AMilliseconds ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz") : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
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
    return AValue > 0 ? QVariant(FormatDateTime(AValue, false)) : QVariant();
}

QString CountTimeToSQL(TDateTime AValue)
{
    return FormatDateTime(AValue, true);
}

QString DateToSQLFrom(TDateTime AValue)
{
    return FormatDateTime(std::floor(AValue), true);
}

QString DateToSQLTo(TDateTime AValue)
{
    return FormatDateTime(std::floor(AValue), false).left(10) + QStringLiteral(" 23:59:59");
}

TDateTime SQLToDateTime(const QString &AText)
{
    // yyyy-MM-dd hh:mm:ss[.zzz]
    if (AText.size() < 19 || AText[4] != u'-' || AText[7] != u'-' || AText[13] != u':' || AText[16] != u':')
        return 0;
    const QChar *P = AText.constData();
    const int Y = Digits(P, 4), Mo = Digits(P + 5, 2), D = Digits(P + 8, 2);
    const int H = Digits(P + 11, 2), Mi = Digits(P + 14, 2), S = Digits(P + 17, 2);
    const int Ms = AText.size() >= 23 && AText[19] == u'.' ? Digits(P + 20, 3) : 0;
    if (Y < 0 || Mo < 0 || D < 0 || H < 0 || Mi < 0 || S < 0 || Ms < 0 || !QDate::isValid(Y, Mo, D))
        return 0;
    return EncodeDateTime(Y, Mo, D, H, Mi, S) + Ms / 86400000.0;
}

// TQuery

TQuery::TQuery(TMainDataModule &AModule, const QString &ASQL, const QVariantList &AParams)
    : FModule(AModule), FSQL(ASQL), FStatement(AModule.TakeStatement(ASQL))
{
    for (int I = 0; I < AParams.size(); ++I) {
        const QVariant &P = AParams[I];
        int Rc;
        switch (P.typeId()) {
        case QMetaType::UnknownType:
            Rc = sqlite3_bind_null(FStatement, I + 1);
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Bool:
            Rc = sqlite3_bind_int64(FStatement, I + 1, P.toLongLong());
            break;
        case QMetaType::Double:
            Rc = sqlite3_bind_double(FStatement, I + 1, P.toDouble());
            break;
        default: {
            const QByteArray Text = P.toString().toUtf8();
            Rc = sqlite3_bind_text(FStatement, I + 1, Text.constData(), int(Text.size()), SQLITE_TRANSIENT);
        }
        }
        if (Rc != SQLITE_OK) {
            FModule.ReturnStatement(FSQL, FStatement);
            FStatement = nullptr;
            FModule.RaiseError(QStringLiteral("Cannot bind a value"));
        }
    }
}

TQuery::~TQuery()
{
    if (FStatement)
        FModule.ReturnStatement(FSQL, FStatement);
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
    return SQLToDateTime(AsString(AColumn));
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
    FFileName = AFileName;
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
        sqlite3_busy_timeout(FConnection, FBusyTimeout);
        // The key is checked when the first page is read.
        if (sqlite3_exec(FConnection, "Select count(*) From sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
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
    for (sqlite3_stmt *S : std::as_const(FStatements))
        sqlite3_finalize(S);
    FStatements.clear();
    if (FConnection)
        sqlite3_close_v2(FConnection);
    FConnection = nullptr;
}

sqlite3_stmt *TMainDataModule::TakeStatement(const QString &ASQL)
{
    if (!FConnection)
        throw EQMKError(QStringLiteral("The database is not open"));
    if (sqlite3_stmt *S = FStatements.take(ASQL))
        return S;
    sqlite3_stmt *S = nullptr;
    const QByteArray SQL = ASQL.toUtf8();
    if (sqlite3_prepare_v2(FConnection, SQL.constData(), int(SQL.size()), &S, nullptr) != SQLITE_OK)
        RaiseError(QStringLiteral("Database error"));
    return S;
}

void TMainDataModule::ReturnStatement(const QString &ASQL, sqlite3_stmt *AStatement)
{
    sqlite3_reset(AStatement);
    sqlite3_clear_bindings(AStatement);
    if (FStatements.contains(ASQL))
        sqlite3_finalize(AStatement); // the same statement was in use twice at once
    else
        FStatements.insert(ASQL, AStatement);
}

std::unique_ptr<TQuery> TMainDataModule::OpenQuery(const QString &ASQL, const QVariantList &AParams)
{
    return std::make_unique<TQuery>(*this, ASQL, AParams);
}

int TMainDataModule::ExecQuery(const QString &ASQL, const QVariantList &AParams)
{
    TQuery Query(*this, ASQL, AParams);
    while (Query.Next()) {
    }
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
    for (const auto &Table : CColumns) {
        QStringList Present;
        auto Query = OpenQuery(QStringLiteral("Pragma table_info(%1)").arg(QString::fromLatin1(Table[0])));
        while (Query->Next())
            Present.append(Query->AsString("name"));
        for (int I = 1; I < 21 && Table[I]; ++I)
            if (!Present.contains(QString::fromLatin1(Table[I]), Qt::CaseInsensitive))
                return false;
    }
    return true;
}

void TMainDataModule::CreateSchema()
{
    BeginTransaction();
    try {
        for (const char *Statement : CSchema)
            ExecQuery(QString::fromLatin1(Statement));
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

void TMainDataModule::RaiseError(const QString &AWhat) const
{
    throw EQMKError(QStringLiteral("%1: %2").arg(AWhat, QString::fromUtf8(sqlite3_errmsg(FConnection))));
}
