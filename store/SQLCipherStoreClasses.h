#pragma once

#include "StoreClasses.h"

#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

// The embedded store: one SQLite file encrypted by SQLCipher with the database password.
class TSQLCipherStore : public IStore
{
public:
    TSQLCipherStore() = default;
    ~TSQLCipherStore() override;
    TSQLCipherStore(const TSQLCipherStore &) = delete;
    TSQLCipherStore &operator=(const TSQLCipherStore &) = delete;

    // Opens AFileName with APassword; false when it cannot be opened as a database with the
    // password, with the reason in AError. ACreate: a missing file is created empty.
    bool Open(const QString &AFileName, const QString &APassword, bool ACreate, QString &AError);

    QString Name() const override { return FFileName; }
    std::unique_ptr<IStore> OpenAgain(QString &AError) const override;
    bool IsServer() const override { return false; }
    std::unique_ptr<TQuery> OpenQuery(const QString &ASQL, const QVariantList &AParams) override;
    int ExecQuery(const QString &ASQL, const QVariantList &AParams) override;
    void BeginTransaction() override;
    void Commit() override;
    void Rollback() override;
    int StoredSchemaVersion() override;
    void SetStoredSchemaVersion(int AVersion) override;
    QStringList TableNames() override;
    QStringList ColumnNames(const QString &ATable) override;
    QString NewIDExpression() const override { return QStringLiteral("qmk_new_id()"); }
    QString SchemaStatement(const char *AStatement) const override { return QString::fromLatin1(AStatement); }
    QString KeepCopy(int AVersion) override;
    qint64 DataVersion() override;
    void CheckStore() override;

    // Raises the connection's last error. A busy database, one that cannot be written and a
    // damaged file get messages of their own that name the file; any other error is prefixed with
    // AWhat.
    [[noreturn]] void RaiseError(const QString &AWhat) const;

    struct TCachedStatement
    {
        sqlite3_stmt *Statement = nullptr;
        bool InUse = false;
    };

private:
    friend class TSQLCipherQuery;

    void Close();
    bool InTransaction() const;
    // The statement of ASQL, prepared once; a second use while the first is open gets its own.
    sqlite3_stmt *TakeStatement(const QString &ASQL, TCachedStatement *&ACached);
    void ReturnStatement(sqlite3_stmt *AStatement, TCachedStatement *ACached);
    qint64 PragmaValue(const char *APragma);

    sqlite3 *FConnection = nullptr;
    QString FFileName;
    QString FPassword;
    // The file's identity when it was opened.
    quint64 FDevice = 0, FInode = 0;
    std::unordered_map<QString, TCachedStatement> FStatements;
    // The statement taken last, known by the data of its text when that is a literal: row after row
    // is stored by the same literal, and looking it up in the map costs a hash of the whole text.
    const QChar *FLastText = nullptr;
    TCachedStatement *FLastCached = nullptr;
};
