// Several quillmark processes on one store at once, another program holding the store, and a
// file-size limit while a count is stored: the version rules hold and the data stays whole.
#include "MainDM.h"
#include "SettingsUtils.h"
#include "TestCliUtils.h"
#include "TestFolderUtils.h"
#include "TestStoreUtils.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

class TestConcurrentWriters : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FTemp;
    QString FData;

    // Trials of each race; QMK_TRIALS asks for more.
    static int Trials()
    {
        return qEnvironmentVariableIntValue("QMK_TRIALS") > 0 ? qEnvironmentVariableIntValue("QMK_TRIALS") : 3;
    }

    std::unique_ptr<QProcess> Start(const QStringList &AArguments, const QString &AData = QString())
    {
        auto P = std::make_unique<QProcess>();
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert(u"XDG_DATA_HOME"_s, FTemp.filePath(u"xdg"_s));
        P->setProcessEnvironment(Env);
        P->start(QStringLiteral(QMK_QUILLMARK),
                 QStringList{u"--data-folder"_s, AData.isEmpty() ? FData : AData} + AArguments);
        return P;
    }

    // Starts one process per argument list at the same moment and waits for them all.
    QList<TRun> RunAtOnce(const QList<QStringList> &AArguments, const QString &AData = QString())
    {
        std::vector<std::unique_ptr<QProcess>> Processes;
        for (const QStringList &Arguments : AArguments)
            Processes.push_back(Start(Arguments, AData));
        QList<TRun> Runs;
        for (const auto &P : Processes) {
            if (!P->waitForFinished(120000))
                qFatal("quillmark did not finish");
            Runs.append({P->exitStatus() == QProcess::NormalExit ? P->exitCode() : -1, P->readAllStandardOutput(),
                         P->readAllStandardError()});
        }
        return Runs;
    }

    TRun RunOne(const QStringList &AArguments, const QString &AData = QString())
    {
        return RunAtOnce({AArguments}, AData).front();
    }

    // A Git history of ACommits commits, each changing a few of 20 Python files, made at once by
    // git fast-import.
    static void MakeHistory(const QString &ARepo, int ACommits)
    {
        RunGit(ARepo, {u"init"_s, u"-q"_s, u"-b"_s, u"main"_s});
        QByteArray Stream;
        const auto Data = [&](const QByteArray &AText) {
            Stream += "data " + QByteArray::number(AText.size()) + '\n' + AText + '\n';
        };
        for (int I = 0; I < ACommits; ++I) {
            Stream += "commit refs/heads/main\ncommitter T <t@example.org> " + QByteArray::number(1700000000 + I * 60)
                + " +0000\n";
            Data("commit " + QByteArray::number(I));
            for (int F = 0; F < (I == 0 ? 20 : 2); ++F) {
                const int File = (I * 7 + F * 3) % 20;
                Stream += "M 100644 inline m" + QByteArray::number(File) + ".py\n";
                Data("# commit " + QByteArray::number(I) + '\n' + QByteArray("x = 1\n").repeated(I % 30 + 1));
            }
        }
        QProcess P;
        P.setWorkingDirectory(ARepo);
        P.start(u"git"_s, {u"fast-import"_s, u"--quiet"_s});
        P.write(Stream);
        P.closeWriteChannel();
        if (!P.waitForFinished(60000) || P.exitCode() != 0)
            qFatal("git fast-import failed: %s", P.readAllStandardError().constData());
        RunGit(ARepo, {u"checkout"_s, u"-q"_s, u"-f"_s, u"main"_s});
    }

    // A data folder with one open project on the history (FHistory when none is named).
    QString NewImportProject(QString AHistory = QString())
    {
        const QString Data = FTemp.filePath(u"import%1"_s.arg(++FImports));
        PrepareTestStore(Data);
        if (!Ok(RunOne({u"project"_s, u"new"_s, u"History"_s, AHistory.isEmpty() ? FHistory : AHistory}, Data)))
            qFatal("project new failed");
        return Data;
    }

    // The live versions of the data folder's project: each one's name, times, commit and counts,
    // and the number of its file rows.
    static QStringList StoredVersions(const QString &AData)
    {
        TMainDataModule Module;
        Open(Module, AData);
        QStringList Result;
        auto Query = Module.OpenQuery(
            u"Select V.Name, V.CountTime, V.CommitTime, V.GitCommit, V.NominalLines, V.FileNumber, "
            "(Select Count(*) From SourceFile F Where F.VersionID = V.ID) As FileRows "
            "From ProjectVersion V Where V.IsDelete = 0 Order By V.CountTime"_s);
        while (Query->Next()) {
            QString Row;
            for (const char *Column :
                 {"Name", "CountTime", "CommitTime", "GitCommit", "NominalLines", "FileNumber", "FileRows"})
                Row += Query->AsString(Column) + u'|';
            Result << Row;
        }
        return Result;
    }

    QString FHistory; // see MakeHistory
    int FImports = 0;
    QStringList FWholeImport; // StoredVersions of one import that ran through

    // Opens the data folder's database in this process, as another program would.
    static void Open(TMainDataModule &AModule, const QString &AData)
    {
        SetDataFolderOverride(AData);
        const bool Opened = AModule.InitialInstance();
        SetDataFolderOverride(QString());
        if (!Opened)
            qFatal("cannot open the database: %s", qPrintable(AModule.LastError()));
    }

    // The live versions' names of every project, in the order they were stored.
    QStringList StoredNames() const
    {
        TMainDataModule Module;
        Open(Module, FData);
        QStringList Names;
        auto Query = Module.OpenQuery(u"Select Name From ProjectVersion Where IsDelete = 0 Order By CountTime"_s);
        while (Query->Next())
            Names << Query->AsString("Name");
        return Names;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FTemp.isValid());
        FData = FTemp.filePath(u"data"_s);
        PrepareTestStore(FData);
        // Enough files that the processes' counts overlap.
        const QString Tree = FTemp.filePath(u"src"_s);
        for (int I = 0; I < 200; ++I)
            WriteTestFile(Tree + u"/m%1.py"_s.arg(I), QByteArray("# module\nx = 1\n").repeated(I % 20 + 1));
        QVERIFY(Ok(RunOne({u"project"_s, u"new"_s, u"Demo"_s, Tree})));
        QVERIFY(Ok(RunOne({u"recount"_s, u"--name"_s, u"base"_s})));

        FHistory = FTemp.filePath(u"history"_s);
        QVERIFY(QDir().mkpath(FHistory));
        MakeHistory(FHistory, 300);
        const QString Whole = NewImportProject();
        QVERIFY(Ok(RunOne({u"history"_s, u"import"_s}, Whole)));
        FWholeImport = StoredVersions(Whole);
        QCOMPARE(FWholeImport.size(), 300);
    }

    // Imports of one project at the same moment store each commit once: the versions are those of
    // one import, and no name is moved aside for a commit that another import stored.
    void importsAtOnce()
    {
        for (int Trial = 0; Trial < Trials(); ++Trial) {
            const QString Data = NewImportProject();
            const QStringList Arguments{u"history"_s, u"import"_s, u"--json"_s};
            qint64 Imported = 0;
            for (const TRun &R : RunAtOnce({Arguments, Arguments, Arguments}, Data)) {
                QVERIFY(Ok(R));
                const QJsonObject Result = QJsonDocument::fromJson(R.Out).object();
                Imported += Result.value(u"imported"_s).toArray().size();
                // What one stored, the others skipped.
                QCOMPARE(Result.value(u"imported"_s).toArray().size() + Result.value(u"skipped"_s).toInt(), 300);
            }
            QCOMPARE(Imported, 300);
            QCOMPARE(StoredVersions(Data), FWholeImport);
        }
    }

    // SIGTERM (as Ctrl+C) stops an import after the version being stored, with exit status 130;
    // the next import goes on and ends as one that ran through.
    void stoppedImport()
    {
        // Long enough that the import goes on for several of its transactions after the first
        // one commits.
        const QString History = FTemp.filePath(u"long history"_s);
        QVERIFY(QDir().mkpath(History));
        MakeHistory(History, 1500);
        const QString Whole = NewImportProject(History);
        QVERIFY(Ok(RunOne({u"history"_s, u"import"_s}, Whole)));
        const QStringList WholeImport = StoredVersions(Whole);
        const QString Data = NewImportProject(History);
        const std::unique_ptr<QProcess> P = Start({u"history"_s, u"import"_s}, Data);
        QVERIFY(P->waitForStarted());
        {
            TMainDataModule Module;
            Open(Module, Data);
            QTRY_VERIFY_WITH_TIMEOUT(Module.OpenQuery(u"Select ID From ProjectVersion Limit 1"_s)->Next()
                                         || P->state() == QProcess::NotRunning,
                                     60000);
        }
        ::kill(pid_t(P->processId()), SIGTERM);
        QVERIFY(P->waitForFinished(60000));
        QCOMPARE(P->exitStatus(), QProcess::NormalExit);
        QCOMPARE(P->exitCode(), 130);
        QVERIFY2(P->readAllStandardOutput().startsWith("The import was stopped. Imported "), "no summary");
        const qsizetype Stored = StoredVersions(Data).size();
        QVERIFY2(Stored > 0 && Stored < WholeImport.size(), qPrintable(QString::number(Stored)));
        QVERIFY(Ok(RunOne({u"history"_s, u"import"_s}, Data)));
        QCOMPARE(StoredVersions(Data), WholeImport);
    }

    // Of several processes storing one name, exactly one succeeds; the others store nothing.
    void oneNameAtOnce()
    {
        for (int Trial = 0; Trial < Trials(); ++Trial) {
            const QString Name = u"same %1"_s.arg(Trial);
            const QStringList Before = StoredNames();
            const QStringList Arguments{u"recount"_s, u"--force"_s, u"--name"_s, Name};
            int Stored = 0;
            for (const TRun &R : RunAtOnce({Arguments, Arguments, Arguments})) {
                if (R.ExitCode == 0) {
                    ++Stored;
                    continue;
                }
                QCOMPARE(R.ExitCode, 1);
                QVERIFY2(R.Err.contains("This version exists"), R.Err.constData());
                QVERIFY2(R.Out.isEmpty(), R.Out.constData());
            }
            QCOMPARE(Stored, 1);
            QCOMPARE(StoredNames(), Before + QStringList{Name});
        }
    }

    // Default names are chosen as each version is stored: processes at once never share one.
    void defaultNamesAtOnce()
    {
        QVERIFY(Ok(RunOne({u"recount"_s, u"--force"_s, u"--name"_s, u"r0"_s})));
        for (int Trial = 0; Trial < Trials(); ++Trial) {
            const QStringList Before = StoredNames();
            const QStringList Arguments{u"recount"_s, u"--force"_s};
            for (const TRun &R : RunAtOnce({Arguments, Arguments, Arguments}))
                QVERIFY(Ok(R));
            const QStringList After = StoredNames();
            QCOMPARE(After.size(), Before.size() + 3);
            // Each the one after the last: "r1", "r2", "r3" after "r0", then "r4", ...
            const QStringList Added = After.mid(Before.size());
            for (int I = 0; I < 3; ++I)
                QCOMPARE(Added[I], u"r%1"_s.arg(Trial * 3 + I + 1));
        }
    }

    // A database another program is writing to is waited for, not given up on at once.
    void busyDatabaseIsWaitedFor()
    {
        const QStringList Before = StoredNames();
        std::unique_ptr<QProcess> P;
        {
            TMainDataModule Other;
            Open(Other, FData);
            Other.BeginTransaction();
            P = Start({u"recount"_s, u"--force"_s, u"--name"_s, u"after the wait"_s});
            QVERIFY(!P->waitForFinished(1500));
            Other.Rollback();
        }
        QVERIFY(P->waitForFinished(60000));
        QCOMPARE(P->exitCode(), 0);
        QCOMPARE(StoredNames(), Before + QStringList{u"after the wait"_s});
    }

    // A count that cannot be stored for a file-size limit (as on a full disk) fails with the
    // reason, and leaves the database whole: its versions as they were, and the next count works.
    void fileSizeLimit()
    {
        if (TestStoreIsServer())
            QSKIP("the database file's own behaviour");
        const QStringList Before = StoredNames();
        const QString Database = FData + u'/' + GetDBName();
        // Room for none of the new version's rows.
        const rlim_t Limit = rlim_t(QFileInfo(Database).size());
        QProcess P;
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert(u"XDG_DATA_HOME"_s, FTemp.filePath(u"xdg"_s));
        P.setProcessEnvironment(Env);
        P.setChildProcessModifier([Limit] {
            std::signal(SIGXFSZ, SIG_IGN); // the write fails instead of ending the program
            const rlimit L{Limit, Limit};
            ::setrlimit(RLIMIT_FSIZE, &L);
        });
        P.start(QStringLiteral(QMK_QUILLMARK),
                {u"--data-folder"_s, FData, u"recount"_s, u"--force"_s, u"--name"_s, u"too big"_s});
        QVERIFY(P.waitForFinished(60000));
        const QByteArray Err = P.readAllStandardError();
        QCOMPARE(P.exitCode(), 1);
        QVERIFY2(P.readAllStandardOutput().isEmpty(), Err.constData());
        QVERIFY2(QRegularExpression(u"^quillmark: The database \".*\" could not be written: .*(File too large|full)"_s)
                     .match(QString::fromUtf8(Err))
                     .hasMatch(),
                 Err.constData());

        QCOMPARE(StoredNames(), Before);
        {
            TMainDataModule Module;
            Open(Module, FData);
            auto Check = Module.OpenQuery(u"Pragma integrity_check"_s);
            QVERIFY(Check->Next());
            QCOMPARE(Check->AsString("integrity_check"), u"ok"_s);
        }
        QVERIFY(Ok(RunOne({u"recount"_s, u"--force"_s, u"--name"_s, u"too big"_s})));
        QCOMPARE(StoredNames(), Before + QStringList{u"too big"_s});
    }
};

QTEST_GUILESS_MAIN(TestConcurrentWriters)
#include "tst_ConcurrentWriters.moc"
