// The quillmark executable itself, for what only a process shows: its exit statuses and which
// stream gets what, where it finds its data folder, and its progress line on a terminal.
#include "TestCliUtils.h"
#include "TestFolderUtils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

class TestCliProgram : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FTemp;
    QString FData; // one project "Demo" whose file has not been counted yet
    QString FDir; // its directory

    TRun Run(const QStringList &AArguments, const QString &AWorkingDir = QString(),
             const QString &AProgram = QStringLiteral(QMK_QUILLMARK))
    {
        return RunProgram(AProgram, AArguments, FTemp.path(), AWorkingDir);
    }

    // Runs the program with its standard error on a new pseudo-terminal: ARun.Err is what the
    // terminal received.
    void RunOnTerminal(const QStringList &AArguments, TRun &ARun)
    {
        termios Raw{};
        cfmakeraw(&Raw); // the bytes as written, without line discipline
        int Master = -1, Slave = -1;
        QCOMPARE(::openpty(&Master, &Slave, nullptr, &Raw, nullptr), 0);
        QCOMPARE(::fcntl(Master, F_SETFL, O_NONBLOCK), 0);
        QProcess P;
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert(u"XDG_DATA_HOME"_s, FTemp.filePath(u"xdg"_s));
        P.setProcessEnvironment(Env);
        P.setChildProcessModifier([Master, Slave] {
            ::dup2(Slave, STDERR_FILENO);
            ::close(Slave);
            ::close(Master);
        });
        P.start(QStringLiteral(QMK_QUILLMARK), AArguments);
        // Read while it runs: a full terminal buffer would stop the program.
        QByteArray Terminal;
        const auto Drain = [&] {
            char Buffer[4096];
            for (ssize_t N; (N = ::read(Master, Buffer, sizeof(Buffer))) > 0;)
                Terminal.append(Buffer, qsizetype(N));
        };
        QElapsedTimer Waited;
        Waited.start();
        while (!P.waitForFinished(50) && Waited.elapsed() < 60000)
            Drain();
        Drain();
        ::close(Slave);
        ::close(Master);
        QCOMPARE(P.state(), QProcess::NotRunning);
        ARun = {P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1, P.readAllStandardOutput(), Terminal};
    }

    // Runs the program with AModifier called in the child before it starts, and its standard output
    // to AOutput (when given).
    TRun RunWith(const QStringList &AArguments, const std::function<void()> &AModifier,
                 const QString &AOutput = QString())
    {
        QProcess P;
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert(u"XDG_DATA_HOME"_s, FTemp.filePath(u"xdg"_s));
        P.setProcessEnvironment(Env);
        P.setChildProcessModifier(AModifier);
        if (!AOutput.isEmpty())
            P.setStandardOutputFile(AOutput);
        P.start(QStringLiteral(QMK_QUILLMARK), AArguments);
        if (!P.waitForFinished(60000))
            return {-2, {}, P.errorString().toUtf8()};
        return {P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1, P.readAllStandardOutput(),
                P.readAllStandardError()};
    }

    // Runs the program as a user whom permissions stop: this one, or "nobody" for the superuser,
    // whom they do not. Exit status 125: the system does not let this test change its user.
    static constexpr uid_t CNobody = 65534;
    TRun RunAsUser(const QStringList &AArguments)
    {
        if (::geteuid() != 0)
            return Run(AArguments);
        return RunWith(AArguments, [] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(CNobody) != 0 || ::setuid(CNobody) != 0
                || ::access(QMK_QUILLMARK, X_OK) != 0)
                ::_exit(125);
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FTemp.isValid());
        FData = FTemp.filePath(u"data"_s);
        FDir = FTemp.filePath(u"src"_s);
        WriteTestFile(FDir + u"/a.py"_s, "x = 1\n");
        QVERIFY(Ok(Run({u"--data-folder"_s, FData, u"project"_s, u"new"_s, u"Demo"_s, FDir})));
    }

    void exitStatusAndStreams_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out"); // a pattern standard output matches; empty: nothing
        QTest::addColumn<QString>("err"); // the same for standard error
        const QString Missing = FTemp.filePath(u"missing"_s);
        QTest::newRow("success") << QStringList{u"--data-folder"_s, FData, u"project"_s, u"list"_s} << 0
                                 << u"\\n\\*\\s+Demo\\s"_s << QString();
        QTest::newRow("failure") << QStringList{u"--data-folder"_s, FData, u"count"_s, Missing} << 1 << QString()
                                 << u"^quillmark: .*"_s + QRegularExpression::escape(Missing);
        QTest::newRow("wrong usage") << QStringList{u"--data-folder"_s, FData, u"frobnicate"_s} << 2 << QString()
                                     << u"^quillmark: unknown command frobnicate\\nTry 'quillmark --help'"_s;
        QTest::newRow("changes found") << QStringList{u"--data-folder"_s, FData, u"check"_s} << 3
                                       << u"^The current project has been modified\\.\\n$"_s << QString();
    }

    void exitStatusAndStreams()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const TRun R = Run(arguments);
        QCOMPARE(R.ExitCode, exitCode);
        for (const auto &[Text, Pattern] : {std::pair{R.Out, out}, std::pair{R.Err, err}}) {
            if (Pattern.isEmpty())
                QVERIFY2(Text.isEmpty(), Text.constData());
            else
                QVERIFY2(QRegularExpression(Pattern).match(QString::fromUtf8(Text)).hasMatch(), Text.constData());
        }
    }

    // Results that cannot be written fail the command, with a message on standard error: a full
    // device, a closed stream. Whatever the command.
    void outputThatCannotBeWritten_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("closed"); // else /dev/full
        const QStringList Versions{u"--data-folder"_s, FData, u"versions"_s};
        const QStringList Count{u"count"_s, u"--json"_s, FDir};
        QTest::newRow("versions, full device") << Versions << false;
        QTest::newRow("versions, closed") << Versions << true;
        QTest::newRow("count, full device") << Count << false;
        QTest::newRow("count, closed") << Count << true;
        QTest::newRow("help, full device") << QStringList{u"--help"_s} << false;
        QTest::newRow("version, closed") << QStringList{u"--version"_s} << true;
    }

    void outputThatCannotBeWritten()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, closed);
        const TRun R = closed ? RunWith(arguments, [] { ::close(STDOUT_FILENO); })
                              : RunWith(arguments, nullptr, u"/dev/full"_s);
        QCOMPARE(R.ExitCode, 1);
        QCOMPARE(R.Err,
                 QByteArray("quillmark: Cannot write to the standard output: ")
                     + (closed ? "Bad file descriptor\n" : "No space left on device\n"));
        // The same commands succeed when their output has somewhere to go.
        QVERIFY(Ok(Run(arguments)));
    }

    // What the user may not read or write: a project folder that cannot be listed is not an empty
    // one; a data folder that takes no files is named. Nothing is stored.
    void folderPermissions()
    {
        const QString Base = FTemp.filePath(u"perm"_s);
        const QString Data = Base + u"/data"_s, Dir = Base + u"/src"_s, Locked = Base + u"/locked"_s;
        WriteTestFile(Dir + u"/a.py"_s, "x = 1\n");
        QVERIFY(QDir().mkpath(Locked));
        if (::geteuid() == 0) {
            // Everything below Base belongs to the user the program runs as.
            QCOMPARE(::chmod(QFile::encodeName(FTemp.path()).constData(), 0755), 0);
            for (const QString &Path : {Base, Dir, Dir + u"/a.py"_s, Locked})
                QCOMPARE(::chown(QFile::encodeName(Path).constData(), CNobody, CNobody), 0);
        }
        TRun R = RunAsUser({u"--data-folder"_s, Data, u"project"_s, u"new"_s, u"P"_s, Dir});
        if (R.ExitCode == 125)
            QSKIP("The system does not let this test run the program as another user");
        QVERIFY(Ok(R));
        QVERIFY(Ok(RunAsUser({u"--data-folder"_s, Data, u"recount"_s})));
        const auto Mode = [](const QString &APath, mode_t AMode) {
            QCOMPARE(::chmod(QFile::encodeName(APath).constData(), AMode), 0);
        };
        const auto Restore = qScopeGuard([&] {
            for (const QString &Path : {Dir, Data, Locked})
                ::chmod(QFile::encodeName(Path).constData(), 0755);
        });

        Mode(Dir, 0);
        for (const QStringList &Command : {QStringList{u"check"_s}, QStringList{u"recount"_s, u"--force"_s}}) {
            R = RunAsUser(QStringList{u"--data-folder"_s, Data} + Command);
            QCOMPARE(R.ExitCode, 1);
            QCOMPARE(R.Err,
                     "quillmark: Cannot read the folder \"" + QFile::encodeName(Dir) + "\": Permission denied\n");
        }
        Mode(Dir, 0755);

        Mode(Locked, 0555);
        R = RunAsUser({u"--data-folder"_s, Locked, u"project"_s, u"new"_s, u"Q"_s, Dir});
        QCOMPARE(R.ExitCode, 1);
        QCOMPARE(R.Err,
                 "quillmark: Cannot create the database \"" + QFile::encodeName(Locked) + "/QMK.mdb\": the folder \""
                     + QFile::encodeName(Locked) + "\" cannot be written: Permission denied\n");
        QVERIFY(QDir(Locked).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));

        // The database itself may be written, the journal beside it may not.
        Mode(Data, 0555);
        R = RunAsUser({u"--data-folder"_s, Data, u"recount"_s, u"--force"_s});
        QCOMPARE(R.ExitCode, 1);
        QVERIFY2(R.Err.startsWith("quillmark: The database \"" + QFile::encodeName(Data)
                                  + "/QMK.mdb\" could not be written: the folder \"" + QFile::encodeName(Data)
                                  + "\" cannot be written: Permission denied"),
                 R.Err.constData());
        Mode(Data, 0755);
        R = RunAsUser({u"--data-folder"_s, Data, u"versions"_s});
        QVERIFY(Ok(R));
        QVERIFY2(R.Out.endsWith("1 Version(s)\n"), R.Out.constData());
    }

    // A data folder below a file takes no files for anyone: the folder is named.
    void dataFolderBelowAFile()
    {
        const QString Plain = FTemp.filePath(u"plain"_s);
        WriteTestFile(Plain, "x\n");
        const TRun R = Run({u"--data-folder"_s, Plain + u"/data"_s, u"project"_s, u"list"_s});
        QCOMPARE(R.ExitCode, 1);
        QCOMPARE(R.Err,
                 "quillmark: Cannot create the database \"" + QFile::encodeName(Plain)
                     + "/data/QMK.mdb\": the folder \"" + QFile::encodeName(Plain)
                     + "/data\" cannot be created: Not a directory\n");
    }

    // A relative data folder is taken from the working folder of the run.
    void relativeDataFolder()
    {
        const QString Work = FTemp.filePath(u"work"_s);
        QVERIFY(QDir().mkpath(Work));
        QVERIFY(Ok(Run({u"--data-folder"_s, u"rel/data"_s, u"project"_s, u"new"_s, u"R"_s, FDir}, Work)));
        QVERIFY(QFileInfo::exists(Work + u"/rel/data/QMK.mdb"_s));
        TRun R = Run({u"--data-folder=rel/data"_s, u"project"_s, u"list"_s, u"--json"_s}, Work);
        QVERIFY(Ok(R));
        QVERIFY2(R.Out.contains("\"Name\": \"R\""), R.Out.constData());
        // From another working folder the same words name another, new folder.
        R = Run({u"--data-folder"_s, u"rel/data"_s, u"project"_s, u"list"_s, u"--json"_s}, FTemp.path());
        QVERIFY(Ok(R));
        QCOMPARE(R.Out, QByteArray("{\"projects\": []}\n"));
        QVERIFY(QFileInfo::exists(FTemp.filePath(u"rel/data/QMK.mdb"_s)));
        QVERIFY(!QFileInfo::exists(FTemp.filePath(u"xdg"_s)));
    }

    // Without --data-folder: the folder that Install.ini beside the program names, else the
    // default folder below XDG_DATA_HOME. The settings and the database are both found there.
    void dataFolderFound()
    {
        const QString P = FTemp.filePath(u"exts"_s);
        for (const char *Name : {"a.py", "b.pyx", "c.mjs", "d.scss"})
            WriteTestFile(P + u'/' + QString::fromLatin1(Name), "x\n");
        const auto Names = [](const TRun &ARun) {
            QStringList Result;
            static const QRegularExpression CName(u"\"DisplayName\": \"([^\"]*)\""_s);
            for (const auto &M : CName.globalMatch(QString::fromUtf8(ARun.Out)))
                Result << M.captured(1);
            return Result;
        };
        // A copy of the program with nothing beside it.
        const QString Bin = FTemp.filePath(u"bin"_s);
        QVERIFY(QDir().mkpath(Bin));
        const QString Program = Bin + u"/quillmark"_s;
        QVERIFY(QFile::copy(QStringLiteral(QMK_QUILLMARK), Program));

        const QString Xdg = FTemp.filePath(u"xdg/Morvane/QMKPy/"_s);
        WriteTestFile(Xdg + u"QMK.ini"_s, "[CSS]\nExts=.scss\n");
        QCOMPARE(Names(Run({u"count"_s, u"--json"_s, P}, QString(), Program)), (QStringList{u"/a.py"_s, u"/d.scss"_s}));
        QVERIFY(Ok(Run({u"project"_s, u"new"_s, u"X"_s, FDir}, QString(), Program)));
        QVERIFY(QFileInfo::exists(Xdg + u"QMK.mdb"_s));

        // Install.ini beside the program names the folder.
        const QString Installed = FTemp.filePath(u"installed"_s) + u'/';
        WriteTestFile(Installed + u"QMK.ini"_s, "[JavaScript]\nExts=.mjs\n[Python]\nExts=\n");
        WriteTestFile(Bin + u"/Install.ini"_s, "[Install]\nDBFolder=" + Installed.toUtf8() + "\n");
        const QByteArray XdgBefore = FolderDigest(Xdg);
        QCOMPARE(Names(Run({u"count"_s, u"--json"_s, P}, QString(), Program)), QStringList{u"/c.mjs"_s});
        QVERIFY(Ok(Run({u"project"_s, u"new"_s, u"Y"_s, FDir}, QString(), Program)));
        QVERIFY(QFileInfo::exists(Installed + u"QMK.mdb"_s));
        QCOMPARE(FolderDigest(Xdg), XdgBefore);
    }

    // On a terminal, recount redraws one progress line and clears it at the end; anywhere else
    // standard error gets no control codes.
    void progressLine()
    {
        const QString Data = FTemp.filePath(u"progress"_s);
        const QString Dir = FTemp.filePath(u"progress-src"_s);
        for (int I = 0; I < 20; ++I)
            WriteTestFile(Dir + u"/f%1.py"_s.arg(I), QByteArray("x = 1\n").repeated(I + 1));
        QVERIFY(Ok(Run({u"--data-folder"_s, Data, u"project"_s, u"new"_s, u"P"_s, Dir})));

        TRun R;
        RunOnTerminal({u"--data-folder"_s, Data, u"recount"_s, u"--name"_s, u"t"_s}, R);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(Ok(R));
        QVERIFY2(R.Out.startsWith("Version \"t\" stored: 20 files"), R.Out.constData());
        // Every drawing starts by going back and clearing the line; nothing ever moves down.
        const QList<QByteArray> Drawn = R.Err.split('\r');
        QVERIFY2(Drawn.size() >= 3, R.Err.constData());
        QCOMPARE(Drawn.first(), QByteArray());
        QCOMPARE(Drawn[1], QByteArray("\033[KInitializing..."));
        for (qsizetype I = 2; I + 1 < Drawn.size(); ++I)
            QVERIFY2(Drawn[I].startsWith("\033[KCounting... "), Drawn[I].constData());
        QCOMPARE(Drawn.last(), QByteArray("\033[K")); // cleared at the end
        QVERIFY(!R.Err.contains('\n'));

        R = Run({u"--data-folder"_s, Data, u"recount"_s, u"--force"_s, u"--name"_s, u"p"_s});
        QVERIFY(Ok(R));
        QVERIFY2(R.Out.startsWith("Version \"p\" stored: 20 files"), R.Out.constData());
        QVERIFY2(!R.Err.contains('\033') && !R.Err.contains('\r'), R.Err.constData());
    }

    // A password written in an address is not in the process list while the command waits for
    // a server that never answers.
    void passwordLeftOutOfTheProcessList()
    {
        QTcpServer Silent; // the system accepts the connection; nothing is ever said on it
        QVERIFY(Silent.listen(QHostAddress::LocalHost));
        const QString Address = u"postgresql://quill:s3cr3tpw@127.0.0.1:%1/x"_s.arg(Silent.serverPort());
        QProcess P;
        P.start(QStringLiteral(QMK_QUILLMARK), {u"--database"_s, Address, u"versions"_s});
        QVERIFY(P.waitForStarted());
        QFile CommandLine(u"/proc/%1/cmdline"_s.arg(P.processId()));
        QByteArray Shown;
        QElapsedTimer Waited;
        Waited.start();
        // Until the program has come to the point where it hides it.
        while (!Shown.contains("quill:xxxxxxxx@") && P.state() == QProcess::Running && Waited.elapsed() < 20000) {
            QTest::qWait(20);
            if (CommandLine.open(QIODevice::ReadOnly)) {
                Shown = CommandLine.readAll();
                CommandLine.close();
            }
        }
        P.kill();
        P.waitForFinished();
        QVERIFY2(Shown.contains("postgresql://quill:xxxxxxxx@127.0.0.1:"), Shown.replace('\0', ' ').constData());
        QVERIFY(!Shown.contains("s3cr3tpw"));
    }
};

QTEST_GUILESS_MAIN(TestCliProgram)
#include "tst_CliProgram.moc"
