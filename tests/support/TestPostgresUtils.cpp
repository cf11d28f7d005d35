#include "TestPostgresUtils.h"

#include "PostgresResultUtils.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstring>

#include <libpq-fe.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

int FreePort()
{
    const int Fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (Fd < 0)
        return 0;
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Size = sizeof(Address);
    int Port = 0;
    if (::bind(Fd, reinterpret_cast<sockaddr *>(&Address), sizeof(Address)) == 0
        && ::getsockname(Fd, reinterpret_cast<sockaddr *>(&Address), &Size) == 0)
        Port = ntohs(Address.sin_port);
    ::close(Fd);
    return Port;
}

namespace {

// The folder of the server's programs: the newest version Debian installed.
QString ServerBin()
{
    QStringList Versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(Versions.begin(), Versions.end(),
              [](const QString &A, const QString &B) { return A.toInt() < B.toInt(); });
    for (auto It = Versions.crbegin(); It != Versions.crend(); ++It) {
        const QString Bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(*It);
        if (QFile::exists(Bin + QStringLiteral("/initdb")))
            return Bin;
    }
    return QString();
}

} // namespace

TTestPostgresServer::~TTestPostgresServer()
{
    FAdmin.reset();
    QString Ignored;
    if (FStarted)
        RunTool(QStringLiteral("pg_ctl"),
                {QStringLiteral("-D"), FFolder.filePath(QStringLiteral("data")), QStringLiteral("-m"),
                 QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
                Ignored);
}

bool TTestPostgresServer::RunTool(const QString &ATool, const QStringList &AArguments, QString &AError) const
{
    QProcess Process;
    Process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("PGPASSWORD"), Password());
    Env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    Process.setProcessEnvironment(Env);
    Process.setWorkingDirectory(FFolder.path());
    const QString Program = FBin + u'/' + ATool;
    if (::geteuid() == 0)
        Process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), Program}
                          + AArguments);
    else
        Process.start(Program, AArguments);
    if (!Process.waitForFinished(120000) || Process.exitStatus() != QProcess::NormalExit || Process.exitCode() != 0) {
        AError = QStringLiteral("%1 failed: %2").arg(ATool, QString::fromLocal8Bit(Process.readAll()));
        return false;
    }
    return true;
}

bool TTestPostgresServer::Start(QString &AError)
{
    FBin = ServerBin();
    if (FBin.isEmpty()) {
        AError = QStringLiteral("no PostgreSQL server is installed (Debian package postgresql)");
        return false;
    }
    if (!FFolder.isValid()) {
        AError = QStringLiteral("no temporary folder");
        return false;
    }
    // The server's user owns the cluster's folder.
    if (::geteuid() == 0) {
        const passwd *User = ::getpwnam("postgres");
        if (!User || ::chown(QFile::encodeName(FFolder.path()).constData(), User->pw_uid, User->pw_gid) != 0) {
            AError = QStringLiteral("no system user \"postgres\" to run the server as");
            return false;
        }
    }
    const QString PasswordFile = FFolder.filePath(QStringLiteral("password"));
    QFile File(PasswordFile);
    if (!File.open(QIODevice::WriteOnly) || File.write(Password().toUtf8()) < 0) {
        AError = QStringLiteral("cannot write %1").arg(PasswordFile);
        return false;
    }
    File.close();
    File.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    const QString Data = FFolder.filePath(QStringLiteral("data"));
    if (!RunTool(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), Data, QStringLiteral("-U"), User(), QStringLiteral("--pwfile"), PasswordFile,
                  QStringLiteral("--auth"), QStringLiteral("scram-sha-256"), QStringLiteral("-E"),
                  QStringLiteral("UTF8"), QStringLiteral("--no-sync")},
                 AError))
        return false;
    FPort = FreePort();
    if (FPort == 0) {
        AError = QStringLiteral("no free port");
        return false;
    }
    // Its socket file in its own folder, not in one the system's server uses.
    const QString Options =
        QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(FPort).arg(FFolder.path());
    if (!RunTool(QStringLiteral("pg_ctl"),
                 {QStringLiteral("-D"), Data, QStringLiteral("-o"), Options, QStringLiteral("-l"),
                  FFolder.filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("start")},
                 AError))
        return false;
    FStarted = true;
    return true;
}

bool TTestPostgresServer::CreateDatabase(const QString &AName, QString &AError)
{
    if (!FAdmin) {
        const QByteArray Info = QStringLiteral("host=127.0.0.1 port=%1 user=%2 password=%3 dbname=postgres")
                                    .arg(FPort)
                                    .arg(User(), Password())
                                    .toUtf8();
        FAdmin = {PQconnectdb(Info.constData()), PQfinish};
        if (PQstatus(FAdmin.get()) != CONNECTION_OK) {
            AError = QStringLiteral("cannot connect: %1").arg(QString::fromUtf8(PQerrorMessage(FAdmin.get())));
            FAdmin.reset();
            return false;
        }
    }
    // The names are the tests' own.
    const QByteArray SQL = "Create Database \"" + AName.toUtf8() + '"';
    const TPGResult Result(PQexec(FAdmin.get(), SQL.constData()));
    if (PQresultStatus(Result.get()) != PGRES_COMMAND_OK) {
        AError = QStringLiteral("%1 failed: %2")
                     .arg(QString::fromUtf8(SQL), QString::fromUtf8(PQerrorMessage(FAdmin.get())));
        return false;
    }
    return true;
}

QString TTestPostgresServer::Url(const QString &ADatabase) const
{
    return QStringLiteral("postgresql://%1:%2@127.0.0.1:%3/%4").arg(User(), Password()).arg(FPort).arg(ADatabase);
}

namespace {

// Writes all of AData; false when the other side is gone.
bool SendAll(int AFd, const char *AData, ssize_t ASize)
{
    while (ASize > 0) {
        const ssize_t Sent = ::send(AFd, AData, size_t(ASize), MSG_NOSIGNAL);
        if (Sent <= 0)
            return false;
        AData += Sent;
        ASize -= Sent;
    }
    return true;
}

int ConnectTo(int APort)
{
    const int Fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Address.sin_port = htons(uint16_t(APort));
    if (Fd >= 0 && ::connect(Fd, reinterpret_cast<sockaddr *>(&Address), sizeof(Address)) == 0)
        return Fd;
    if (Fd >= 0)
        ::close(Fd);
    return -1;
}

} // namespace

TTestServerProxy::~TTestServerProxy()
{
    FStop = true;
    if (FThread.joinable())
        FThread.join();
    if (FListener >= 0)
        ::close(FListener);
}

bool TTestServerProxy::Start(QString &AError)
{
    FListener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Size = sizeof(Address);
    if (FListener < 0 || ::bind(FListener, reinterpret_cast<sockaddr *>(&Address), sizeof(Address)) != 0
        || ::listen(FListener, 16) != 0
        || ::getsockname(FListener, reinterpret_cast<sockaddr *>(&Address), &Size) != 0) {
        AError = QStringLiteral("the proxy cannot listen: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    FPort = ntohs(Address.sin_port);
    FThread = std::thread([this] { Run(); });
    return true;
}

void TTestServerProxy::Run()
{
    struct TLink
    {
        int Client, Server;
        QByteArray Sent; // the client's bytes not yet matched against the trigger
    };
    std::vector<TLink> Links;
    std::vector<int> Held; // accepted while silent: never answered
    bool Silent = false;
    const auto Close = [](TLink &ALink) {
        ::close(ALink.Client);
        ::close(ALink.Server);
        ALink.Client = ALink.Server = -1;
    };
    while (!FStop) {
        std::vector<pollfd> Fds{{FListener, POLLIN, 0}};
        const size_t Polled = Silent ? 0 : Links.size();
        for (size_t I = 0; I < Polled; ++I) {
            Fds.push_back({Links[I].Client, POLLIN, 0});
            Fds.push_back({Links[I].Server, POLLIN, 0});
        }
        if (::poll(Fds.data(), Fds.size(), 50) <= 0)
            continue;
        if (Fds[0].revents & POLLIN) {
            const int Client = ::accept(FListener, nullptr, nullptr);
            if (Client >= 0 && FTrigger && FTrigger->isEmpty() && !FCut)
                Silent = FTriggered = true;
            if (Client >= 0 && Silent) {
                Held.push_back(Client);
            } else if (Client >= 0) {
                const int Server = ConnectTo(FTargetPort);
                if (Server >= 0)
                    Links.push_back({Client, Server, {}});
                else
                    ::close(Client);
            }
        }
        char Buffer[65536];
        for (size_t I = 0; I < Polled && !Silent; ++I) {
            TLink &Link = Links[I];
            const pollfd &FromClient = Fds[1 + 2 * I], &FromServer = Fds[2 + 2 * I];
            if (FromClient.revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t Read = ::read(Link.Client, Buffer, sizeof(Buffer));
                if (Read <= 0 || !SendAll(Link.Server, Buffer, Read)) {
                    Close(Link);
                    continue;
                }
                if (FTrigger && !FTriggered) {
                    Link.Sent.append(Buffer, Read);
                    const bool Found = Link.Sent.contains(*FTrigger);
                    Link.Sent = Link.Sent.right(FTrigger->size());
                    if (Found) {
                        FTriggered = true;
                        Silent = !FCut;
                        if (FCut) {
                            Close(Link);
                            continue;
                        }
                    }
                }
            }
            if (!Silent && (FromServer.revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t Read = ::read(Link.Server, Buffer, sizeof(Buffer));
                if (Read > 0 && FDelay > 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(FDelay));
                    ++FDelayed;
                }
                if (Read <= 0 || !SendAll(Link.Client, Buffer, Read))
                    Close(Link);
            }
        }
        std::erase_if(Links, [](const TLink &ALink) { return ALink.Client < 0; });
    }
    for (TLink &Link : Links)
        Close(Link);
    for (const int Client : Held)
        ::close(Client);
}
