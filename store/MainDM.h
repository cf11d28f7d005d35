#pragma once

#include "DateTimeUtils.h"
#include "ErrorUtils.h"
#include "StoreClasses.h"

#include <QString>
#include <QVariantList>

#include <memory>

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
TDateTime SQLToDateTime(const char *AText, qsizetype ASize);

class IStore;

// The store that the settings file names (DBServer) cannot be opened. The message names the
// settings file and the key after the cause: the setting is what the user can mend.
class EStoreSettingError : public EQMKError
{
public:
    explicit EStoreSettingError(const QString &ACause);
};

// The one connection to the store: the embedded encrypted file (data folder + DBName, keyed with
// DBPassword), or the PostgreSQL server that DBServer (or --database) names.
class TMainDataModule
{
public:
    TMainDataModule();
    ~TMainDataModule();
    TMainDataModule(const TMainDataModule &) = delete;
    TMainDataModule &operator=(const TMainDataModule &) = delete;

    // Opens the store named by the settings; false when it cannot be opened (LastError tells
    // why). A missing file is not created.
    bool InitialInstance();
    // Opens the store named by the settings for the program's use, raising what stands in the way.
    // A missing database file is replaced by the spare copy "QMK.abf" when there is one, else
    // created empty; a server's empty database gets the tables. A file that exists but cannot be
    // opened is left alone and the error names it and the cause, as is one made by a newer
    // version of the program. One of an older layout is brought up to date (see Migrate).
    // EStoreSettingError when the server that the settings file names cannot be opened or used.
    void OpenStore();
    // Opens AFileName with APassword; the same rules. ACreate: a missing file is created empty.
    bool OpenFile(const QString &AFileName, const QString &APassword, bool ACreate = false);
    // Connects to the server AUrl names; false when the address is wrong or the server cannot be
    // reached or refuses (LastError names the host and the server's reason).
    bool OpenServer(const QString &AUrl);
    // Opens another connection to the store AModule has open, for another thread; false with the
    // reason in LastError.
    bool OpenAgain(const TMainDataModule &AModule);
    void DestroyInstance();

    const QString &LastError() const { return FLastError; }
    bool IsServer() const;
    // The store in messages: the file name, or the server's address without its password.
    QString StoreName() const;

    // Runs a statement that returns rows.
    std::unique_ptr<TQuery> OpenQuery(const QString &ASQL, const QVariantList &AParams = {});
    // Runs a statement without rows; returns the number of rows changed.
    int ExecQuery(const QString &ASQL, const QVariantList &AParams = {});
    // Runs a statement whose count of changed rows is not needed; its error may show only by the
    // commit of the transaction it is in.
    void AppendRow(const QString &ASQL, const QVariantList &AParams);
    // See IStore::NewIDExpression.
    QString NewIDExpression() const;

    // Holds the store for writing until Commit or Rollback.
    void BeginTransaction();
    void Commit();
    void Rollback();

    // The layout this program reads and writes, kept in the store.
    static constexpr int CSchemaVersion = 5;
    // The open store's layout: its recorded version; 1 for a file with this program's tables made
    // before the layout was recorded; 0 for a store without them.
    int SchemaVersion();
    // Brings a store of an older layout to CSchemaVersion in one transaction, after keeping a
    // copy of a file as it was beside it ("<file>.v<old version>.bak"). A failed step rolls
    // everything back, removes the copy and raises an error saying so.
    void Migrate();
    // Whether the open store holds the tables of this program with the columns of its layout
    // version, and that version is one this program knows.
    bool HasSchema();
    // Whether the store holds none of this program's tables.
    bool IsEmpty();
    // Makes the tables, unless another client made them first.
    void CreateSchema();
    // Creates a new database file with the schema, and its folder when missing.
    static void CreateDatabase(const QString &AFileName, const QString &APassword);

    // How long a statement waits for another program's lock before it fails (milliseconds).
    static void SetBusyTimeout(int AMilliseconds) { FBusyTimeout = AMilliseconds; }
    static int BusyTimeout() { return FBusyTimeout; }

    // A number that changes whenever another client has committed a change to the store since
    // this connection last looked. Raises an error first when nothing can be stored: a file
    // deleted or replaced since it was opened (a write would go where nobody reads it), a server
    // connection lost for good.
    qint64 DataVersion();

    // Copies every row of the program's tables, deleted ones included, into ATarget, which must
    // hold none yet, in one transaction of ATarget; returns the number of rows copied.
    int CopyTo(TMainDataModule &ATarget);

    // Whether AUrl leads to a store this program can use, in a sentence for the user that never
    // holds the password.
    static bool TestConnection(const QString &AUrl, QString &AMessage);

private:
    IStore &Store() const;
    void OpenStoreOfSettings();

    std::unique_ptr<IStore> FStore;
    QString FLastError;
    // Long enough for another program to store a count of tens of thousands of files.
    static inline int FBusyTimeout = 20000;
};
