#pragma once

#include <QDateTime>
#include <QString>

class TMainDataModule;

// Copies of the database file: backups, and restoring one as the database of the next start.

// Why a backup or restore (ABackUp or ARestore, the action in words) is refused because the
// settings keep the history on a database server; empty when they keep it in the file.
QString ServerStoreRefusal(const char *AWhat);
extern const char *const CBackUp;
extern const char *const CRestore;

// "QMK" + the local date and time as yyyymmddhhnnss, without an extension.
QString DefaultBackupFileName();

// Copies the database file (data folder + DBName) to AFileName, never over an existing file.
// The copy is taken while no write can be under way, so it is consistent even while another
// connection has the database open. False (with the reason in AError) when it failed.
bool BackupDatabase(const QString &AFileName, QString *AError = nullptr);

// Copies AFileName to data folder + "QMK" + yyyymmddhhnnss + ".mdb" (the local time ATime) and
// makes it the database of the next start (DBName). The copy must open with the current DBPassword
// as a database of this program; otherwise it is removed and DBName stays as it was. AFileName is
// only read.
bool RestoreDatabase(const QString &AFileName, QString *AError = nullptr,
                     const QDateTime &ATime = QDateTime::currentDateTime());

// Compacts the database named by the settings (VACUUM), waiting a while for other programs'
// locks. False, with the reason, when there is nothing to compact or it could not be done; the
// file is then unchanged.
bool CompactDatabase(QString *AError = nullptr);

// Whether ATarget names a store on a server (a postgresql:// address) rather than a file.
bool IsServerAddress(const QString &ATarget);

// Copies every row of ASource (deleted ones included, IDs kept) into the empty store ATarget: a
// server's database (made ready when it is empty) or a database file (made with the database
// password when missing), in one transaction of the target. Returns the number of rows copied.
// A target that holds rows or is not a store of this program is refused and left as it was; a
// file made for the copy is removed again when it fails.
int CopyStore(TMainDataModule &ASource, const QString &ATarget);

extern const char *const CBackupSucceeded;
extern const char *const CBackupFailed;
extern const char *const CRestoreSucceeded;
extern const char *const CRestoreFailed;
