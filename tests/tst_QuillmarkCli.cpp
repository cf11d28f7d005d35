// The quillmark command line, called in this process: the count contract, its table, its errors,
// where it finds its settings, and what it says when the server they name does not answer.
#include "CountFileUtils.h"
#include "MainDM.h"
#include "QMKManagerClasses.h"
#include "SettingsUtils.h"
#include "TestCliUtils.h"
#include "TestPostgresUtils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sched.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

class TestQuillmarkCli : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FTemp;

    static void Write(const QString &AFileName, const QByteArray &AContent)
    {
        QVERIFY(QDir().mkpath(QFileInfo(AFileName).path()));
        QFile F(AFileName);
        QVERIFY(F.open(QIODevice::WriteOnly));
        F.write(AContent);
    }

    static TRun Run(const QStringList &AArguments) { return RunCli(AArguments); }

    static QJsonArray CountJson(const QStringList &AArguments)
    {
        const TRun R = Run(QStringList{QStringLiteral("count"), QStringLiteral("--json")} + AArguments);
        if (R.ExitCode != 0)
            qWarning("%s", R.Err.constData());
        return QJsonDocument::fromJson(R.Out).object().value(QStringLiteral("files")).toArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FTemp.isValid());
        // The default data folder, where a command without --data-folder looks: never the user's.
        QVERIFY(qputenv("XDG_DATA_HOME", QFile::encodeName(FTemp.filePath(QStringLiteral("xdg")))));
    }

    // What Git ignores is left out unless --no-ignore; a file named on the command line counts.
    void countSkipsIgnoredFiles()
    {
        const QString P = FTemp.filePath(u"ignoring"_s);
        Write(P + u"/.gitignore"_s, "node_modules/\n*.min.js\n");
        Write(P + u"/app.py"_s, "x = 1\n");
        Write(P + u"/node_modules/lib/index.js"_s, "var a;\n");
        Write(P + u"/static/app.min.js"_s, "var b;\n");
        const auto Names = [](const QJsonArray &AFiles) {
            QStringList Result;
            for (const QJsonValue &F : AFiles)
                Result << F.toObject().value(u"DisplayName"_s).toString();
            return Result;
        };
        QCOMPARE(Names(CountJson({P})), QStringList{u"/app.py"_s});
        QCOMPARE(Names(CountJson({u"--no-ignore"_s, P})),
                 (QStringList{u"/app.py"_s, u"/node_modules/lib/index.js"_s, u"/static/app.min.js"_s}));
        QCOMPARE(Names(CountJson({P + u"/static/app.min.js"_s})), QStringList{u"/app.min.js"_s});
    }

    // A file of every language after the first four, named in the JSON by its language.
    void countEveryLanguage()
    {
        QMap<QString, QString> Languages;
        for (const QJsonValue &F : CountJson({QStringLiteral(QMK_TEST_DATA "/counters")}))
            Languages.insert(F.toObject().value(u"DisplayName"_s).toString(),
                             F.toObject().value(u"LangName"_s).toString());
        QCOMPARE(Languages,
                 (QMap<QString, QString>{{u"/Circle.java"_s, u"Java"_s},
                                         {u"/Greeter.cs"_s, u"C#"_s},
                                         {u"/Module1.vb"_s, u"VB"_s},
                                         {u"/PostController.php"_s, u"PHP"_s},
                                         {u"/SAMPLE.cbl"_s, u"COBOL"_s},
                                         {u"/Sample.pas"_s, u"Delphi"_s},
                                         {u"/Sample.pm"_s, u"Perl"_s},
                                         {u"/args.cpp"_s, u"C/C++"_s},
                                         {u"/config.rb"_s, u"Ruby"_s},
                                         {u"/sample.el"_s, u"Lisp"_s}}));
    }

    // Names are written as JSON strings: quotes, backslashes and control characters escaped,
    // other characters in UTF-8, those outside the first plane too.
    void jsonFileNames()
    {
        const QString P = FTemp.filePath(QStringLiteral("names"));
        const QStringList Names = {u"/plain.py"_s, u"/q\"u\\o.py"_s, u"/tab\tand\x01.py"_s,
                                   u"/caf\u00e9 \U0001D11E\"x.py"_s};
        for (const QString &Name : Names)
            Write(P + Name, "x = 1\n");
        QStringList Found;
        for (const QJsonValue &F : CountJson({P}))
            Found << F.toObject().value(QStringLiteral("DisplayName")).toString();
        Found.sort();
        QStringList Expected = Names;
        Expected.sort();
        QCOMPARE(Found, Expected);
    }

    // More files than one block of the output: every object once, in list order.
    void jsonManyFiles()
    {
        const QString P = FTemp.filePath(QStringLiteral("blocks"));
        for (int I = 0; I < 2500; ++I)
            Write(P + QStringLiteral("/d%1/f%2.py").arg(I % 3).arg(I, 4, 10, QLatin1Char('0')), "x = 1\n");
        const QJsonArray Files = CountJson({P});
        QCOMPARE(Files.size(), 2500);
        for (int I = 0; I < Files.size(); ++I)
            QCOMPARE(Files[I].toObject().value(QStringLiteral("DisplayOrder")).toInt(), I + 1);
    }

    void jsonContract()
    {
        const QString P = FTemp.filePath(QStringLiteral("proj"));
        Write(P + QStringLiteral("/a.py"), "x = 1\n# note\n\n");
        Write(P + QStringLiteral("/sub/b.js"), "var a; // TODO: b\n");
        Write(P + QStringLiteral("/notes.txt"), "not counted\n");
        const QString Other = FTemp.filePath(QStringLiteral("other"));
        Write(Other + QStringLiteral("/c.css"), "");
        Write(Other + QStringLiteral("/README"), "text\n");

        const TRun R = Run({QStringLiteral("count"), QStringLiteral("--json"), P + u'/',
                            Other + QStringLiteral("/c.css"), Other + QStringLiteral("/README")});
        QCOMPARE(R.ExitCode, 0);
        const QJsonObject Root = QJsonDocument::fromJson(R.Out).object();
        const QJsonArray Files = Root.value(QStringLiteral("files")).toArray();
        QCOMPARE(Files.size(), 4);

        const QJsonObject A = Files[0].toObject();
        QCOMPARE(A.value(QStringLiteral("FileName")).toString(), P + QStringLiteral("/a.py"));
        QCOMPARE(A.value(QStringLiteral("DisplayName")).toString(), QStringLiteral("/a.py"));
        QCOMPARE(A.value(QStringLiteral("LangIndex")).toInt(), 3);
        QCOMPARE(A.value(QStringLiteral("LangName")).toString(), QStringLiteral("Python"));
        QCOMPARE(A.value(QStringLiteral("NominalLines")).toInt(), 3);
        QCOMPARE(A.value(QStringLiteral("SourceLines")).toInt(), 1);
        QCOMPARE(A.value(QStringLiteral("SourceLinesRatio")).toDouble(), 33.33);
        QCOMPARE(A.value(QStringLiteral("CommentLinesRatio")).toDouble(), 33.33);
        QCOMPARE(A.value(QStringLiteral("BlankLines")).toInt(), 1);
        QCOMPARE(A.value(QStringLiteral("FileSize")).toInt(), 14);
        QCOMPARE(A.value(QStringLiteral("FileMD5")).toString().size(), 32);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d[02468]$"))
                    .match(A.value(QStringLiteral("FileLastWriteTime")).toString())
                    .hasMatch());

        const QJsonObject B = Files[1].toObject();
        QCOMPARE(B.value(QStringLiteral("DisplayName")).toString(), QStringLiteral("/sub/b.js"));
        QCOMPARE(B.value(QStringLiteral("MixedLinesRatio")).toDouble(), 100.0);
        QCOMPARE(B.value(QStringLiteral("ToDoLines")).toInt(), 1);

        const QJsonObject C = Files[2].toObject(); // a single file: its folder is the base
        QCOMPARE(C.value(QStringLiteral("FileName")).toString(), Other + QStringLiteral("/c.css"));
        QCOMPARE(C.value(QStringLiteral("DisplayName")).toString(), QStringLiteral("/c.css"));
        QCOMPARE(C.value(QStringLiteral("LangIndex")).toInt(), 11);
        QCOMPARE(C.value(QStringLiteral("NominalLines")).toInt(), 0);
        QCOMPARE(C.value(QStringLiteral("FileMD5")).toString(), QString());

        const QJsonObject D = Files[3].toObject(); // claimed by no counter
        QCOMPARE(D.value(QStringLiteral("LangIndex")).toInt(), 0);
        QCOMPARE(D.value(QStringLiteral("LangName")).toString(), QString());
        QCOMPARE(D.value(QStringLiteral("NominalLines")).toInt(), 0);
        QCOMPARE(D.value(QStringLiteral("FileSize")).toInt(), 5);

        for (int I = 0; I < Files.size(); ++I)
            QCOMPARE(Files[I].toObject().value(QStringLiteral("DisplayOrder")).toInt(), I + 1);

        const QJsonObject Totals = Root.value(QStringLiteral("totals")).toObject();
        QCOMPARE(Totals.value(QStringLiteral("FileNumber")).toInt(), 4);
        QCOMPARE(Totals.value(QStringLiteral("NominalLines")).toInt(), 4);
        QCOMPARE(Totals.value(QStringLiteral("SourceLines")).toInt(), 2);
        QCOMPARE(Totals.value(QStringLiteral("CommentLines")).toInt(), 2);
        QCOMPARE(Totals.value(QStringLiteral("ToDoLines")).toInt(), 1);
        QCOMPARE(Totals.value(QStringLiteral("MixedLines")).toInt(), 1);

        // Keys come in the documented order.
        const QStringList Keys{u"FileName"_s,          u"DisplayName"_s,       u"LangIndex"_s,        u"LangName"_s,
                               u"NominalLines"_s,      u"SourceLines"_s,       u"SourceLinesRatio"_s, u"CommentLines"_s,
                               u"CommentLinesRatio"_s, u"ToDoLines"_s,         u"ToDoLinesRatio"_s,   u"BlankLines"_s,
                               u"BlankLinesRatio"_s,   u"MixedLines"_s,        u"MixedLinesRatio"_s,  u"FileMD5"_s,
                               u"FileSize"_s,          u"FileLastWriteTime"_s, u"DisplayOrder"_s};
        const QByteArray FirstObject = R.Out.mid(R.Out.indexOf('{', 1), R.Out.indexOf('}') - R.Out.indexOf('{', 1));
        qsizetype At = 0;
        for (const QString &Key : Keys) {
            const qsizetype Next = FirstObject.indexOf('"' + Key.toLatin1() + "\":");
            QVERIFY2(Next > At, qPrintable(Key));
            At = Next;
        }
    }

    void sameCountsWhateverTheCores()
    {
        const QString P = FTemp.filePath(QStringLiteral("many"));
        for (int I = 0; I < 60; ++I)
            Write(P + QStringLiteral("/d%1/f%2.py").arg(I % 7).arg(I), QByteArray("x = 1\n# c\n").repeated(I + 1));
        const QJsonArray All = CountJson({P});
        QCOMPARE(All.size(), 60);

        // The same count on one core: the process may then run on the first of its cores only.
        cpu_set_t Cores;
        QCOMPARE(sched_getaffinity(0, sizeof(Cores), &Cores), 0);
        cpu_set_t First;
        CPU_ZERO(&First);
        for (int C = 0; C < CPU_SETSIZE; ++C) {
            if (CPU_ISSET(C, &Cores)) {
                CPU_SET(C, &First);
                break;
            }
        }
        QCOMPARE(sched_setaffinity(0, sizeof(First), &First), 0);
        const int OneCore = AvailableCores();
        const QJsonArray One = CountJson({P});
        QCOMPARE(sched_setaffinity(0, sizeof(Cores), &Cores), 0);
        QCOMPARE(OneCore, 1);
        QCOMPARE(One, All);
    }

    void table()
    {
        const QString P = FTemp.filePath(QStringLiteral("table"));
        Write(P + QStringLiteral("/big.py"), QByteArray("x = 1\n").repeated(1234));
        Write(P + QStringLiteral("/lib/s.css"), "/* c */\n");
        const TRun R = Run({QStringLiteral("count"), P});
        QCOMPARE(R.ExitCode, 0);
        const QList<QByteArray> Lines = R.Out.split('\n');
        QCOMPARE(Lines.size(), 5); // header, two files, totals, final break
        QVERIFY(Lines[0].startsWith("File"));
        QVERIFY(QRegularExpression(QStringLiteral("^/big\\.py +Python +1,234 +1,234 +0 +0 +0 +0$"))
                    .match(QString::fromUtf8(Lines[1]))
                    .hasMatch());
        QVERIFY(Lines[2].startsWith("/lib/s.css"));
        QVERIFY(QRegularExpression(QStringLiteral("^Total: 2 file\\(s\\) +1,235 +1,234 +1 +0 +0 +0$"))
                    .match(QString::fromUtf8(Lines[3]))
                    .hasMatch());
        // Numbers are right-aligned: every row has the same length.
        QCOMPARE(Lines[1].size(), Lines[0].size());
        QCOMPARE(Lines[3].size(), Lines[0].size());
    }

    void errors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QString Missing = FTemp.filePath(QStringLiteral("missing"));
        const QString Broken = FTemp.filePath(QStringLiteral("broken"));
        QTest::newRow("missing path") << QStringList{u"count"_s, Missing} << 1 << Missing;
        QTest::newRow("unreadable file") << QStringList{u"count"_s, u"--json"_s, Broken} << 1 << Broken + u"/gone.py"_s;
        // Named, a special file is refused without being opened: a pipe would wait for a writer.
        const QString Pipe = FTemp.filePath(u"pipe.py"_s);
        QTest::newRow("pipe") << QStringList{u"count"_s, FTemp.filePath(u"a.py"_s), Pipe} << 1
                              << u"Cannot count \""_s + Pipe + u"\": not a regular file or folder"_s;
        QTest::newRow("device") << QStringList{u"count"_s, u"/dev/null"_s} << 1
                                << u"Cannot count \"/dev/null\": not a regular file or folder"_s;
        QTest::newRow("no path") << QStringList{u"count"_s} << 2 << u"no PATH"_s;
        QTest::newRow("unknown option") << QStringList{u"count"_s, u"--fast"_s, u"."_s} << 2 << u"--fast"_s;
        QTest::newRow("unknown command") << QStringList{u"frobnicate"_s} << 2 << u"frobnicate"_s;
        QTest::newRow("no command") << QStringList{} << 2 << "no command";
        QTest::newRow("data folder without folder") << QStringList{u"--data-folder"_s} << 2 << u"--data-folder"_s;
        QTest::newRow("database without address") << QStringList{u"--database"_s} << 2 << u"--database"_s;
        QTest::newRow("database of another kind")
            << QStringList{u"--database"_s, u"mysql://team:s3cret@db/h"_s, u"versions"_s} << 2
            << u"\"mysql://team@db/h\" is not a PostgreSQL address"_s;
        // Nothing listens on port 1: the server's reason is the refused connection.
        QTest::newRow("server unreachable")
            << QStringList{u"--data-folder"_s, FTemp.filePath(u"untouched"_s), u"--database"_s,
                           u"postgresql://team:s3cret@127.0.0.1:1/h"_s, u"versions"_s}
            << 1 << u"the server at 127.0.0.1 port 1 refused or did not answer: connection to server"_s;
        QTest::newRow("store without copy") << QStringList{u"store"_s} << 2 << u"store copy --to URL|FILE"_s;
        QTest::newRow("copy without target") << QStringList{u"store"_s, u"copy"_s} << 2 << u"--to"_s;
    }

    void errors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const QString Broken = FTemp.filePath(QStringLiteral("broken"));
        QDir().mkpath(Broken);
        QFile::link(Broken + QStringLiteral("/nowhere.py"), Broken + QStringLiteral("/gone.py"));
        Write(FTemp.filePath(u"a.py"_s), "x = 1\n");
        ::mkfifo(QFile::encodeName(FTemp.filePath(u"pipe.py"_s)).constData(), 0600);
        const TRun R = Run(arguments);
        QCOMPARE(R.ExitCode, exitCode);
        QVERIFY2(QString::fromUtf8(R.Err).contains(message), R.Err.constData());
        QVERIFY(R.Out.isEmpty());
        QVERIFY2(!R.Err.contains("s3cret"), R.Err.constData());
        QVERIFY(!QFileInfo::exists(FTemp.filePath(u"untouched"_s)));
    }

    // A server that the settings file names and that does not answer: the message says where the
    // address is kept and how to get past it for one command; an address given with --database is
    // not the setting's fault. Nothing is asked and nothing is made.
    void unreachableServerOfTheSettings_data()
    {
        QTest::addColumn<bool>("Given");
        QTest::newRow("the setting's") << false;
        QTest::newRow("given with --database") << true;
    }

    void unreachableServerOfTheSettings()
    {
        QFETCH(bool, Given);
        const int Port = FreePort();
        QVERIFY(Port > 0);
        const QString Url = u"postgresql://team:s3cret@127.0.0.1:%1/h"_s.arg(Port);
        const QString Data = FTemp.filePath(Given ? u"given"_s : u"set"_s);
        Write(Data + u"/QMK.ini"_s, "[Config]\nDBServer=" + (Given ? QByteArray() : Url.toUtf8()) + "\n");
        QStringList Arguments{u"--data-folder"_s, Data};
        if (Given)
            Arguments << u"--database"_s << Url;
        const TRun R = Run(Arguments << u"versions"_s);
        QCOMPARE(R.ExitCode, 1);
        const QString Err = QString::fromUtf8(R.Err);
        QVERIFY2(Err.startsWith(u"quillmark: Cannot open the database: the server at 127.0.0.1 port %1 refused or "
                                u"did not answer: "_s.arg(Port)),
                 R.Err.constData());
        const QString Where = u"\nThe database is named by the key DBServer in the section [Config] of %1/QMK.ini.\n"_s
                              u"Mend the address there (empty for the database file), or name another server "
                              u"for one command with --database URL.\n"_s.arg(Data);
        QCOMPARE(Err.endsWith(Where), !Given);
        QVERIFY2(Given || Err.count(u'\n') == 3, R.Err.constData());
        QVERIFY2(Given == !Err.contains(u"DBServer"_s), R.Err.constData());
        QVERIFY2(!R.Err.contains("s3cret"), R.Err.constData());
        QVERIFY(R.Out.isEmpty());
        QCOMPARE(QDir(Data).entryList(QDir::Files), QStringList{u"QMK.ini"_s});
    }

    void helpAndVersion()
    {
        TRun R = Run({QStringLiteral("--help")});
        QCOMPARE(R.ExitCode, 0);
        QVERIFY(R.Out.contains("count [--json] [--no-ignore] PATH..."));
        R = Run({QStringLiteral("--version")});
        QCOMPARE(R.ExitCode, 0);
        QVERIFY(QRegularExpression(QStringLiteral("^quillmark \\d+\\.\\d+\\.\\d+\n$"))
                    .match(QString::fromUtf8(R.Out))
                    .hasMatch());
    }

    // A command's own usage: its lines of the whole usage under their heading, whichever way asked.
    void helpForOneCommand_data()
    {
        QTest::addColumn<QStringList>("Args");
        QTest::addColumn<QStringList>("Shown");
        QTest::addColumn<QStringList>("NotShown");
        const QStringList Files{u"  files [VERSION] [--json | --output FILE]"_s, u"--output FILE writes"_s, u".csv"_s,
                                u"The open project (VERSION is a name or an ID"_s};
        const QStringList NotFiles{u"  compare "_s, u"  versions "_s, u"project new"_s, u"Options:"_s};
        QTest::newRow("help files") << QStringList{u"help"_s, u"files"_s} << Files << NotFiles;
        QTest::newRow("files --help") << QStringList{u"files"_s, u"--help"_s} << Files << NotFiles;
        QTest::newRow("files VERSION -h") << QStringList{u"files"_s, u"v1"_s, u"-h"_s} << Files << NotFiles;
        QTest::newRow("sub-command --help") << QStringList{u"project"_s, u"list"_s, u"--help"_s}
                                            << QStringList{u"Projects (PROJECT is a name or an ID):"_s,
                                                           u"  project new NAME DIR"_s, u"  project move DIR"_s}
                                            << QStringList{u"  files"_s, u"--output FILE writes"_s, u"  count"_s};
        QTest::newRow("version is not versions")
            << QStringList{u"help"_s, u"version"_s} << QStringList{u"  version rename VERSION NEWNAME"_s}
            << QStringList{u"  versions "_s, u"--output FILE"_s};
        QTest::newRow("help help") << QStringList{u"help"_s, u"help"_s} << QStringList{u"help [COMMAND]"_s}
                                   << QStringList{u"  count"_s};
    }

    void helpForOneCommand()
    {
        QFETCH(QStringList, Args);
        QFETCH(QStringList, Shown);
        QFETCH(QStringList, NotShown);
        const TRun R = Run(Args);
        QCOMPARE(R.ExitCode, 0);
        QVERIFY(R.Err.isEmpty());
        const QString Out = QString::fromUtf8(R.Out);
        const QString Command = Args[0] == u"help"_s ? Args[1] : Args[0];
        QVERIFY2(Out.startsWith(u"Usage: quillmark [--data-folder DIR] [--database URL] "_s + Command + u' '),
                 qPrintable(Out));
        for (const QString &Text : Shown)
            QVERIFY2(Out.contains(Text), qPrintable(Text + u" in:\n"_s + Out));
        for (const QString &Text : NotShown)
            QVERIFY2(!Out.contains(Text), qPrintable(Text + u" in:\n"_s + Out));
        // Every line below the usage line is a line of the whole usage.
        const QStringList Whole = QString::fromUtf8(Run({u"--help"_s}).Out).split(u'\n');
        for (const QString &Line : Out.split(u'\n').mid(1))
            QVERIFY2(Whole.contains(Line), qPrintable(Line));
    }

    void helpOfEverythingOrNothing_data()
    {
        QTest::addColumn<QStringList>("Args");
        QTest::addColumn<int>("ExitCode");
        QTest::addColumn<QString>("Message");
        // The whole usage: "help" alone, and --help before the command.
        QTest::newRow("help") << QStringList{u"help"_s} << 0 << QString();
        QTest::newRow("--help before a command") << QStringList{u"--help"_s, u"files"_s} << 0 << QString();
        QTest::newRow("help of an unknown command")
            << QStringList{u"help"_s, u"nosuch"_s} << 2 << u"unknown command nosuch"_s;
        QTest::newRow("unknown command --help")
            << QStringList{u"nosuch"_s, u"--help"_s} << 2 << u"unknown command nosuch"_s;
        QTest::newRow("help of two commands")
            << QStringList{u"help"_s, u"files"_s, u"compare"_s} << 2 << u"help [COMMAND]"_s;
    }

    void helpOfEverythingOrNothing()
    {
        QFETCH(QStringList, Args);
        QFETCH(int, ExitCode);
        QFETCH(QString, Message);
        const TRun R = Run(Args);
        QCOMPARE(R.ExitCode, ExitCode);
        if (ExitCode == 0) {
            QCOMPARE(R.Out, Run({u"--help"_s}).Out);
            QVERIFY(R.Out.contains("\n  count [--json]") && R.Out.contains("\n  restore FILE"));
        } else {
            QVERIFY(R.Out.isEmpty());
            QVERIFY2(QString::fromUtf8(R.Err).contains(Message), R.Err.constData());
        }
    }

    // A call leaves the process-wide state as it found it, however the command ends, so that the
    // next call (or the desktop program in the same process) sees what it set itself.
    void callLeavesProcessStateAlone_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        const QString Data = FTemp.filePath(u"state/data"_s), Broken = FTemp.filePath(u"state/broken"_s);
        Write(Broken + u"/QMK.mdb"_s, "not a database");
        QTest::newRow("success") << QStringList{u"--data-folder"_s, Data, u"project"_s, u"list"_s} << 0;
        QTest::newRow("failure") << QStringList{u"--data-folder"_s, Broken, u"project"_s, u"list"_s} << 1;
        QTest::newRow("wrong usage") << QStringList{u"--data-folder"_s, Data, u"project"_s, u"rename"_s} << 2;
        QTest::newRow("help") << QStringList{u"--data-folder="_s + Data, u"--help"_s} << 0;
    }

    void callLeavesProcessStateAlone()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        const int BusyTimeout = TMainDataModule::BusyTimeout();
        const auto Restore = qScopeGuard([&] {
            SetDataFolderOverride(QString());
            TMainDataModule::SetBusyTimeout(BusyTimeout);
            SetQMKManager(nullptr);
            TQMKManager::VisitLinkHandler = nullptr;
        });
        // What a host program of the command line may have set.
        const QString Own = FTemp.filePath(u"state/own"_s) + u'/';
        SetDataFolderOverride(Own);
        TQMKManager Manager;
        SetQMKManager(&Manager);
        TMainDataModule::SetBusyTimeout(1234);
        QStringList Visited;
        TQMKManager::VisitLinkHandler = [&](const QString &ALink) {
            Visited << ALink;
            return true;
        };

        QCOMPARE(Run(arguments).ExitCode, exitCode);
        QCOMPARE(DataFolderOverride(), Own);
        QCOMPARE(TMainDataModule::BusyTimeout(), 1234);
        QCOMPARE(QMKManagerOrNull(), &Manager);
        TQMKManager::VisitLink(u"link"_s);
        QCOMPARE(Visited, QStringList{u"link"_s});
    }

    // The extension lists come from the data folder's settings file, wherever that folder is found.
    void settingsFolder()
    {
        const QString P = FTemp.filePath(QStringLiteral("exts"));
        for (const char *Name : {"a.py", "b.pyx", "c.mjs", "d.scss"})
            Write(P + u'/' + QString::fromLatin1(Name), "x\n");
        const auto Names = [](const QJsonArray &AFiles) {
            QStringList Result;
            for (const QJsonValue &F : AFiles)
                Result.append(F.toObject().value(QStringLiteral("DisplayName")).toString());
            return Result;
        };
        QCOMPARE(Names(CountJson({P})), QStringList{u"/a.py"_s});

        // --data-folder
        const QString Data = FTemp.filePath(QStringLiteral("data"));
        Write(Data + QStringLiteral("/QMK.ini"), "[Python]\nExts=.pyx\n");
        const TRun R = Run(
            {QStringLiteral("--data-folder=") + Data, QStringLiteral("count"), QStringLiteral("--json"), P});
        QCOMPARE(Names(QJsonDocument::fromJson(R.Out).object().value(QStringLiteral("files")).toArray()),
                 QStringList{u"/b.pyx"_s});

        // The default folder below XDG_DATA_HOME, once --data-folder is gone again.
        Write(FTemp.filePath(QStringLiteral("xdg/Morvane/QMKPy/QMK.ini")), "[CSS]\nExts=.scss\n");
        QCOMPARE(Names(CountJson({P})), (QStringList{u"/a.py"_s, u"/d.scss"_s}));
    }
};

QTEST_GUILESS_MAIN(TestQuillmarkCli)
#include "tst_QuillmarkCli.moc"
