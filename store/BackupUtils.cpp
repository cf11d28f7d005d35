#include "BackupUtils.h"

#include "DatabaseUrlUtils.h"
#include "ErrorUtils.h"
#include "FileModeUtils.h"
#include "MainDM.h"
#include "SettingsUtils.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

const char *const CBackupSucceeded = "The backup operation has been completed successfully.";
const char *const CBackupFailed = "Failed to backup, Please try again.";
const char *const CRestoreSucceeded =
    "The restore operation has been completed successfully, please restart the application.";
const char *const CRestoreFailed = "Failed to restore, Please try again.";
const char *const CBackUp = "back it up";
const char *const CRestore = "restore it";

namespace {

QString Stamp(const QDateTime &ATime = QDateTime::currentDateTime())
{
    return ATime.toString(QStringLiteral("yyyyMMddhhmmss"));
}

bool Fail(QString *AError, const QString &AReason)
{
    if (AError)
        *AError = AReason;
    return false;
}

} // namespace

QString ServerStoreRefusal(const char *AWhat)
{
    const QString Server = GetDBServer();
    if (Server.isEmpty())
        return {};
    QString Name;
    try {
        Name = TDatabaseUrl::Parse(Server).Redacted();
    } catch (const EQMKError &E) {
        return E.Message();
    }
    return QStringLiteral("the history is kept on the database server %1, not in a file: %2 with the server's own "
                          "tools (pg_dump, pg_restore), or copy it between a file and a server with \"quillmark store "
                          "copy --to URL|FILE\"")
        .arg(Name, QLatin1StringView(AWhat));
}

QString DefaultBackupFileName()
{
    return QStringLiteral("QMK") + Stamp();
}

bool BackupDatabase(const QString &AFileName, QString *AError)
{
    if (const QString Refusal = ServerStoreRefusal(CBackUp); !Refusal.isEmpty())
        return Fail(AError, Refusal);
    const QString Database = GetDataFolder() + GetDBName();
    if (QFileInfo::exists(AFileName))
        return Fail(AError, QStringLiteral("the file \"%1\" exists").arg(AFileName));
    TMainDataModule Module;
    if (!Module.OpenFile(Database, GetDBPassword()))
        return Fail(AError,
                    QStringLiteral("the database \"%1\" cannot be opened: %2").arg(Database, Module.LastError()));
    try {
        // A read transaction holds the shared lock: no writer can change the file while it is
        // copied, and a transaction a crashed writer left behind has been rolled back.
        Module.ExecQuery(QStringLiteral("Begin"));
        Module.OpenQuery(QStringLiteral("Select count(*) From sqlite_master"))->Next();
        const bool Copied = CopyDataFile(Database, AFileName);
        Module.Rollback();
        if (!Copied)
            return Fail(AError, QStringLiteral("\"%1\" cannot be written").arg(AFileName));
    } catch (const EQMKError &E) {
        Module.Rollback();
        return Fail(AError, E.Message());
    }
    return true;
}

bool RestoreDatabase(const QString &AFileName, QString *AError, const QDateTime &ATime)
{
    if (const QString Refusal = ServerStoreRefusal(CRestore); !Refusal.isEmpty())
        return Fail(AError, Refusal);
    const QString Name = QStringLiteral("QMK") + Stamp(ATime) + QStringLiteral(".mdb");
    const QString Target = GetDataFolder() + Name;
    if (QFileInfo::exists(Target))
        return Fail(AError, QStringLiteral("the file \"%1\" exists").arg(Target));
    if (!CopyDataFile(AFileName, Target))
        return Fail(AError, QStringLiteral("\"%1\" cannot be copied to \"%2\"").arg(AFileName, Target));
    QString Reason;
    {
        TMainDataModule Module;
        if (!Module.OpenFile(Target, GetDBPassword()))
            Reason = Module.LastError();
        else if (!Module.HasSchema())
            Reason = QStringLiteral("it is not a database of this program");
    }
    if (Reason.isEmpty()) {
        SetDBName(Name);
        if (GetDBName() != Name)
            Reason = QStringLiteral("the settings file \"%1\" cannot be written").arg(GetSettingsFileName());
    }
    if (!Reason.isEmpty()) {
        QFile::remove(Target);
        return Fail(AError, QStringLiteral("\"%1\": %2").arg(AFileName, Reason));
    }
    return true;
}

bool CompactDatabase(QString *AError)
{
    if (!GetDBServer().isEmpty())
        return Fail(AError, QStringLiteral("the history is kept on a database server, which compacts its own tables"));
    const QString Database = GetDataFolder() + GetDBName();
    TMainDataModule::SetBusyTimeout(10000);
    TMainDataModule Module;
    if (!Module.OpenFile(Database, GetDBPassword()))
        return Fail(AError,
                    QStringLiteral("the database \"%1\" cannot be opened: %2").arg(Database, Module.LastError()));
    try {
        if (!Module.HasSchema())
            return Fail(AError, QStringLiteral("\"%1\" is not a database of this program").arg(Database));
        Module.ExecQuery(QStringLiteral("Vacuum"));
    } catch (const EQMKError &E) {
        return Fail(AError, E.Message());
    }
    return true;
}

bool IsServerAddress(const QString &ATarget)
{
    return ATarget.startsWith(u"postgresql://") || ATarget.startsWith(u"postgres://");
}

int CopyStore(TMainDataModule &ASource, const QString &ATarget)
{
    TMainDataModule Target;
    bool Made = false;
    if (IsServerAddress(ATarget)) {
        if (!Target.OpenServer(ATarget))
            throw EQMKError(QStringLiteral("Cannot open the database: %1").arg(Target.LastError()));
        if (Target.IsEmpty())
            Target.CreateSchema();
    } else {
        if (!QFileInfo::exists(ATarget)) {
            TMainDataModule::CreateDatabase(ATarget, GetDBPassword());
            Made = true;
        }
        if (!Target.OpenFile(ATarget, GetDBPassword()))
            throw EQMKError(QStringLiteral("Cannot open the database \"%1\": %2").arg(ATarget, Target.LastError()));
    }
    try {
        if (!Target.HasSchema())
            throw EQMKError(QStringLiteral("\"%1\" is not a database of this program").arg(Target.StoreName()));
        Target.Migrate();
        return ASource.CopyTo(Target);
    } catch (...) {
        Target.DestroyInstance();
        if (Made)
            QFile::remove(ATarget);
        throw;
    }
}
