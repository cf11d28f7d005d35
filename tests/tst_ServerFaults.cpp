// The quillmark executable against a PostgreSQL server that goes silent (a proxy in front of the
// test's server stops passing anything on, as a stopped server does) or whose database gives its
// sessions odd defaults: commands end, say which server failed and what became of the change,
// and a server's own defaults change nothing the program reads or writes.
#include "MainDM.h"
#include "PostgresResultUtils.h"
#include "SettingsUtils.h"
#include "TestCliUtils.h"
#include "TestPostgresUtils.h"
#include "TestStoreUtils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <libpq-fe.h>

#include <thread>

using namespace Qt::StringLiterals;

namespace {

// How long the fixtures let the server stay silent, and how long a command may take before the
// test calls it hung: far more than the limit, far less than the default limit of a minute.
constexpr int CSilenceSeconds = 2;
constexpr int CHungMilliseconds = 40000;

// A data folder whose settings name a new database of the test server, with one project.
struct TFixture
{
    QString Data, Dir, Url;
};

// The frontend's message for a statement sent as simple query: as the program sends "Commit".
QByteArray SimpleQuery(const char *ASQL)
{
    const quint32 Length = quint32(4 + std::strlen(ASQL) + 1);
    QByteArray Result("Q");
    for (int Shift = 24; Shift >= 0; Shift -= 8)
        Result += char((Length >> Shift) & 0xff);
    return Result + QByteArray(ASQL, qsizetype(std::strlen(ASQL) + 1));
}

// AUrl with its port replaced by APort: the same database through the proxy.
QString ThroughPort(const QString &AUrl, int APort)
{
    QUrl Url(AUrl);
    Url.setPort(APort);
    return Url.toString();
}

QString DatabaseName(const QString &AUrl)
{
    return QUrl(AUrl).path().mid(1);
}

// Runs statements on the server as its owner; fails the test on an error.
void RunOnServer(const QString &AUrl, const QByteArray &ASQL)
{
    PGconn *Connection = PQconnectdb(AUrl.toUtf8().constData());
    const bool Ok = PQresultStatus(TPGResult(PQexec(Connection, ASQL.constData())).get()) == PGRES_COMMAND_OK;
    const QByteArray Error = PQerrorMessage(Connection);
    PQfinish(Connection);
    if (!Ok)
        qFatal("%s: %s", ASQL.constData(), Error.constData());
}

} // namespace

class TestServerFaults : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FTemp;
    int FSerial = 0;

    // The executable with the data folder; a run that outlasts the bound is killed and fails.
    TRun Run(const QString &AData, const QStringList &AArguments)
    {
        QProcess P;
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert(u"XDG_DATA_HOME"_s, FTemp.filePath(u"xdg"_s));
        P.setProcessEnvironment(Env);
        P.setWorkingDirectory(FTemp.path());
        P.start(QStringLiteral(QMK_QUILLMARK), QStringList{u"--data-folder"_s, AData} + AArguments);
        if (!P.waitForFinished(CHungMilliseconds)) {
            P.kill();
            P.waitForFinished();
            return {-2, {}, "the command did not end: " + AArguments.join(u' ').toUtf8()};
        }
        return {P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1, P.readAllStandardOutput(),
                P.readAllStandardError()};
    }

    // The names the versions command lists, of the folder's store or of the database ADatabase.
    QStringList VersionNames(const QString &AData, const QStringList &AFilters = {}, const QString &ADatabase = {})
    {
        const QStringList Store = ADatabase.isEmpty() ? QStringList() : QStringList{u"--database"_s, ADatabase};
        const TRun R = Run(AData, Store + QStringList{u"versions"_s, u"--json"_s} + AFilters);
        QStringList Result;
        if (!Ok(R))
            return {u"(failed)"_s};
        for (const QJsonValue &V : QJsonDocument::fromJson(R.Out).object().value(u"versions"_s).toArray())
            Result.append(V.toObject().value(u"Name"_s).toString());
        return Result;
    }

    static void Write(const QString &AFileName, const QByteArray &AContent)
    {
        QFile F(AFileName);
        QVERIFY(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(F.write(AContent), AContent.size());
    }

    // A new database whose sessions start with ASettings ("name = value"), a
    // data folder naming it with the short silence limit, a project on a folder of one Python
    // file, and a version of it named "v1".
    TFixture NewFixture(const QByteArrayList &ASettings = {})
    {
        const QString Root = FTemp.filePath(u"f%1"_s.arg(++FSerial));
        TFixture F{Root + u"/data"_s, Root + u"/src"_s, NewTestServerDatabase()};
        for (const QByteArray &Setting : ASettings)
            RunOnServer(F.Url, "Alter Database " + DatabaseName(F.Url).toUtf8() + " Set " + Setting);
        if (!QDir().mkpath(F.Data) || !QDir().mkpath(F.Dir))
            qFatal("cannot make %s", qPrintable(Root));
        SetDataFolderOverride(F.Data);
        const bool Written = SetDBServer(F.Url)
            && WriteIniString(u"Config"_s, u"DBServerTimeout"_s, QString::number(CSilenceSeconds));
        SetDataFolderOverride(QString());
        if (!Written)
            qFatal("cannot write the settings in %s", qPrintable(F.Data));
        Write(F.Dir + u"/a.py"_s, "x = 1\n");
        Ok(Run(F.Data, {u"project"_s, u"new"_s, u"Sundial"_s, F.Dir}));
        Ok(Run(F.Data, {u"recount"_s, u"--name"_s, u"v1"_s}));
        return F;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(FTemp.isValid()); }

    // Wherever the server falls silent, the command ends with exit status 1 and a message that
    // names the server by host and port, never its password. Only a commit that got no answer
    // leaves the outcome open, and the next command shows it.
    void silentServer_data()
    {
        QTest::addColumn<QStringList>("Command");
        QTest::addColumn<QByteArray>("Trigger");
        QTest::addColumn<bool>("Cut");
        QTest::addColumn<QString>("Says");
        QTest::addColumn<QStringList>("VersionsAfter");
        QTest::newRow("while connecting")
            << QStringList{u"versions"_s} << QByteArray() << false << u"did not answer"_s << QStringList{u"v1"_s};
        QTest::newRow("in a report") << QStringList{u"versions"_s} << QByteArray("From ProjectVersion") << false
                                     << u"sent nothing for 2 seconds"_s << QStringList{u"v1"_s};
        QTest::newRow("before the commit")
            << QStringList{u"recount"_s, u"--force"_s, u"--name"_s, u"v2"_s} << QByteArray("Into SourceFile") << false
            << u"Nothing was stored"_s << QStringList{u"v1"_s};
        QTest::newRow("at the commit") << QStringList{u"recount"_s, u"--force"_s, u"--name"_s, u"v2"_s}
                                       << SimpleQuery("Commit") << false << u"were stored is unknown"_s
                                       << QStringList{u"v2"_s, u"v1"_s};
        // The project's name goes with its row, in a pipeline of rows.
        QTest::newRow("copying rows") << QStringList{u"store"_s, u"copy"_s, u"--to"_s} << QByteArray("Sundial") << false
                                      << u"sent nothing for 2 seconds"_s << QStringList{u"v1"_s};
        // A connection cut at the commit leaves the outcome as open.
        QTest::newRow("cut at the commit")
            << QStringList{u"recount"_s, u"--force"_s, u"--name"_s, u"v2"_s} << SimpleQuery("Commit") << true
            << u"were stored is unknown"_s << QStringList{u"v2"_s, u"v1"_s};
    }

    void silentServer()
    {
        QFETCH(QStringList, Command);
        QFETCH(QByteArray, Trigger);
        QFETCH(bool, Cut);
        QFETCH(QString, Says);
        QFETCH(QStringList, VersionsAfter);
        const TFixture F = NewFixture();
        Write(F.Dir + u"/a.py"_s, "x = 1\ny = 2\n");
        QString Error;
        {
            TTestServerProxy Proxy(QUrl(F.Url).port());
            if (Cut)
                Proxy.CutAt(Trigger);
            else
                Proxy.SilenceAt(Trigger);
            QVERIFY2(Proxy.Start(Error), qPrintable(Error));
            // A copy goes from the folder's database to another one through the proxy; the other
            // commands use the folder's database through it.
            const QStringList Arguments = Command.startsWith(u"store"_s)
                ? Command + QStringList{ThroughPort(NewTestServerDatabase(), Proxy.Port())}
                : QStringList{u"--database"_s, ThroughPort(F.Url, Proxy.Port())} + Command;
            const TRun R = Run(F.Data, Arguments);
            QCOMPARE(R.ExitCode, 1);
            QVERIFY(Proxy.Triggered());
            const QString Message = QString::fromUtf8(R.Err);
            QVERIFY2(Message.contains(u"127.0.0.1 port %1"_s.arg(Proxy.Port())), qPrintable(Message));
            QVERIFY2(Message.contains(Says), qPrintable(Message));
            QVERIFY2(!Message.contains(TTestPostgresServer::Password()), qPrintable(Message));
        }
        QCOMPARE(VersionNames(F.Data), VersionsAfter);
    }

    // The limit is on silence, not on the whole command: a copy whose every answer comes late
    // but within it takes longer than the limit and succeeds.
    void slowAnswersKeepACommandGoing()
    {
        const TFixture F = NewFixture();
        const QString Target = NewTestServerDatabase();
        constexpr int CDelay = 300;
        TTestServerProxy Proxy(QUrl(Target).port());
        Proxy.DelayAnswers(CDelay);
        QString Error;
        QVERIFY2(Proxy.Start(Error), qPrintable(Error));
        const TRun R = Run(F.Data, {u"store"_s, u"copy"_s, u"--to"_s, ThroughPort(Target, Proxy.Port())});
        QVERIFY(Ok(R));
        QVERIFY2(R.Out.startsWith("Copied "), R.Out.constData());
        QVERIFY2(Proxy.DelayedAnswers() * CDelay > 2 * CSilenceSeconds * 1000,
                 qPrintable(u"only %1 answers held back"_s.arg(Proxy.DelayedAnswers())));
        QCOMPARE(VersionNames(F.Data, {}, Target), QStringList{u"v1"_s});
    }

    // Defaults a database gives its sessions that would change how the program's statements
    // read (backslashes in literals), how texts and reals come back, or what a transaction sees
    // after waiting for the write lock.
    void oddSessionDefaults()
    {
        const TFixture F = NewFixture({"standard_conforming_strings = off", "escape_string_warning = on",
                                       "client_encoding = 'LATIN1'", "extra_float_digits = -3",
                                       "default_transaction_isolation = 'repeatable read'"});

        // "%" and "_" are wildcards of --name, "\" stands for itself; the names go through the
        // server in UTF-8.
        for (const QString &Name : {u"50%_a\\b \u00e9t\u00e9"_s, u"5000xa\\b"_s, u"50%_ab"_s}) {
            Write(F.Dir + u"/a.py"_s, "x = 1\n" + Name.toUtf8() + '\n');
            QVERIFY(Ok(Run(F.Data, {u"recount"_s, u"--force"_s, u"--name"_s, Name})));
        }
        QCOMPARE(VersionNames(F.Data, {u"--name"_s, u"0%_a\\b"_s}),
                 (QStringList{u"5000xa\\b"_s, u"50%_a\\b \u00e9t\u00e9"_s}));
        QCOMPARE(VersionNames(F.Data, {u"--name"_s, u"\u00c9T\u00c9"_s}), QStringList());
        QCOMPARE(VersionNames(F.Data, {u"--name"_s, u"\u00e9t\u00e9"_s}), QStringList{u"50%_a\\b \u00e9t\u00e9"_s});

        TMainDataModule First, Second;
        QVERIFY2(First.OpenServer(F.Url), qPrintable(First.LastError()));
        QVERIFY2(Second.OpenServer(F.Url), qPrintable(Second.LastError()));
        // A real comes back as it went, to the last bit, and the server reads texts as UTF-8.
        auto Query = First.OpenQuery(u"Select Cast(? As Double Precision) As R, Length(Cast(? As Text)) As L"_s,
                                     {1.0 / 3, u"\u00e9t\u00e9"_s});
        QVERIFY(Query->Next());
        const double Real = Query->AsFloat("R");
        QVERIFY2(Real == 1.0 / 3, qPrintable(QString::number(Real, 'g', 17)));
        QCOMPARE(Query->AsInteger("L"), 3);

        // A transaction that waited for the lock sees what the one before it committed.
        First.ExecQuery(u"Create Table Waited (X Integer)"_s);
        First.BeginTransaction();
        First.ExecQuery(u"Insert Into Waited (X) Values (1)"_s);
        TMainDataModule Watcher;
        QVERIFY2(Watcher.OpenServer(F.Url), qPrintable(Watcher.LastError()));
        QString Seen;
        std::thread Waiting([&] {
            try {
                Second.BeginTransaction();
                auto Rows = Second.OpenQuery(u"Select Count(*) As N From Waited"_s);
                Seen = Rows->Next() ? Rows->AsString("N") : u"no row"_s;
                Second.Rollback();
            } catch (const std::exception &E) {
                Seen = QString::fromUtf8(E.what());
            }
        });
        // The other session waits for the lock before this one commits.
        bool Waits = false;
        for (int I = 0; I < 300 && !Waits; ++I) {
            auto Locks = Watcher.OpenQuery(
                u"Select Count(*) As N From pg_locks Where locktype = 'advisory' And Not granted And "
                "database = (Select oid From pg_database Where datname = current_database())"_s);
            Waits = Locks->Next() && Locks->AsInteger("N") == 1;
            if (!Waits)
                QTest::qWait(100);
        }
        First.Commit();
        Waiting.join();
        QVERIFY(Waits);
        QCOMPARE(Seen, u"1"_s);
    }
};

QTEST_GUILESS_MAIN(TestServerFaults)
#include "tst_ServerFaults.moc"
