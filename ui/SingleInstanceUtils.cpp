#include "SingleInstanceUtils.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray CRaiseRequest("raise\n");

QString PerUser(const QString &AName)
{
    return AName + u'-' + QString::number(getuid());
}

} // namespace

TSingleInstance::TSingleInstance(const QString &AName, const QString &ALockFolder, QObject *AParent)
    : QObject(AParent), FServerName(PerUser(AName)),
      FLock(QDir(ALockFolder).filePath(PerUser(AName) + QStringLiteral(".lock")))
{
    // A running program's lock never ages out; one left by a program that died is taken over.
    FLock.setStaleLockTime(0);
}

TSingleInstance::~TSingleInstance()
{
    delete FServer;
}

bool TSingleInstance::Start()
{
    if (!FLock.tryLock(0)) {
        QLocalSocket Socket;
        Socket.connectToServer(FServerName);
        if (Socket.waitForConnected(2000)) {
            Socket.write(CRaiseRequest);
            Socket.waitForBytesWritten(2000);
            Socket.disconnectFromServer();
        }
        return false;
    }
    // The lock is ours, so a socket of that name is a leftover.
    QLocalServer::removeServer(FServerName);
    FServer = new QLocalServer;
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *Client = FServer->nextPendingConnection()) {
            connect(Client, &QLocalSocket::disconnected, Client, &QObject::deleteLater);
            connect(Client, &QLocalSocket::readyRead, this, [this, Client] {
                // Only the one request is understood; anything else is ignored.
                if (Client->canReadLine() && Client->readLine(64) == CRaiseRequest)
                    Q_EMIT RaiseRequested();
            });
        }
    });
    FServer->listen(FServerName);
    return true;
}

#include "moc_SingleInstanceUtils.cpp"
