// The throwaway PostgreSQL server that the store's tests use: it starts on a port of its own,
// takes its user's password and refuses a wrong one, makes databases, and is gone afterwards.
#include "PostgresResultUtils.h"
#include "TestPostgresUtils.h"

#include <QtTest>

#include <libpq-fe.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct TConnectionFree
{
    void operator()(PGconn *AConnection) const { PQfinish(AConnection); }
};
using TConnection = std::unique_ptr<PGconn, TConnectionFree>;

TConnection Connect(const QString &AUrl)
{
    return TConnection(PQconnectdb(AUrl.toUtf8().constData()));
}

} // namespace

class TestPostgresServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsConnectsAndStops()
    {
        QString Url;
        {
            TTestPostgresServer Server;
            QString Error;
            QVERIFY2(Server.Start(Error), qPrintable(Error));
            QVERIFY2(Server.CreateDatabase(u"qmk"_s, Error), qPrintable(Error));
            Url = Server.Url(u"qmk"_s);

            const TConnection Connection = Connect(Url);
            QVERIFY2(PQstatus(Connection.get()) == CONNECTION_OK, PQerrorMessage(Connection.get()));
            const TPGResult Result(PQexec(Connection.get(), "select current_user, current_database()"));
            QCOMPARE(PQresultStatus(Result.get()), PGRES_TUPLES_OK);
            QCOMPARE(QString::fromUtf8(PQgetvalue(Result.get(), 0, 0)), TTestPostgresServer::User());
            QCOMPARE(QString::fromUtf8(PQgetvalue(Result.get(), 0, 1)), u"qmk"_s);

            // The server checks the password.
            const TConnection Wrong = Connect(QString(Url).replace(TTestPostgresServer::Password(), u"wrong"_s));
            QCOMPARE(PQstatus(Wrong.get()), CONNECTION_BAD);
            QVERIFY2(QByteArray(PQerrorMessage(Wrong.get())).contains("password authentication failed"),
                     PQerrorMessage(Wrong.get()));
        }
        // Stopped with the object.
        const TConnection After = Connect(Url + u"?connect_timeout=2"_s);
        QCOMPARE(PQstatus(After.get()), CONNECTION_BAD);
    }
};

QTEST_GUILESS_MAIN(TestPostgresServer)
#include "tst_PostgresServer.moc"
