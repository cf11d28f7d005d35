#pragma once

#include "DateTimeUtils.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <utility>
#include <vector>

// One statement with bound parameters; rows are read by column name, without regard to case.
class TQuery
{
public:
    virtual ~TQuery() = default;
    // Steps to the next row; false when there is none.
    virtual bool Next() = 0;
    virtual QString AsString(const char *AColumn) const = 0;
    virtual int AsInteger(const char *AColumn) const = 0;
    // A whole number of 64 bits, as totals over many files need.
    virtual qint64 AsLargeInt(const char *AColumn) const = 0;
    virtual double AsFloat(const char *AColumn) const = 0;
    virtual TDateTime AsDateTime(const char *AColumn) const = 0;
    // The value as stored: an invalid QVariant for NULL, else a whole number, a real or a text.
    virtual QVariant AsValue(const char *AColumn) const = 0;

protected:
    // The index of the column AName, looked up once per name: readers pass the same literals for
    // every row.
    int Column(const char *AName) const;
    virtual int ColumnCount() const = 0;
    virtual const char *ColumnName(int AIndex) const = 0;

private:
    mutable std::vector<std::pair<const char *, int>> FColumnCache;
};

// Where the rows are kept: the embedded encrypted file or a database server. Both hold the same
// tables and run the same statements, written in the SQL both understand; what differs is behind
// this interface.
class IStore
{
public:
    virtual ~IStore() = default;

    // The store in messages: the file name, or the server's address without its password.
    virtual QString Name() const = 0;
    // Another connection to the same store, for another thread; null with the reason in AError.
    virtual std::unique_ptr<IStore> OpenAgain(QString &AError) const = 0;
    virtual bool IsServer() const = 0;

    // ASQL marks parameters with "?".
    virtual std::unique_ptr<TQuery> OpenQuery(const QString &ASQL, const QVariantList &AParams) = 0;
    // Runs a statement that changes rows; returns the number of rows changed.
    virtual int ExecQuery(const QString &ASQL, const QVariantList &AParams) = 0;
    // Runs a statement whose count of changed rows nobody needs (the rows of a count): a server
    // store may send it on without waiting for the answer, an error then showing by the commit.
    virtual void AppendRow(const QString &ASQL, const QVariantList &AParams) { ExecQuery(ASQL, AParams); }

    // A transaction holds the store for writing from its beginning: no other client writes until
    // it ends, so a check made inside it still holds at the commit.
    virtual void BeginTransaction() = 0;
    virtual void Commit() = 0;
    // Does nothing outside a transaction.
    virtual void Rollback() = 0;

    // The layout version the store records; 0 when it records none.
    virtual int StoredSchemaVersion() = 0;
    // Inside a transaction.
    virtual void SetStoredSchemaVersion(int AVersion) = 0;
    virtual QStringList TableNames() = 0;
    virtual QStringList ColumnNames(const QString &ATable) = 0;
    // A statement that makes or changes a table, in the store's own types.
    virtual QString SchemaStatement(const char *AStatement) const = 0;
    // An expression that gives a new row identifier (see CreateGUIDString) for each row a
    // statement makes.
    virtual QString NewIDExpression() const = 0;
    // Keeps a copy of the store as it is before its layout changes; returns where, or an empty
    // text when the store is not a file (a server has its own backups, and the change runs in one
    // transaction). Raises an error when the copy cannot be made.
    virtual QString KeepCopy(int AVersion) = 0;

    // A number that changes whenever another client has committed a change since this one last
    // looked. Raises CheckStore's errors first.
    virtual qint64 DataVersion() = 0;
    // Raises an error when nothing can be stored: a file deleted or replaced since it was opened,
    // a server connection lost for good.
    virtual void CheckStore() = 0;
};

// The messages both stores give for the same trouble.
QString StoreLockedMessage(const QString &AStoreName, int ABusyTimeout);
