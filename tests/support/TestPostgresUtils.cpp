#include "TestPostgresUtils.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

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
    return RunTool(QStringLiteral("createdb"),
                   {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(FPort),
                    QStringLiteral("-U"), User(), AName},
                   AError);
}

QString TTestPostgresServer::Url(const QString &ADatabase) const
{
    return QStringLiteral("postgresql://%1:%2@127.0.0.1:%3/%4").arg(User(), Password()).arg(FPort).arg(ADatabase);
}
