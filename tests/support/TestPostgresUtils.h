#pragma once

// A PostgreSQL server of a test's own: a cluster made with initdb in a temporary folder, run on a
// free port of 127.0.0.1 and stopped and removed when the object goes. The server refuses to run
// as root: a test run as root runs it as the unprivileged system user "postgres".

#include <QString>
#include <QTemporaryDir>

// A port of 127.0.0.1 that nothing listens on now; 0 when the system gives none.
int FreePort();

class TTestPostgresServer
{
public:
    TTestPostgresServer() = default;
    ~TTestPostgresServer();
    TTestPostgresServer(const TTestPostgresServer &) = delete;
    TTestPostgresServer &operator=(const TTestPostgresServer &) = delete;

    // Makes the cluster and starts the server; false with what failed in AError.
    bool Start(QString &AError);
    // Makes an empty database; false with what failed in AError.
    bool CreateDatabase(const QString &AName, QString &AError);

    int Port() const { return FPort; }
    static QString User() { return QStringLiteral("quillmark"); }
    // The user's password, known only to the throwaway server.
    static QString Password() { return QStringLiteral("test-only"); }
    // postgresql://USER:PASSWORD@127.0.0.1:PORT/ADATABASE
    QString Url(const QString &ADatabase) const;

private:
    // Runs a server program as the server's user; false with its output in AError.
    bool RunTool(const QString &ATool, const QStringList &AArguments, QString &AError) const;

    QTemporaryDir FFolder;
    QString FBin;
    int FPort = 0;
    bool FStarted = false;
};
