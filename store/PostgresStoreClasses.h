#pragma once

#include "DatabaseUrlUtils.h"
#include "PostgresResultUtils.h"
#include "StoreClasses.h"

#include <unordered_map>

struct pg_conn;

// A store on a PostgreSQL server, shared by every client pointed at it. Every transaction takes
// one transaction-level advisory lock, as a file's transaction takes the file's write lock: the
// checks made inside it (a version name still free) hold until it commits. Each committed write
// counts up QMKStore.Changes, from which every client tells whether others have written. The
// connection never blocks: every wait for the server is bounded by how long it may send nothing
// (DBServerTimeout), since a stopped server's kernel keeps the connection up.
class TPostgresStore : public IStore
{
public:
    TPostgresStore() = default;
    ~TPostgresStore() override;
    TPostgresStore(const TPostgresStore &) = delete;
    TPostgresStore &operator=(const TPostgresStore &) = delete;

    // Connects; false with the host and the server's reason in AError.
    bool Open(const TDatabaseUrl &AUrl, QString &AError);

    QString Name() const override { return FUrl.Redacted(); }
    std::unique_ptr<IStore> OpenAgain(QString &AError) const override;
    bool IsServer() const override { return true; }
    std::unique_ptr<TQuery> OpenQuery(const QString &ASQL, const QVariantList &AParams) override;
    int ExecQuery(const QString &ASQL, const QVariantList &AParams) override;
    // Inside a transaction: sent in libpq's pipeline mode, answers read every few hundred rows and
    // before anything else runs.
    void AppendRow(const QString &ASQL, const QVariantList &AParams) override;
    void BeginTransaction() override;
    void Commit() override;
    void Rollback() override;
    int StoredSchemaVersion() override;
    void SetStoredSchemaVersion(int AVersion) override;
    QStringList TableNames() override;
    QStringList ColumnNames(const QString &ATable) override;
    QString SchemaStatement(const char *AStatement) const override;
    QString NewIDExpression() const override { return QStringLiteral("'{' || upper(gen_random_uuid()::text) || '}'"); }
    QString KeepCopy(int) override { return {}; }
    qint64 DataVersion() override;
    void CheckStore() override;

    // "?" marks become "$1", "$2", ... outside quoted texts and names.
    static QByteArray NumberedParameters(const QString &ASQL, int &ACount);

private:
    struct TPrepared
    {
        QByteArray Name;
        int ParamCount;
    };
    // The statement of ASQL, prepared on the connection at its first use.
    const TPrepared &Prepare(const QString &ASQL);
    // Reads the answers to the rows sent in pipeline mode and leaves it; raises the first error.
    void FlushPipeline();
    // Runs ASQL with AParams as a statement prepared once per connection; the result is good.
    TPGResult Execute(const QString &ASQL, const QVariantList &AParams);
    // Runs a statement without parameters; the result is good. AWaitMs: how long the server
    // may rightly sit on it (a lock wait), on top of the silence it is allowed.
    TPGResult ExecuteText(const char *ASQL, int AWaitMs = 0);
    // Sends what libpq holds and waits until a result is read whole; raises when the server sends
    // nothing for the silence limit and AWaitMs more.
    void Await(int AWaitMs = 0);
    // The results of what was sent, as PQexec gives them: the first error, else the last one.
    TPGResult Collect(int AWaitMs = 0);
    // Gives the connection up after the server went silent, and says so.
    [[noreturn]] void RaiseSilence(int AWaitMs);
    // Raises the error of AResult, or of the connection when it is null.
    [[noreturn]] void RaiseError(TPGResult AResult = nullptr);
    // The connection's settings for this program, after connecting and reconnecting.
    bool SetUpSession(QString &AError);

    pg_conn *FConnection = nullptr;
    TDatabaseUrl FUrl;
    std::unordered_map<QString, TPrepared> FPrepared;
    int FPending = 0; // rows sent in pipeline mode whose answers are unread
    int FSilenceSeconds = 60;
    bool FInTransaction = false;
    bool FWrote = false;
    bool FCommitting = false; // the commit is sent: a lost answer leaves its outcome unknown
    bool FGivenUp = false; // went silent: the next statement connects again
    // The changes this connection has counted up: those of others are the rest.
    qint64 FOwnChanges = 0;
};
