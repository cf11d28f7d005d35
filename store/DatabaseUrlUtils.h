#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Where a store on a server is: postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME, user, password
// and database name percent-encoded where they need it.
struct TDatabaseUrl
{
    QString User;
    QString Password; // empty: libpq's own ways (~/.pgpass, PGPASSWORD)
    QString Host;
    int Port = 5432;
    QString Database;

    // Raises an EQMKError saying what is wrong with AUrl; the message never holds the password.
    static TDatabaseUrl Parse(const QString &AUrl);
    // The URL without its password, for messages and logs.
    QString Redacted() const;
    // libpq's connection keywords and values; the password only when the URL has one.
    QList<QPair<QByteArray, QByteArray>> ConnectionParameters() const;
};
