/*
 * Runs the store's statements on a PostgreSQL server through libpq, sending without blocking and
 * waiting with a limit. OpenQuery and ExecQuery hand a statement to Execute, which prepares its
 * text once per session, sends the values as text and collects the answer. Rows appended inside a
 * transaction are queued in a pipeline, which has to be emptied before another kind of statement
 * is sent. Writes run between BeginTransaction, which takes a lock shared by the writing clients,
 * and Commit or Rollback. Failures become errors in RaiseError or RaiseSilence, which also clear
 * the transaction state when the connection is gone.
 */
#include "PostgresStoreClasses.h"

#include "ErrorUtils.h"
#include "MainDM.h"
#include "SettingsUtils.h"
#include "StoreLogUtils.h"

#include <QRegularExpression>

#include <libpq-fe.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The key of the advisory lock every writing transaction of this program holds.
constexpr qint64 CWriteLock = 0x514D4B53544F5245; // "QMKSTORE"

// SQLSTATE codes the program tells apart.
constexpr char CLockNotAvailable[] = "55P03";
constexpr char CQueryCanceled[] = "57014";

// libpq's message on one line, its lines joined as sentences.
QString OneLine(const char *AText)
{
    QString Result;
    for (const QString &Line : QString::fromUtf8(AText).split(u'\n', Qt::SkipEmptyParts)) {
        const QString Part = Line.simplified();
        // A line of blanks would otherwise add a stray ". " to the message.
        if (Part.isEmpty())
            continue;
        // A line that already ends in punctuation gets only a space: "failed:" and "timeout" give
        // "failed: timeout", while "failed" and "timeout" give "failed. timeout".
        if (!Result.isEmpty())
            Result += QStringView(u".:?!").contains(Result.back()) ? QStringLiteral(" ") : QStringLiteral(". ");
        Result += Part;
    }
    return Result;
}

// How long a connection attempt may take at most; less when the silence limit is shorter.
constexpr int CConnectSeconds = 10;

// What the statements rely on, whatever the server, database or user sets for sessions: "\" in
// a literal stands for itself (Like ... Escape '\'), reals come back with every digit, and a
// transaction sees what was committed before it got the write lock, not only before it began.
constexpr char CSessionSettings[] = "Set standard_conforming_strings = on; Set extra_float_digits = 3; "
                                    "Set default_transaction_isolation = 'read committed'; ";

QString Seconds(int ASeconds)
{
    return ASeconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(ASeconds);
}

// A PostgreSQL type of the columns this program reads.
constexpr Oid CInt2 = 21, CInt4 = 23, CInt8 = 20, CFloat4 = 700, CFloat8 = 701, CNumeric = 1700;

} // namespace

// The rows of one statement, all received when it ran.
class TPostgresQuery : public TQuery
{
public:
    explicit TPostgresQuery(TPGResult AResult)
        : FOwned(std::move(AResult)), FResult(FOwned.get()), FRows(PQntuples(FResult))
    {}

    // FRow starts at -1, so the first call moves to row 0, and a result without rows gives false
    // at once. The As... methods may be called only after a call that returned true.
    bool Next() override { return ++FRow < FRows; }

    QString AsString(const char *AColumn) const override
    {
        const int C = Column(AColumn);
        if (PQgetisnull(FResult, FRow, C))
            return {};
        return QString::fromUtf8(PQgetvalue(FResult, FRow, C), PQgetlength(FResult, FRow, C));
    }

    int AsInteger(const char *AColumn) const override { return int(AsLargeInt(AColumn)); }

    // libpq gives an empty string for NULL, so nothing is parsed and the result stays 0. Parsing
    // stops at the first character that does not belong to a whole number: "12.50" gives 12.
    qint64 AsLargeInt(const char *AColumn) const override
    {
        const int C = Column(AColumn);
        const char *Text = PQgetvalue(FResult, FRow, C);
        qint64 Value = 0;
        std::from_chars(Text, Text + PQgetlength(FResult, FRow, C), Value);
        return Value;
    }

    // from_chars ignores the locale, so "." is the decimal point whatever the user's settings.
    // NULL gives 0 here too.
    double AsFloat(const char *AColumn) const override
    {
        const int C = Column(AColumn);
        const char *Text = PQgetvalue(FResult, FRow, C);
        double Value = 0;
        std::from_chars(Text, Text + PQgetlength(FResult, FRow, C), Value);
        return Value;
    }

    TDateTime AsDateTime(const char *AColumn) const override
    {
        const int C = Column(AColumn);
        return PQgetisnull(FResult, FRow, C)
            ? 0
            : SQLToDateTime(PQgetvalue(FResult, FRow, C), PQgetlength(FResult, FRow, C));
    }

    // Keeps the kind of the column as well as its value: whole numbers come as qint64, reals as
    // double, the rest as text. NULL gives an invalid QVariant, which TParamTexts sends as NULL
    // again when the value is bound to another statement.
    QVariant AsValue(const char *AColumn) const override
    {
        const int C = Column(AColumn);
        if (PQgetisnull(FResult, FRow, C))
            return {};
        switch (PQftype(FResult, C)) {
        case CInt2:
        case CInt4:
        case CInt8: {
            const char *Text = PQgetvalue(FResult, FRow, C);
            qint64 Value = 0;
            std::from_chars(Text, Text + PQgetlength(FResult, FRow, C), Value);
            return QVariant(Value);
        }
        case CFloat4:
        case CFloat8:
        case CNumeric: return QVariant(AsFloat(AColumn));
        default: return QVariant(AsString(AColumn));
        }
    }

private:
    int ColumnCount() const override { return PQnfields(FResult); }
    const char *ColumnName(int AIndex) const override { return PQfname(FResult, AIndex); }

    // The order of these members matters: they are initialised as declared here, FResult from
    // FOwned and FRows from FResult. FOwned frees the result together with the query.
    const TPGResult FOwned;
    const PGresult *const FResult;
    const int FRows;
    int FRow = -1;
};

TPostgresStore::~TPostgresStore()
{
    if (FConnection)
        PQfinish(FConnection);
}

bool TPostgresStore::Open(const TDatabaseUrl &AUrl, QString &AError)
{
    FUrl = AUrl;
    FSilenceSeconds = GetDBServerTimeout();
    auto Parameters = AUrl.ConnectionParameters();
    // A server that does not answer is given up after a while instead of hanging the program.
    Parameters.append(
        qMakePair(QByteArray("connect_timeout"), QByteArray::number(std::min(CConnectSeconds, FSilenceSeconds))));
    Parameters.append(qMakePair(QByteArray("client_encoding"), QByteArray("UTF8")));
    std::vector<const char *> Keys, Values;
    // Keys and Values only point into the byte arrays of Parameters, so Parameters must stay
    // unchanged until libpq has read them.
    for (const auto &[Key, Value] : Parameters) {
        Keys.push_back(Key.constData());
        Values.push_back(Value.constData());
    }
    // libpq has no count of the parameters and reads the arrays up to a null key.
    Keys.push_back(nullptr);
    Values.push_back(nullptr);
    FConnection = PQconnectdbParams(Keys.data(), Values.data(), 0);
    if (PQstatus(FConnection) != CONNECTION_OK) {
        AError = QStringLiteral("the server at %1 port %2 refused or did not answer: %3")
                     .arg(AUrl.Host)
                     .arg(AUrl.Port)
                     .arg(OneLine(PQerrorMessage(FConnection)));
        // The message belongs to the connection, so it is copied into AError before the connection
        // is freed. The null pointer then keeps the destructor from freeing it twice and lets
        // CheckStore report that nothing is open.
        PQfinish(FConnection);
        FConnection = nullptr;
        return false;
    }
    // The server's notices ("already exists, skipping") are not for the user.
    PQsetNoticeProcessor(
        FConnection, [](void *, const char *) {}, nullptr);
    // Waiting for the server's answer can raise, but Open reports failure by its result, so the
    // error becomes AError. The connection is then closed by the destructor.
    try {
        return SetUpSession(AError);
    } catch (const EQMKError &E) {
        AError = E.Message();
        return false;
    }
}

// A libpq connection must not be used by two threads at once, so the new store connects by itself
// to the address kept in FUrl and has its own prepared statements and transaction.
std::unique_ptr<IStore> TPostgresStore::OpenAgain(QString &AError) const
{
    auto Store = std::make_unique<TPostgresStore>();
    if (!Store->Open(FUrl, AError))
        return nullptr;
    return Store;
}

bool TPostgresStore::SetUpSession(QString &AError)
{
    // Prepared statements, queued rows and an open transaction all end with the old session. After
    // a reconnection these fields would describe things the server no longer knows.
    FPrepared.clear();
    FPending = 0;
    FInTransaction = false;
    FGivenUp = false;
    // Sending never blocks: a server that stopped reading is waited for as one that stopped
    // answering. Connecting again turns it off.
    if (PQsetnonblocking(FConnection, 1) != 0) {
        AError = OneLine(PQerrorMessage(FConnection));
        return false;
    }
    // lock_timeout takes a bare number as milliseconds: 20000 lets the server wait 20 seconds for
    // a lock before it refuses with SQLSTATE 55P03.
    const QByteArray Settings = CSessionSettings
        + ("Set lock_timeout = " + QByteArray::number(TMainDataModule::BusyTimeout()));
    if (PQsendQuery(FConnection, Settings.constData()) != 1) {
        AError = OneLine(PQerrorMessage(FConnection));
        return false;
    }
    // The string holds several statements, each with its own result; Collect reads them all and
    // gives a fatal error preference over the others. No result at all counts as a fatal error in
    // PQresultStatus, and the cause is then taken from the connection.
    const TPGResult Result = Collect();
    const bool Ok = PQresultStatus(Result.get()) == PGRES_COMMAND_OK;
    if (!Ok)
        AError = OneLine(Result ? PQresultErrorMessage(Result.get()) : PQerrorMessage(FConnection));
    return Ok;
}

// Rewrites the ? marks as PostgreSQL's $1, $2 and so on, and counts them in ACount. "A = ? And B =
// 'x?'" becomes "A = $1 And B = 'x?'" with a count of 1, since a ? within quotes is plain text.
QByteArray TPostgresStore::NumberedParameters(const QString &ASQL, int &ACount)
{
    QString Result;
    Result.reserve(ASQL.size() + 16);
    ACount = 0;
    QChar Quote;
    for (const QChar C : ASQL) {
        // A doubled quote inside a literal closes it and opens it again at the next character, so
        // the text after it still counts as quoted.
        if (!Quote.isNull()) {
            if (C == Quote)
                Quote = QChar();
        } else if (C == u'\'' || C == u'"') {
            Quote = C;
        } else if (C == u'?') {
            Result += u'$' + QString::number(++ACount);
            continue;
        }
        Result += C;
    }
    return Result.toUtf8();
}

void TPostgresStore::CheckStore()
{
    if (!FConnection)
        throw EQMKError(QStringLiteral("The database is not open"));
    // After RaiseSilence has shut the socket down, libpq may still report a good connection until
    // it next uses it. FGivenUp makes sure that a new one is made.
    if (PQstatus(FConnection) == CONNECTION_OK && !FGivenUp)
        return;
    // A server restarted or given up since: connect again, unless a transaction was cut off with
    // the connection.
    const bool WasInTransaction = FInTransaction;
    // PQreset starts a new session with the same parameters, so SetUpSession has to run again.
    // That clears FInTransaction, hence the copy taken before. With a transaction cut off, an
    // error is raised even when the reconnection works, because its earlier statements are gone.
    PQreset(FConnection);
    QString Error;
    if (PQstatus(FConnection) != CONNECTION_OK || !SetUpSession(Error) || WasInTransaction)
        RaiseError();
}

const TPostgresStore::TPrepared &TPostgresStore::Prepare(const QString &ASQL)
{
    auto Prepared = FPrepared.find(ASQL);
    if (Prepared != FPrepared.end())
        return Prepared->second;
    // Queued rows would answer before the new statement does, and Collect would take their answers
    // for its own. A text that is already prepared sends nothing here and leaves the pipeline
    // running.
    FlushPipeline();
    int Count = 0;
    const QByteArray SQL = NumberedParameters(ASQL, Count);
    // Entries are removed only all together, with their session, so the size gives unused names:
    // qmk1, qmk2 and so on.
    const QByteArray Name = "qmk" + QByteArray::number(qulonglong(FPrepared.size() + 1));
    if (PQsendPrepare(FConnection, Name.constData(), SQL.constData(), Count, nullptr) != 1)
        RaiseError();
    TPGResult Result = Collect();
    if (PQresultStatus(Result.get()) != PGRES_COMMAND_OK)
        RaiseError(std::move(Result));
    return FPrepared.emplace(ASQL, TPrepared{Name, Count}).first->second;
}

namespace {

// Values go as text; the server takes each as the type its place in the statement asks for.
struct TParamTexts
{
    std::vector<QByteArray> Texts;
    std::vector<const char *> Values;

    // Values points into Texts, which gets its full size at once and does not grow, so the
    // pointers hold as long as this object lives. It has to outlive the call that sends them.
    TParamTexts(const QVariantList &AParams, int AExpected)
        : Texts(size_t(AParams.size())), Values(size_t(AParams.size()))
    {
        if (AParams.size() != AExpected)
            throw EQMKError(
                QStringLiteral("Database error: %1 values for %2 parameters").arg(AParams.size()).arg(AExpected));
        for (qsizetype I = 0; I < AParams.size(); ++I) {
            const QVariant &P = AParams[I];
            switch (P.typeId()) {
            // A null pointer is how libpq is told NULL. The continue skips the assignment below
            // the switch, which would turn it into an empty text.
            case QMetaType::UnknownType: Values[size_t(I)] = nullptr; continue;
            // The server reads "1" and "0" both as whole numbers and as booleans, so either type
            // of column takes them.
            case QMetaType::Bool: Texts[size_t(I)] = P.toBool() ? "1" : "0"; break;
            case QMetaType::Int:
            case QMetaType::LongLong: Texts[size_t(I)] = QByteArray::number(P.toLongLong()); break;
            // 17 significant digits are enough to get the same double back: 0.1 goes as
            // 0.10000000000000001.
            case QMetaType::Double: Texts[size_t(I)] = QByteArray::number(P.toDouble(), 'g', 17); break;
            default: Texts[size_t(I)] = P.toString().toUtf8();
            }
            Values[size_t(I)] = Texts[size_t(I)].constData();
        }
    }
};

// Answers are read after this many rows, so that neither side's buffers fill while the other
// waits.
constexpr int CPipelineRows = 500;

} // namespace

TPGResult TPostgresStore::Execute(const QString &ASQL, const QVariantList &AParams)
{
    // Rows queued earlier must be answered first, so that this statement sees them and an error
    // among them is raised before it runs.
    FlushPipeline();
    // Within a transaction a lost connection has to fail and not be replaced: a new session would
    // hold neither the earlier statements nor the write lock.
    if (!FInTransaction)
        CheckStore();
    const TPrepared &Prepared = Prepare(ASQL);
    const TParamTexts Params(AParams, Prepared.ParamCount);
    // Lengths and formats are left out because every value is text ended by a zero byte. The last
    // 0 asks for text results as well, which is what TPostgresQuery parses.
    if (PQsendQueryPrepared(FConnection, Prepared.Name.constData(), int(Params.Values.size()), Params.Values.data(),
                            nullptr, nullptr, 0)
        != 1)
        RaiseError();
    TPGResult Result = Collect();
    const ExecStatusType Status = PQresultStatus(Result.get());
    if (Status != PGRES_TUPLES_OK && Status != PGRES_COMMAND_OK)
        RaiseError(std::move(Result));
    return Result;
}

// Queues the statement without waiting for its answer, which spares a round trip for each row. A
// failure is raised by a later flush: at 500 queued rows, before another statement, or in Commit.
void TPostgresStore::AppendRow(const QString &ASQL, const QVariantList &AParams)
{
    if (!FInTransaction) {
        ExecQuery(ASQL, AParams);
        return;
    }
    FWrote = true;
    // Prepare comes before pipeline mode is checked, because for a new text it flushes the queue
    // and leaves that mode.
    const TPrepared &Prepared = Prepare(ASQL);
    const TParamTexts Params(AParams, Prepared.ParamCount);
    if (PQpipelineStatus(FConnection) == PQ_PIPELINE_OFF && PQenterPipelineMode(FConnection) != 1)
        RaiseError();
    if (PQsendQueryPrepared(FConnection, Prepared.Name.constData(), int(Params.Values.size()), Params.Values.data(),
                            nullptr, nullptr, 0)
        != 1)
        RaiseError();
    if (++FPending >= CPipelineRows)
        FlushPipeline();
}

void TPostgresStore::FlushPipeline()
{
    if (PQpipelineStatus(FConnection) == PQ_PIPELINE_OFF)
        return;
    FPending = 0;
    // The sync marks the end of the queue. When a row fails, the server skips the ones behind it
    // up to this mark, then takes statements again.
    if (PQpipelineSync(FConnection) != 1)
        RaiseError();
    // Each row's answer and a null after it, then the answer to the sync.
    TPGResult Error;
    for (;;) {
        Await();
        TPGResult Result(PQgetResult(FConnection));
        if (!Result) {
            // On a working connection a null only separates two answers. On a lost one nulls would
            // come without end, so the loop has to stop here.
            if (PQstatus(FConnection) != CONNECTION_OK)
                RaiseError(std::move(Error));
            continue;
        }
        const ExecStatusType Status = PQresultStatus(Result.get());
        if (Status == PGRES_PIPELINE_SYNC)
            break;
        // The rows skipped after a failure answer PGRES_PIPELINE_ABORTED, which tells no cause, so
        // the first fatal error is the one kept.
        if (Status == PGRES_FATAL_ERROR && !Error)
            Error = std::move(Result);
    }
    // Pipeline mode is left before the error is raised, so that the rollback that follows can be
    // sent as a plain statement.
    PQexitPipelineMode(FConnection);
    if (Error)
        RaiseError(std::move(Error));
}

// Runs a fixed text unprepared and without values, as for Begin and Commit. AWaitMs lengthens the
// allowed silence for a statement that the server may hold back while it waits for a lock.
TPGResult TPostgresStore::ExecuteText(const char *ASQL, int AWaitMs)
{
    FlushPipeline();
    if (PQsendQuery(FConnection, ASQL) != 1)
        RaiseError();
    TPGResult Result = Collect(AWaitMs);
    const ExecStatusType Status = PQresultStatus(Result.get());
    if (Status != PGRES_TUPLES_OK && Status != PGRES_COMMAND_OK)
        RaiseError(std::move(Result));
    return Result;
}

std::unique_ptr<TQuery> TPostgresStore::OpenQuery(const QString &ASQL, const QVariantList &AParams)
{
    return std::make_unique<TPostgresQuery>(Execute(ASQL, AParams));
}

int TPostgresStore::ExecQuery(const QString &ASQL, const QVariantList &AParams)
{
    if (!FInTransaction) {
        // A write outside a transaction takes the lock and counts as a change like any other.
        int Changed = 0;
        BeginTransaction();
        try {
            // This second call finds FInTransaction set and goes on to the part below. When Commit
            // fails it has rolled back already, and the Rollback in the handler then does nothing.
            Changed = ExecQuery(ASQL, AParams);
            Commit();
        } catch (...) {
            Rollback();
            throw;
        }
        return Changed;
    }
    FWrote = true;
    const TPGResult Result = Execute(ASQL, AParams);
    // PQcmdTuples gives the count as text, "3" for an update of three rows, and an empty string
    // for statements such as Create Table, which atoi reads as 0.
    return std::atoi(PQcmdTuples(Result.get()));
}

void TPostgresStore::BeginTransaction()
{
    CheckStore();
    ExecuteText("Begin");
    // Set before the lock is asked for: Rollback does nothing while this is false, and a refused
    // lock would leave the server's transaction open.
    FInTransaction = true;
    FWrote = false;
    try {
        // The server answers once the lock is free or its lock_timeout has passed.
        const QByteArray Lock = "Select pg_advisory_xact_lock(" + QByteArray::number(CWriteLock) + ")";
        // The server releases this kind of lock by itself when the transaction ends, so nothing
        // unlocks it. It sends nothing while waiting, so the busy timeout is added to the silence
        // that is allowed.
        ExecuteText(Lock.constData(), TMainDataModule::BusyTimeout());
    } catch (...) {
        Rollback();
        throw;
    }
}

void TPostgresStore::Commit()
{
    if (!FInTransaction)
        throw EQMKError(QStringLiteral("Database error: no transaction to commit"));
    try {
        // Counted in the same transaction as the rows, so other clients see the new number exactly
        // when they can see the changes.
        if (FWrote)
            ExecuteText("Update QMKStore Set Changes = Changes + 1");
        // Emptied before FCommitting is set. A failure up to here has surely stored nothing, while
        // a connection lost during the commit leaves the outcome unknown, and the error texts
        // differ by that flag.
        FlushPipeline();
        FCommitting = true;
        const TPGResult Result = ExecuteText("Commit");
        FCommitting = false;
        // A transaction that failed earlier ends rolled back, with no error of its own.
        const bool Committed = qstrcmp(PQcmdStatus(Result.get()), "COMMIT") == 0;
        // The server has ended the transaction either way, so the Rollback in the handler below
        // has nothing left to send.
        FInTransaction = false;
        if (!Committed)
            throw EQMKError(QStringLiteral("Database error: the server rolled the changes back"));
    } catch (...) {
        FCommitting = false;
        Rollback();
        throw;
    }
    // Only a commit that succeeded is counted, because DataVersion takes this number off the
    // stored one.
    if (FWrote)
        ++FOwnChanges;
}

// Logs its own database errors and does not raise them, since it runs in handlers whose first
// error has to reach the caller. Without an open transaction it does nothing, so calling it twice
// does no harm.
void TPostgresStore::Rollback()
{
    if (!FInTransaction)
        return;
    try {
        FlushPipeline();
    } catch (const EQMKError &E) {
        // the rows sent are rolled back with the rest
        qCWarning(LogStore).noquote() << "Reading the answers to the rows sent before a rollback failed:"
                                      << E.Message();
    }
    // Reading the answers may just have given the server up. RaiseSilence has then cleared the
    // transaction and shut the socket, so there is nobody to send to.
    if (FGivenUp)
        return;
    FInTransaction = false;
    try {
        if (PQsendQuery(FConnection, "Rollback") == 1)
            Collect();
    } catch (const EQMKError &E) {
        // a server gone silent has the connection closed, which rolls the transaction back
        qCWarning(LogStore).noquote() << "The rollback on" << FUrl.Redacted() << "failed:" << E.Message();
    }
}

int TPostgresStore::StoredSchemaVersion()
{
    // to_regclass gives NULL for a missing table where a plain Select would fail, and a failed
    // statement spoils the transaction around it. Booleans arrive as the text "t" or "f".
    auto Query = OpenQuery(QStringLiteral("Select to_regclass('qmkstore') Is Not Null As E"), {});
    if (!Query->Next() || Query->AsString("E") != u"t")
        return 0;
    Query = OpenQuery(QStringLiteral("Select SchemaVersion From QMKStore"), {});
    return Query->Next() ? Query->AsInteger("SchemaVersion") : 0;
}

void TPostgresStore::SetStoredSchemaVersion(int AVersion)
{
    ExecQuery(QStringLiteral("Create Table If Not Exists QMKStore (SchemaVersion Integer Not Null, "
                             "Changes BigInt Not Null)"),
              {});
    // The Insert runs only when the Update found no row, so the table keeps a single row and a
    // change of version does not set Changes back to 0. Without a transaction of the caller, each
    // of these statements commits by itself.
    if (ExecQuery(QStringLiteral("Update QMKStore Set SchemaVersion = ?"), {AVersion}) == 0)
        ExecQuery(QStringLiteral("Insert Into QMKStore (SchemaVersion, Changes) Values (?, 0)"), {AVersion});
}

// Lists views, materialized views and foreign tables besides plain and partitioned tables, in the
// schema where unqualified names are created. The server folds unquoted names, so QMKStore comes
// back as qmkstore.
QStringList TPostgresStore::TableNames()
{
    QStringList Result;
    // The catalogue itself: its information_schema views cost the server more than the rest of
    // opening the store.
    auto Query = OpenQuery(QStringLiteral("Select C.relname As table_name From pg_catalog.pg_class C Join "
                                          "pg_catalog.pg_namespace N On N.oid = C.relnamespace Where N.nspname = "
                                          "current_schema() And C.relkind In ('r', 'p', 'v', 'm', 'f')"),
                           {});
    while (Query->Next())
        Result.append(Query->AsString("table_name"));
    return Result;
}

// lower(?) follows the server's folding of unquoted names, so the table may be given in mixed
// case. System columns have numbers below 1, and dropped columns stay in the catalogue, hence the
// last two conditions. An unknown table gives an empty list.
QStringList TPostgresStore::ColumnNames(const QString &ATable)
{
    QStringList Result;
    auto Query = OpenQuery(QStringLiteral("Select A.attname As column_name From pg_catalog.pg_attribute A Join "
                                          "pg_catalog.pg_class C On C.oid = A.attrelid Join pg_catalog.pg_namespace N "
                                          "On N.oid = C.relnamespace Where N.nspname = current_schema() And "
                                          "C.relname = lower(?) And A.attnum > 0 And Not A.attisdropped"),
                           {ATable});
    while (Query->Next())
        Result.append(Query->AsString("column_name"));
    return Result;
}

QString TPostgresStore::SchemaStatement(const char *AStatement) const
{
    // SQLite's types as PostgreSQL's: 64-bit whole numbers, double reals, and texts compared and
    // ordered by their bytes, as the file does, whatever the server's locale.
    static const QRegularExpression Integer(QStringLiteral("\\bInteger\\b"));
    static const QRegularExpression Real(QStringLiteral("\\bReal\\b"));
    static const QRegularExpression Text(QStringLiteral("\\bText\\b"));
    // Only whole words in exactly this case are replaced: "Name Text Not Null" becomes "Name Text
    // Collate "C" Not Null". A column in the schema must therefore not be named Integer, Real or
    // Text itself.
    QString Result = QString::fromLatin1(AStatement);
    Result.replace(Integer, QStringLiteral("BigInt"));
    Result.replace(Real, QStringLiteral("Double Precision"));
    Result.replace(Text, QStringLiteral("Text Collate \"C\""));
    return Result;
}

qint64 TPostgresStore::DataVersion()
{
    // Outside a transaction the statement checks the connection first.
    auto Query = OpenQuery(QStringLiteral("Select Changes From QMKStore"), {});
    // A commit made here raises both numbers and cancels out. If this connection commits twice and
    // another client once, Changes goes from 10 to 13 and FOwnChanges from 0 to 2, so the result
    // moves from 10 to 11.
    return (Query->Next() ? Query->AsValue("Changes").toLongLong() : 0) - FOwnChanges;
}

// Always throws. The cause comes from the failed result when there is one, else from the
// connection, and the wording depends on whether the connection still stands.
void TPostgresStore::RaiseError(TPGResult AResult)
{
    const QString Name = FUrl.Redacted();
    QString Cause;
    QByteArray State;
    if (AResult) {
        State = PQresultErrorField(AResult.get(), PG_DIAG_SQLSTATE);
        const char *Primary = PQresultErrorField(AResult.get(), PG_DIAG_MESSAGE_PRIMARY);
        Cause = OneLine(Primary ? Primary : PQresultErrorMessage(AResult.get()));
    }
    if (Cause.isEmpty())
        Cause = OneLine(PQerrorMessage(FConnection));
    if (PQstatus(FConnection) != CONNECTION_OK) {
        // The server rolls back what a lost connection had not committed. Clearing the flag keeps
        // Rollback from sending anything and lets the next statement connect again.
        FInTransaction = false;
        if (Cause.endsWith(u'.'))
            Cause.chop(1); // the message goes on after it
        if (FCommitting)
            throw EQMKError(QStringLiteral("The connection to the database server at %1 port %2 was lost while it "
                                           "committed the changes: %3. Whether they were stored is unknown; the "
                                           "next command will show whether they were (whether the new version is "
                                           "listed, say).")
                                .arg(FUrl.Host)
                                .arg(FUrl.Port)
                                .arg(Cause));
        throw EQMKError(QStringLiteral("The connection to the database server at %1 port %2 was lost: %3. Nothing "
                                       "was stored by the last step; try again when the server is back.")
                            .arg(FUrl.Host)
                            .arg(FUrl.Port)
                            .arg(Cause));
    }
    // Both codes are reported as a store locked by another program, with the busy timeout as the
    // time waited.
    if (State == CLockNotAvailable || State == CQueryCanceled)
        throw EQMKError(StoreLockedMessage(Name, TMainDataModule::BusyTimeout()));
    throw EQMKError(QStringLiteral("Database error (%1): %2").arg(Name, Cause));
}

// Returns once everything is sent and PQgetResult can answer without blocking. Raises when the
// server sends nothing for FSilenceSeconds plus AWaitMs.
void TPostgresStore::Await(int AWaitMs)
{
    using TClock = std::chrono::steady_clock;
    const auto Allowed = std::chrono::milliseconds(qint64(FSilenceSeconds) * 1000 + AWaitMs);
    auto Deadline = TClock::now() + Allowed;
    for (;;) {
        const int Unsent = PQflush(FConnection);
        if (Unsent < 0)
            RaiseError();
        if (Unsent == 0 && !PQisBusy(FConnection))
            return;
        const qint64 Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now()).count();
        if (Left <= 0)
            RaiseSilence(AWaitMs);
        // Input is watched even while there is something to send: a server whose answers are not
        // read may stop reading, and both sides would then wait for each other.
        pollfd Socket{PQsocket(FConnection), short(Unsent ? POLLIN | POLLOUT : POLLIN), 0};
        // One poll lasts at most a minute, which also keeps the value within an int. After a
        // timeout or an interrupting signal the loop works out the remaining time afresh.
        const int Ready = ::poll(&Socket, 1, int(std::min<qint64>(Left, 60000)));
        if (Ready < 0 && errno != EINTR)
            throw EQMKError(QStringLiteral("Database error (%1): %2")
                                .arg(FUrl.Redacted(), QString::fromLocal8Bit(std::strerror(errno))));
        // Only what the server sends shows it is alive: a stopped server's kernel still takes
        // what is written to it until its buffers are full.
        if (Ready > 0 && (Socket.revents & (POLLIN | POLLERR | POLLHUP))) {
            if (PQconsumeInput(FConnection) != 1)
                RaiseError();
            // The limit is on silence and not on the whole statement: with 30 seconds allowed, a
            // server that sends something every 20 seconds is never given up.
            Deadline = TClock::now() + Allowed;
        }
    }
}

// Reads on to the null that ends a command, because libpq takes no new one before that. Of several
// results the last is kept, but a fatal error is not replaced by what follows it. Null when no
// result came.
TPGResult TPostgresStore::Collect(int AWaitMs)
{
    TPGResult Kept;
    for (;;) {
        Await(AWaitMs);
        TPGResult Result(PQgetResult(FConnection));
        if (!Result)
            return Kept;
        if (!Kept || PQresultStatus(Kept.get()) != PGRES_FATAL_ERROR)
            Kept = std::move(Result);
    }
}

void TPostgresStore::RaiseSilence(int AWaitMs)
{
    // Copied before the flag is cleared, because the message below still depends on it.
    const bool Committing = FCommitting;
    FCommitting = false;
    FInTransaction = false;
    FPending = 0;
    // The connection object itself is kept, so that CheckStore can reset it for the next command.
    FGivenUp = true;
    // The server sees the connection end when it runs again, and rolls back what was not
    // committed, releasing the write lock; libpq notices it at once on any later call.
    ::shutdown(PQsocket(FConnection), SHUT_RDWR);
    // The time named includes the extra wait: a limit of 30 seconds and an AWaitMs of 20000 give
    // "50 seconds".
    const QString Server = QStringLiteral("The database server at %1 port %2 sent nothing for %3")
                               .arg(FUrl.Host)
                               .arg(FUrl.Port)
                               .arg(Seconds(FSilenceSeconds + AWaitMs / 1000));
    if (Committing)
        throw EQMKError(Server
                        + QStringLiteral(" after it was asked to commit the changes: whether they were stored is "
                                         "unknown. The next command will show whether they were (whether the new "
                                         "version is listed, say)."));
    throw EQMKError(Server
                    + QStringLiteral(" and was given up (DBServerTimeout in QMK.ini sets how long to wait). Nothing "
                                     "was stored by the last step; try again when the server answers."));
}
