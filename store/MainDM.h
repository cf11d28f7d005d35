#pragma once

#include "DateTimeUtils.h"

#include <QHash>
#include <QString>
#include <QVariantList>

#include <memory>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// Text forms of values as they are stored and bound.
int StrToIntOrZero(const QString &AText);
// A ratio with exactly two decimals and "." as separator: 12.5 gives "12.50".
QString FloatToSQL(double AValue);
// "yyyy-MM-dd hh:mm:ss", or NULL (an invalid QVariant) when the value is 0 or below.
QVariant DateTimeToSQL(TDateTime AValue);
// The same with milliseconds, for count times, so that two counts in one second still order.
QString CountTimeToSQL(TDateTime AValue);
// Bounds of a date range: any time after the start of the From day, before 23:59:59 of the To day.
QString DateToSQLFrom(TDateTime AValue);
QString DateToSQLTo(TDateTime AValue);
// Parses the stored forms; 0 for NULL, empty or malformed text.
TDateTime SQLToDateTime(const QString &AText);

class TQuery;

// The one database connection: the encrypted file data folder + DBName, keyed with DBPassword.
class TMainDataModule
{
public:
    TMainDataModule() = default;
    ~TMainDataModule();
    TMainDataModule(const TMainDataModule &) = delete;
    TMainDataModule &operator=(const TMainDataModule &) = delete;

    // Opens the database file named by the settings; false when it cannot be opened as a database
    // with the password (LastError tells why). A missing file is not created.
    bool InitialInstance();
    // Opens AFileName with APassword; the same rules. ACreate: a missing file is created empty.
    bool OpenFile(const QString &AFileName, const QString &APassword, bool ACreate = false);
    void DestroyInstance();

    const QString &LastError() const { return FLastError; }

    // Runs a statement that returns rows.
    std::unique_ptr<TQuery> OpenQuery(const QString &ASQL, const QVariantList &AParams = {});
    // Runs a statement without rows; returns the number of rows changed.
    int ExecQuery(const QString &ASQL, const QVariantList &AParams = {});

    void BeginTransaction();
    void Commit();
    void Rollback();

    // The layout this program reads and writes, kept in the file as its user version.
    static constexpr int CSchemaVersion = 3;
    // The open file's layout: its user version; 1 for a file with this program's tables made
    // before the layout was recorded; 0 for a file without them.
    int SchemaVersion();
    // Brings an open file of an older layout to CSchemaVersion in one transaction, after keeping a
    // copy of it as it was beside it ("<file>.v<old version>.bak"). A failed step rolls everything
    // back, removes the copy and raises an error saying so.
    void Migrate();
    // Whether the open database holds the tables of this program with the columns of its layout
    // version, and that version is one this program knows.
    bool HasSchema();
    void CreateSchema();
    // Creates a new database file with the schema, and its folder when missing.
    static void CreateDatabase(const QString &AFileName, const QString &APassword);

    // How long a statement waits for another program's lock before it fails (milliseconds).
    static void SetBusyTimeout(int AMilliseconds) { FBusyTimeout = AMilliseconds; }
    static int BusyTimeout() { return FBusyTimeout; }

    // A number that changes whenever another connection (another program) has committed a change
    // to the file since this connection last looked. Raises CheckFile's errors first.
    qint64 DataVersion();
    // Raises an error naming the file when the open file has been deleted or replaced since it
    // was opened. Every write outside a transaction, and so every transaction, checks first: the
    // write would otherwise go where nobody reads it.
    void CheckFile();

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
    friend class TQuery;

    // The statement of ASQL, prepared once; a second use while the first is open gets its own.
    sqlite3_stmt *TakeStatement(const QString &ASQL, TCachedStatement *&ACached);
    void ReturnStatement(sqlite3_stmt *AStatement, TCachedStatement *ACached);

    sqlite3 *FConnection = nullptr;
    QString FFileName;
    // The file's identity when it was opened.
    quint64 FDevice = 0, FInode = 0;
    QString FLastError;
    std::unordered_map<QString, TCachedStatement> FStatements;
    // Long enough for another program to store a count of tens of thousands of files.
    static inline int FBusyTimeout = 20000;
};

// One statement with bound parameters; rows are read by column name.
class TQuery
{
public:
    TQuery(TMainDataModule &AModule, const QString &ASQL, const QVariantList &AParams);
    ~TQuery();
    TQuery(const TQuery &) = delete;
    TQuery &operator=(const TQuery &) = delete;

    // Steps to the next row; false when there is none.
    bool Next();
    QString AsString(const char *AColumn) const;
    int AsInteger(const char *AColumn) const;
    double AsFloat(const char *AColumn) const;
    TDateTime AsDateTime(const char *AColumn) const;

private:
    int Column(const char *AName) const;

    TMainDataModule &FModule;
    TMainDataModule::TCachedStatement *FCached = nullptr; // set while FStatement is taken
    sqlite3_stmt *FStatement = nullptr;
    mutable std::vector<std::pair<const char *, int>> FColumnCache;
};
