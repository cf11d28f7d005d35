#pragma once

// A PostgreSQL server of a test's own: a cluster made with initdb in a temporary folder, run on a
// free port of 127.0.0.1 and stopped and removed when the object goes. The server refuses to run
// as root: a test run as root runs it as the unprivileged system user "postgres".

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

struct pg_conn;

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
    // Makes an empty database; false with what failed in AError. Over one connection that stays
    // open: a program started for each would cost the test more than the database does.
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
    std::unique_ptr<pg_conn, void (*)(pg_conn *)> FAdmin{nullptr, nullptr};
    QString FBin;
    int FPort = 0;
    bool FStarted = false;
};

// A TCP proxy on a free port of 127.0.0.1 in front of a server's port, run by a thread of its own
// while the object lives. It forwards both ways; once a client has sent the trigger's bytes it
// passes that part on and then either nothing more either way, to anyone, as a stopped server
// does whose kernel still holds the connections, or it cuts that client's connection, as a
// network or a server that went down does. It can also hold each answer back for a while.
class TTestServerProxy
{
public:
    explicit TTestServerProxy(int ATargetPort) : FTargetPort(ATargetPort) {}
    ~TTestServerProxy();
    TTestServerProxy(const TTestServerProxy &) = delete;
    TTestServerProxy &operator=(const TTestServerProxy &) = delete;

    // Before Start: silent from the bytes ATrigger on; empty: from the first byte.
    void SilenceAt(const QByteArray &ATrigger) { FTrigger = ATrigger; }
    // Before Start: the connection is closed after the bytes ATrigger.
    void CutAt(const QByteArray &ATrigger)
    {
        FTrigger = ATrigger;
        FCut = true;
    }
    // Before Start: each piece of an answer waits AMilliseconds before it goes on.
    void DelayAnswers(int AMilliseconds) { FDelay = AMilliseconds; }
    // Listens; false with what failed in AError.
    bool Start(QString &AError);

    int Port() const { return FPort; }
    // Whether the trigger came.
    bool Triggered() const { return FTriggered; }
    // The pieces of answers held back so far.
    int DelayedAnswers() const { return FDelayed; }

private:
    void Run();

    const int FTargetPort;
    std::optional<QByteArray> FTrigger;
    bool FCut = false;
    int FDelay = 0;
    int FListener = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FTriggered{false};
    std::atomic<int> FDelayed{0};
    std::thread FThread;
};
