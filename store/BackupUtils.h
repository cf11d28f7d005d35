#pragma once

#include <QDateTime>
#include <QString>

// Copies of the database file: backups, and restoring one as the database of the next start.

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

extern const char *const CBackupSucceeded;
extern const char *const CBackupFailed;
extern const char *const CRestoreSucceeded;
extern const char *const CRestoreFailed;
