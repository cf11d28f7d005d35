#include "SQLCipherStoreClasses.h"

#include "DataFolderUtils.h"
#include "ErrorUtils.h"
#include "FileModeUtils.h"
#include "GUIDUtils.h"
#include "MainDM.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#define SQLITE_HAS_CODEC
#include <sqlcipher/sqlite3.h>

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace {

// The key of a file as SQLCipher derives it from the password and the salt the file begins with
// (PBKDF2-HMAC-SHA1, 64000 rounds, 32 bytes), as SQLite's raw-key form x'...'. The derivation is
// the whole cost of opening a file; the connections that threads open again, and each program
// that opens the file many times, derive it once. Empty when the file holds no salt yet (a new
// file gets one from SQLCipher) or the derivation fails: the password is then given as it is.
QByteArray RawKey(const QString &AFileName, const QByteArray &APassword)
{
    constexpr int CSaltSize = 16, CKeySize = 32, CRounds = 64000;
    QFile File(AFileName);
    if (APassword.isEmpty() || !File.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QByteArray();
    const QByteArray Salt = File.read(CSaltSize);
    if (Salt.size() != CSaltSize)
        return QByteArray();
    static std::mutex Lock;
    static QHash<QByteArray, QByteArray> Keys; // by password and salt
    const QByteArray Id = QCryptographicHash::hash(APassword + '\0' + Salt, QCryptographicHash::Sha256);
    // Held during the derivation too: a second thread that wants the same key waits and then finds
    // it in Keys instead of spending the 64000 rounds again.
    const std::lock_guard<std::mutex> Guard(Lock);
    if (const auto It = Keys.constFind(Id); It != Keys.cend())
        return *It;
    QByteArray Key(CKeySize, '\0');
    if (PKCS5_PBKDF2_HMAC_SHA1(APassword.constData(), int(APassword.size()),
                               reinterpret_cast<const unsigned char *>(Salt.constData()), CSaltSize, CRounds, CKeySize,
                               reinterpret_cast<unsigned char *>(Key.data()))
        != 1)
        return QByteArray();
    // The 32 key bytes become 64 hex digits, 67 characters with x and the two quotes. In this form
    // SQLCipher takes the key as it is and skips its own derivation.
    return *Keys.insert(Id, "x'" + Key.toHex() + '\'');
}

const QString CMovedMessage = QStringLiteral("The database \"%1\" has been deleted or replaced since this program "
                                             "opened it: nothing can be stored until the program is started again.");

} // namespace

// One statement of the file, taken from the store's cache for as long as it is open.
class TSQLCipherQuery : public TQuery
{
public:
    TSQLCipherQuery(TSQLCipherStore &AStore, const QString &ASQL, const QVariantList &AParams)
        : FStore(AStore), FStatement(AStore.TakeStatement(ASQL, FCached))
    {
        // SQLite numbers parameters from 1, so AParams[0] goes to parameter 1. An invalid QVariant
        // is stored as NULL, and types without a case of their own are stored as their text.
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
                // The length is in bytes, two for each UTF-16 unit: "abc" gives 6.
                // SQLITE_TRANSIENT makes SQLite copy the text, which matters most for the local
                // string of the default case, gone before the first step.
                Rc = sqlite3_bind_text16(FStatement, I + 1, Text.utf16(), int(Text.size() * 2), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QString Text = P.toString();
                Rc = sqlite3_bind_text16(FStatement, I + 1, Text.utf16(), int(Text.size() * 2), SQLITE_TRANSIENT);
            }
            }
            // The destructor does not run for an object whose constructor throws, so the statement
            // has to be handed back here; otherwise its cache entry would stay marked in use.
            if (Rc != SQLITE_OK) {
                FStore.ReturnStatement(FStatement, FCached);
                FStatement = nullptr;
                FStore.RaiseError(QStringLiteral("Cannot bind a value"));
            }
        }
    }
    ~TSQLCipherQuery() override
    {
        if (FStatement)
            FStore.ReturnStatement(FStatement, FCached);
    }
    TSQLCipherQuery(const TSQLCipherQuery &) = delete;
    TSQLCipherQuery &operator=(const TSQLCipherQuery &) = delete;

    bool Next() override
    {
        const int Rc = sqlite3_step(FStatement);
        if (Rc == SQLITE_ROW)
            return true;
        if (Rc == SQLITE_DONE)
            return false;
        // RaiseError throws on every path, so no return value is needed after it.
        FStore.RaiseError(QStringLiteral("Database error"));
    }

    QString AsString(const char *AColumn) const override
    {
        const int C = Column(AColumn);
        // The text is fetched before its length: sqlite3_column_text may convert the value to
        // UTF-8, and sqlite3_column_bytes then gives the length of that form. NULL comes back as a
        // null QString.
        const auto *Text = reinterpret_cast<const char *>(sqlite3_column_text(FStatement, C));
        return Text ? QString::fromUtf8(Text, sqlite3_column_bytes(FStatement, C)) : QString();
    }

    // SQLite reads NULL as 0 here, and a value beyond the range of int is cut to its low 32 bits;
    // AsLargeInt keeps all 64.
    int AsInteger(const char *AColumn) const override { return int(sqlite3_column_int64(FStatement, Column(AColumn))); }

    qint64 AsLargeInt(const char *AColumn) const override { return sqlite3_column_int64(FStatement, Column(AColumn)); }

    double AsFloat(const char *AColumn) const override { return sqlite3_column_double(FStatement, Column(AColumn)); }

    TDateTime AsDateTime(const char *AColumn) const override
    {
        const int C = Column(AColumn);
        const auto *Text = reinterpret_cast<const char *>(sqlite3_column_text(FStatement, C));
        return Text ? SQLToDateTime(Text, sqlite3_column_bytes(FStatement, C)) : 0;
    }

    // The type is the one stored in this row, not the declared one of the column. Whatever is
    // neither NULL, integer nor float is read as text.
    QVariant AsValue(const char *AColumn) const override
    {
        const int C = Column(AColumn);
        switch (sqlite3_column_type(FStatement, C)) {
        case SQLITE_NULL: return {};
        case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(FStatement, C)));
        case SQLITE_FLOAT: return QVariant(sqlite3_column_double(FStatement, C));
        default: return QVariant(AsString(AColumn));
        }
    }

private:
    int ColumnCount() const override { return sqlite3_column_count(FStatement); }
    const char *ColumnName(int AIndex) const override { return sqlite3_column_name(FStatement, AIndex); }

    TSQLCipherStore &FStore;
    // Must stay declared before FStatement. Members are initialized in this order, and
    // TakeStatement sets FCached while FStatement is being initialized; the other way round, the
    // nullptr here would overwrite what it set.
    TSQLCipherStore::TCachedStatement *FCached = nullptr; // set while FStatement is taken
    sqlite3_stmt *FStatement = nullptr;
};

namespace {

// qmk_new_id(): the identifier of a new row, as the program makes them.
void NewID(sqlite3_context *AContext, int, sqlite3_value **)
{
    const QByteArray ID = CreateGUIDString().toLatin1();
    sqlite3_result_text(AContext, ID.constData(), int(ID.size()), SQLITE_TRANSIENT);
}

} // namespace

TSQLCipherStore::~TSQLCipherStore()
{
    Close();
}

bool TSQLCipherStore::Open(const QString &AFileName, const QString &APassword, bool ACreate, QString &AError)
{
    Close();
    if (!ACreate && !QFileInfo::exists(AFileName)) {
        AError = QStringLiteral("the file does not exist");
        return false;
    }
    // SQLite would make the file with the umask's mode; an empty file is a new database to it.
    if (ACreate && !QFileInfo::exists(AFileName) && !CreateDataFile(AFileName) && errno != EEXIST) {
        AError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const int Rc = sqlite3_open_v2(QFile::encodeName(AFileName).constData(), &FConnection,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | (ACreate ? SQLITE_OPEN_CREATE : 0),
                                   nullptr);
    if (Rc == SQLITE_OK) {
        const QByteArray Password = APassword.toUtf8();
        const QByteArray Raw = RawKey(AFileName, Password);
        const QByteArray &Key = Raw.isEmpty() ? Password : Raw;
        sqlite3_key(FConnection, Key.constData(), int(Key.size()));
        // Pages of 4 KiB: a quarter of the pages to decrypt and authenticate of the default 1 KiB,
        // which makes reading and storing a version of many files markedly faster. Every
        // program that opens the file must say the same.
        sqlite3_exec(FConnection, "Pragma cipher_page_size = 4096", nullptr, nullptr, nullptr);
        sqlite3_busy_timeout(FConnection, TMainDataModule::BusyTimeout());
        sqlite3_create_function_v2(FConnection, "qmk_new_id", 0, SQLITE_UTF8, nullptr, NewID, nullptr, nullptr,
                                   nullptr);
        // The key is checked when the first page is read.
        struct stat St;
        if (sqlite3_exec(FConnection, "Select count(*) From sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK
            && ::stat(QFile::encodeName(AFileName).constData(), &St) == 0) {
            FFileName = AFileName;
            FPassword = APassword;
            FDevice = St.st_dev;
            FInode = St.st_ino;
            return true;
        }
    }
    const int Code = FConnection ? sqlite3_errcode(FConnection) : Rc;
    AError = Code == SQLITE_NOTADB
        ? QStringLiteral("it is not a database of this program, or the password does not open it")
        : QString::fromUtf8(FConnection ? sqlite3_errmsg(FConnection) : sqlite3_errstr(Rc));
    Close();
    return false;
}

// Gives a second, independent connection to the same file, or null with AError filled. Nothing is
// created when the file has gone. The salt and password are the same, so RawKey normally finds the
// key already derived.
std::unique_ptr<IStore> TSQLCipherStore::OpenAgain(QString &AError) const
{
    auto Store = std::make_unique<TSQLCipherStore>();
    if (!Store->Open(FFileName, FPassword, false, AError))
        return nullptr;
    return Store;
}

void TSQLCipherStore::Close()
{
    for (auto &[SQL, Cached] : FStatements)
        sqlite3_finalize(Cached.Statement);
    FStatements.clear();
    FLastText = nullptr;
    FLastCached = nullptr;
    if (FConnection)
        sqlite3_close_v2(FConnection);
    FConnection = nullptr;
    FFileName.clear();
    FPassword.clear();
}

sqlite3_stmt *TSQLCipherStore::TakeStatement(const QString &ASQL, TCachedStatement *&ACached)
{
    if (ASQL.constData() != FLastText || !FLastCached) {
        FLastCached = &FStatements[ASQL];
        // Only a text that nothing owns (a literal) keeps its data where it is for good.
        FLastText = ASQL.data_ptr().isMutable() ? nullptr : ASQL.constData();
    }
    TCachedStatement &Cached = *FLastCached;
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

void TSQLCipherStore::ReturnStatement(sqlite3_stmt *AStatement, TCachedStatement *ACached)
{
    // The reset ends the statement's read of the database, but keeps the bound values; they are
    // cleared separately so that the next user of the cached statement does not inherit them.
    sqlite3_reset(AStatement);
    sqlite3_clear_bindings(AStatement);
    if (ACached)
        ACached->InUse = false;
    else
        sqlite3_finalize(AStatement); // a second use of a statement that was open already
}

std::unique_ptr<TQuery> TSQLCipherStore::OpenQuery(const QString &ASQL, const QVariantList &AParams)
{
    return std::make_unique<TSQLCipherQuery>(*this, ASQL, AParams);
}

int TSQLCipherStore::ExecQuery(const QString &ASQL, const QVariantList &AParams)
{
    if (!InTransaction())
        CheckStore();
    TSQLCipherQuery Query(*this, ASQL, AParams);
    while (Query.Next()) {}
    return sqlite3_changes(FConnection);
}

void TSQLCipherStore::BeginTransaction()
{
    // Immediate takes the write lock at once. A database busy elsewhere is thus reported here,
    // before any work is done, and not at the first write.
    ExecQuery(QStringLiteral("Begin Immediate"), {});
}

void TSQLCipherStore::Commit()
{
    ExecQuery(QStringLiteral("Commit"), {});
}

void TSQLCipherStore::Rollback()
{
    // SQLite may already have rolled back by itself after an error such as a full disk, and a
    // second Rollback would fail. The result is ignored and nothing is raised, so the error that
    // led here is not replaced by another.
    if (InTransaction())
        sqlite3_exec(FConnection, "Rollback", nullptr, nullptr, nullptr);
}

bool TSQLCipherStore::InTransaction() const
{
    return !sqlite3_get_autocommit(FConnection);
}

qint64 TSQLCipherStore::PragmaValue(const char *APragma)
{
    auto Query = OpenQuery(QStringLiteral("Pragma ") + QLatin1StringView(APragma), {});
    return Query->Next() ? Query->AsValue(APragma).toLongLong() : 0;
}

int TSQLCipherStore::StoredSchemaVersion()
{
    return int(PragmaValue("user_version"));
}

void TSQLCipherStore::SetStoredSchemaVersion(int AVersion)
{
    ExecQuery(QStringLiteral("Pragma user_version = %1").arg(AVersion), {});
}

QStringList TSQLCipherStore::TableNames()
{
    QStringList Result;
    auto Query = OpenQuery(QStringLiteral("Select name From sqlite_master Where type = 'table'"), {});
    while (Query->Next())
        Result.append(Query->AsString("name"));
    return Result;
}

QStringList TSQLCipherStore::ColumnNames(const QString &ATable)
{
    // Pragmas take no parameters; the names are the program's own tables.
    static const QRegularExpression Identifier(QStringLiteral("^[A-Za-z]+$"));
    if (!Identifier.match(ATable).hasMatch())
        throw EQMKError(QStringLiteral("Database error: no table %1").arg(ATable));
    QStringList Result;
    // A table that does not exist gives no rows, hence an empty list and not an error.
    auto Query = OpenQuery(QStringLiteral("Pragma table_info(%1)").arg(ATable), {});
    while (Query->Next())
        Result.append(Query->AsString("name"));
    return Result;
}

QString TSQLCipherStore::KeepCopy(int AVersion)
{
    // An earlier copy is not overwritten: for version 3 of a.db the names tried are a.db.v3.bak,
    // a.db.v3-2.bak, a.db.v3-3.bak and so on.
    QString Copy = QStringLiteral("%1.v%2.bak").arg(FFileName).arg(AVersion);
    for (int N = 2; QFileInfo::exists(Copy); ++N)
        Copy = QStringLiteral("%1.v%2-%3.bak").arg(FFileName).arg(AVersion).arg(N);
    if (!CopyDataFile(FFileName, Copy))
        throw EQMKError(QStringLiteral("Cannot keep a copy of the database as \"%1\"").arg(Copy));
    return Copy;
}

void TSQLCipherStore::CheckStore()
{
    // A file cut short or overwritten is refused by SQLite itself as its pages are read.
    struct stat St;
    // On Unix an open connection goes on writing to a file that was deleted or replaced, and those
    // changes would be lost with it. Another device or inode under the same name reveals this.
    if (::stat(QFile::encodeName(FFileName).constData(), &St) != 0 || St.st_dev != FDevice || St.st_ino != FInode)
        throw EQMKError(CMovedMessage.arg(FFileName));
}

qint64 TSQLCipherStore::DataVersion()
{
    CheckStore();
    // The value changes when another connection commits, not through this connection's own
    // commits, so it can be compared only with earlier values from this same store.
    return PragmaValue("data_version");
}

void TSQLCipherStore::RaiseError(const QString &AWhat) const
{
    QString Cause = QString::fromUtf8(sqlite3_errmsg(FConnection));
    // The low byte of an extended code is the primary one: SQLITE_IOERR_READ is 266, and 266 &
    // 0xff is 10, SQLITE_IOERR. The tests below use the low byte for the kind of error and the
    // whole code for the exact case.
    const int Code = sqlite3_extended_errcode(FConnection);
    // The system's own reason (a full disk, a file-size limit) says more than "disk I/O error".
    if (const int Errno = sqlite3_system_errno(FConnection); Errno != 0 && (Code & 0xff) == SQLITE_IOERR)
        Cause += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(Errno)));
    // A journal that cannot be made beside the file: SQLite says only "unable to open database
    // file", or that the database is read-only.
    if ((Code & 0xff) == SQLITE_CANTOPEN || (Code & 0xff) == SQLITE_READONLY)
        if (const QString Folder = FolderNotWritable(QFileInfo(FFileName).absolutePath()); !Folder.isEmpty())
            throw EQMKError(QStringLiteral("The database \"%1\" could not be written: %2").arg(FFileName, Folder));
    switch (Code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: throw EQMKError(StoreLockedMessage(FFileName, TMainDataModule::BusyTimeout()));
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
