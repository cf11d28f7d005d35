// The quillmark project and version commands, run as a separate process against a data folder
// in a temporary directory: projects, check and recount, the reports, version edits, and that a
// refused command leaves the store as it was.
#include "CliTestUtils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A data folder holding one open project whose directory is Dir.
struct TFixture
{
    QString Data, Dir;
};

QByteArray Lines(int ACount)
{
    return QByteArray("x = 1\n").repeated(ACount);
}

QStringList Values(const QJsonArray &AItems, const QString &AKey = QStringLiteral("Name"))
{
    QStringList Result;
    for (const QJsonValue &V : AItems)
        Result.append(V.toObject().value(AKey).toString());
    return Result;
}

bool Opened(const QJsonObject &AProject)
{
    return AProject.value(QStringLiteral("IsOpened")).toVariant().toInt() == 1;
}

const QRegularExpression CDateTime(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));

} // namespace

class TestStoreCli : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FTemp;
    int FSerial = 0;
    TFixture FMain; // versions V2, v1, v1 (the older two share a name) and a pending change
    QStringList FTwinIDs; // the IDs of the two versions named "v1"
    TFixture FFilters; // versions "Beta 1", "beta 2", "Gamma"

    static void Write(const QString &AFileName, const QByteArray &AContent)
    {
        QVERIFY(QDir().mkpath(QFileInfo(AFileName).path()));
        QFile F(AFileName);
        QVERIFY(F.open(QIODevice::WriteOnly));
        QCOMPARE(F.write(AContent), AContent.size());
    }

    TRun Run(const QString &AData, const QStringList &AArguments)
    {
        return RunProgram(QStringLiteral(QMK_QUILLMARK),
                          QStringList{QStringLiteral("--data-folder"), AData} + AArguments, FTemp.path(), FTemp.path());
    }

    QJsonObject Json(const QString &AData, const QStringList &AArguments)
    {
        const TRun R = Run(AData, AArguments + QStringList{QStringLiteral("--json")});
        Ok(R);
        QJsonParseError Error;
        const QJsonDocument Doc = QJsonDocument::fromJson(R.Out, &Error);
        if (R.ExitCode == 0 && Error.error != QJsonParseError::NoError)
            qWarning("not JSON (%s): %s", qPrintable(Error.errorString()), R.Out.constData());
        return Doc.object();
    }

    QJsonArray Versions(const QString &AData, const QStringList &AFilters = {})
    {
        return Json(AData, QStringList{QStringLiteral("versions")} + AFilters)
            .value(QStringLiteral("versions"))
            .toArray();
    }

    QJsonArray Projects(const QString &AData)
    {
        return Json(AData, {QStringLiteral("project"), QStringLiteral("list")})
            .value(QStringLiteral("projects"))
            .toArray();
    }

    // Everything a refused command must leave alone.
    QByteArray Snapshot(const QString &AData)
    {
        return Run(AData, {QStringLiteral("project"), QStringLiteral("list"), QStringLiteral("--json")}).Out
            + Run(AData, {QStringLiteral("versions"), QStringLiteral("--json")}).Out;
    }

    // A new data folder with one project, opened, on an empty directory.
    TFixture NewProject(const QString &AName = QStringLiteral("Demo"))
    {
        const QString Root = FTemp.filePath(QStringLiteral("p%1").arg(++FSerial));
        const TFixture F{Root + QStringLiteral("/data"), Root + QStringLiteral("/src")};
        QDir().mkpath(F.Dir);
        Ok(Run(F.Data, {QStringLiteral("project"), QStringLiteral("new"), AName, F.Dir}));
        return F;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FTemp.isValid());

        FMain = NewProject(QStringLiteral("Main"));
        QVERIFY(QDir().mkpath(FMain.Dir + QStringLiteral("/../other")));
        QVERIFY(Ok(Run(FMain.Data, {"project", "new", "Other", FMain.Dir + "/../other"})));
        QVERIFY(Ok(Run(FMain.Data, {"project", "open", "Main"})));
        Write(FMain.Dir + QStringLiteral("/a.py"), Lines(1));
        QVERIFY(Ok(Run(FMain.Data, {"recount", "--name", "V2", "--comment", "first"})));
        QVERIFY(Ok(Run(FMain.Data, {"recount", "--force", "--name", "x"})));
        QVERIFY(Ok(Run(FMain.Data, {"recount", "--force", "--name", "v1"})));
        QVERIFY(Ok(Run(FMain.Data, {"version", "rename", "x", "v1"})));
        Write(FMain.Dir + QStringLiteral("/a.py"), Lines(2));
        const QJsonArray Main = Versions(FMain.Data);
        QCOMPARE(Values(Main), (QStringList{"v1", "v1", "V2"}));
        FTwinIDs = Values(Main, QStringLiteral("ID")).mid(0, 2);

        FFilters = NewProject(QStringLiteral("Filters"));
        Write(FFilters.Dir + QStringLiteral("/a.py"), Lines(1));
        QVERIFY(Ok(Run(FFilters.Data, {"recount", "--name", "Beta 1", "--comment", "50% done"})));
        QVERIFY(Ok(Run(FFilters.Data, {"recount", "--force", "--name", "beta 2", "--comment", "a_b"})));
        QVERIFY(Ok(Run(FFilters.Data, {"recount", "--force", "--name", "Gamma", "--comment", "axb \u00e9t\u00e9"})));
    }

    void projects()
    {
        const QString Data = FTemp.filePath(QStringLiteral("projects/data"));
        const QString Alpha = FTemp.filePath(QStringLiteral("projects/alpha"));
        const QString Beta = FTemp.filePath(QStringLiteral("projects/beta"));
        QVERIFY(QDir().mkpath(Alpha));
        QVERIFY(QDir().mkpath(Beta));

        // Nothing yet: an empty list, and the commands that need an open project refuse.
        QCOMPARE(Projects(Data), QJsonArray());
        for (const QStringList &Args : {QStringList{"check"}, QStringList{"recount"}, QStringList{"versions"}}) {
            const TRun R = Run(Data, Args);
            QVERIFY2(R.ExitCode == 1, qPrintable(Args.join(u' ')));
            QVERIFY(!R.Err.isEmpty());
        }

        QVERIFY(Ok(Run(Data, {"project", "new", "  Zeta \t", Alpha + "/", "--notes", "first\nsecond"})));
        // A relative DIR is stored absolute.
        QVERIFY(Ok(Run(Data, {"project", "new", "Alpha", "projects/../projects/beta"})));

        QJsonArray List = Projects(Data);
        QCOMPARE(Values(List), (QStringList{"Alpha", "Zeta"}));
        const QJsonObject A = List[0].toObject(), Z = List[1].toObject();
        QCOMPARE(A.value(QStringLiteral("Path")).toString(), Beta);
        QCOMPARE(Z.value(QStringLiteral("Path")).toString(), Alpha);
        QCOMPARE(Z.value(QStringLiteral("Notes")).toString(), QStringLiteral("first\nsecond"));
        QCOMPARE(A.value(QStringLiteral("Notes")).toString(), QString());
        QVERIFY(Opened(A)); // the newest project is the open one
        QVERIFY(!Opened(Z));
        QCOMPARE(Z.value(QStringLiteral("LastVersion")).toString(), QString());
        QCOMPARE(Z.value(QStringLiteral("LastFileNumber")).toInt(-1), 0);
        QVERIFY(Z.value(QStringLiteral("LastCountTime")).isNull());
        const QString ZetaID = Z.value(QStringLiteral("ID")).toString();
        QVERIFY(!ZetaID.isEmpty());
        QVERIFY(ZetaID != A.value(QStringLiteral("ID")).toString());

        // Open by ID: exactly one project is open.
        QVERIFY(Ok(Run(Data, {"project", "open", ZetaID})));
        List = Projects(Data);
        QVERIFY(!Opened(List[0].toObject()));
        QVERIFY(Opened(List[1].toObject()));

        // Edit by name; the list stays ordered by name.
        QVERIFY(
            Ok(Run(Data, {"project", "edit", "Zeta", "--name", " Aardvark ", "--dir", Beta + "//", "--notes", ""})));
        List = Projects(Data);
        QCOMPARE(Values(List), (QStringList{"Aardvark", "Alpha"}));
        QCOMPARE(List[0].toObject().value(QStringLiteral("ID")).toString(), ZetaID);
        QCOMPARE(List[0].toObject().value(QStringLiteral("Path")).toString(), Beta);
        QCOMPARE(List[0].toObject().value(QStringLiteral("Notes")).toString(), QString());
        QVERIFY(Opened(List[0].toObject()));

        // The open project cannot be deleted; another one can, and is gone for good.
        TRun R = Run(Data, {"project", "delete", ZetaID});
        QCOMPARE(R.ExitCode, 1);
        QCOMPARE(Projects(Data).size(), 2);
        QVERIFY(Ok(Run(Data, {"project", "delete", "Alpha"})));
        QCOMPARE(Values(Projects(Data)), QStringList{"Aardvark"});
        R = Run(Data, {"project", "open", "Alpha"});
        QCOMPARE(R.ExitCode, 1);
        QVERIFY2(R.Err.contains("Alpha"), R.Err.constData());

        // The table marks the open project.
        R = Run(Data, {"project", "list"});
        QVERIFY(Ok(R));
        QVERIFY(
            QRegularExpression(QStringLiteral("(^|\n)\\*\\s+Aardvark\\s")).match(QString::fromUtf8(R.Out)).hasMatch());
    }

    void checkAndRecount()
    {
        const TFixture F = NewProject();
        Write(F.Dir + QStringLiteral("/a.py"), "x = 1\n# c\n\n");
        Write(F.Dir + QStringLiteral("/sub/b.js"), "var a; // TODO: b\n");

        TRun R = Run(F.Data, {"check"});
        QCOMPARE(R.ExitCode, 3);
        QVERIFY(R.Out.contains("modified"));

        QVERIFY(Ok(Run(F.Data, {"recount", "--comment", "first"})));
        QJsonArray List = Versions(F.Data);
        QCOMPARE(List.size(), 1);
        const QJsonObject V = List[0].toObject();
        QCOMPARE(V.value(QStringLiteral("Name")).toString(), QStringLiteral("1"));
        QCOMPARE(V.value(QStringLiteral("Project")).toString(), QStringLiteral("Demo"));
        QCOMPARE(V.value(QStringLiteral("Path")).toString(), F.Dir);
        QCOMPARE(V.value(QStringLiteral("Comment")).toString(), QStringLiteral("first"));
        QCOMPARE(V.value(QStringLiteral("FileNumber")).toInt(), 2);
        QCOMPARE(V.value(QStringLiteral("NominalLines")).toInt(), 4);
        QCOMPARE(V.value(QStringLiteral("SourceLines")).toInt(), 2);
        QCOMPARE(V.value(QStringLiteral("CommentLines")).toInt(), 2);
        QCOMPARE(V.value(QStringLiteral("ToDoLines")).toInt(), 1);
        QCOMPARE(V.value(QStringLiteral("BlankLines")).toInt(), 1);
        QCOMPARE(V.value(QStringLiteral("MixedLines")).toInt(), 1);
        QVERIFY(CDateTime.match(V.value(QStringLiteral("CountTime")).toString()).hasMatch());
        const QJsonObject P = Projects(F.Data)[0].toObject();
        QCOMPARE(V.value(QStringLiteral("ProjectID")).toString(), P.value(QStringLiteral("ID")).toString());
        QCOMPARE(P.value(QStringLiteral("LastVersion")).toString(), QStringLiteral("1"));
        QCOMPARE(P.value(QStringLiteral("LastFileNumber")).toInt(), 2);
        QVERIFY(CDateTime.match(P.value(QStringLiteral("LastCountTime")).toString()).hasMatch());

        // Unchanged: nothing is stored unless forced.
        R = Run(F.Data, {"check"});
        QCOMPARE(R.ExitCode, 0);
        QCOMPARE(R.Out, QByteArray("The current project has no changes.\n"));
        R = Run(F.Data, {"recount", "--name", "unused"});
        QVERIFY(Ok(R));
        QVERIFY(R.Out.contains("The current project has no changes."));
        QCOMPARE(Versions(F.Data), List);
        QVERIFY(Ok(Run(F.Data, {"recount", "--force"})));
        QCOMPARE(Values(Versions(F.Data)), (QStringList{"2", "1"}));

        // What counts as a change: a new size, a new file, a removed file, a new write time.
        Write(F.Dir + QStringLiteral("/a.py"), "x = 1\n# c\n\ny = 2\n");
        QCOMPARE(Run(F.Data, {"check"}).ExitCode, 3);
        QVERIFY(Ok(Run(F.Data, {"recount"})));
        QCOMPARE(Versions(F.Data)[0].toObject().value(QStringLiteral("NominalLines")).toInt(), 5);
        QCOMPARE(Run(F.Data, {"check"}).ExitCode, 0);

        Write(F.Dir + QStringLiteral("/c.css"), "/* c */\n");
        QCOMPARE(Run(F.Data, {"check"}).ExitCode, 3);
        QVERIFY(Ok(Run(F.Data, {"recount"})));
        QCOMPARE(Versions(F.Data)[0].toObject().value(QStringLiteral("FileNumber")).toInt(), 3);

        QVERIFY(QFile::remove(F.Dir + QStringLiteral("/c.css")));
        QCOMPARE(Run(F.Data, {"check"}).ExitCode, 3);
        QVERIFY(Ok(Run(F.Data, {"recount"})));
        QCOMPARE(Run(F.Data, {"check"}).ExitCode, 0);

        {
            QFile A(F.Dir + QStringLiteral("/a.py"));
            QVERIFY(A.open(QIODevice::ReadWrite));
            QVERIFY(A.setFileTime(A.fileTime(QFileDevice::FileModificationTime).addSecs(-3600),
                                  QFileDevice::FileModificationTime));
        }
        QCOMPARE(Run(F.Data, {"check"}).ExitCode, 3);
        QVERIFY(Ok(Run(F.Data, {"recount"})));
        QCOMPARE(Values(Versions(F.Data)), (QStringList{"6", "5", "4", "3", "2", "1"}));

        // A vanished directory is a change while the newest version has files.
        const QString Away = F.Dir + QStringLiteral("-away");
        QVERIFY(QDir().rename(F.Dir, Away));
        R = Run(F.Data, {"check"});
        QCOMPARE(R.ExitCode, 3);
        QVERIFY(R.Out.contains("modified"));
        QVERIFY(QDir().rename(Away, F.Dir));
        QCOMPARE(Run(F.Data, {"check"}).ExitCode, 0);

        const TFixture Empty = NewProject();
        QVERIFY(Ok(Run(Empty.Data, {"recount", "--force"})));
        QCOMPARE(Versions(Empty.Data)[0].toObject().value(QStringLiteral("FileNumber")).toInt(-1), 0);
        QVERIFY(QDir().rmdir(Empty.Dir));
        R = Run(Empty.Data, {"check"});
        QCOMPARE(R.ExitCode, 0);
        QCOMPARE(R.Out, QByteArray("The current project has no changes.\n"));
    }

    void defaultVersionName_data()
    {
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("next");
        QTest::newRow("first") << QString() << "1";
        QTest::newRow("number") << "1"
                                << "2";
        QTest::newRow("carry") << "v9"
                               << "v10";
        QTest::newRow("after a dot") << "v1.9"
                                     << "v1.10";
        QTest::newRow("leading zeros") << "Build 007"
                                       << "Build 8";
        QTest::newRow("no number") << "Release"
                                   << "Release1";
        QTest::newRow("year") << "2024"
                              << "2025";
        QTest::newRow("past the int range") << "v2147483647"
                                            << "v2147483648";
    }

    void defaultVersionName()
    {
        QFETCH(QString, previous);
        QFETCH(QString, next);
        const TFixture F = NewProject();
        Write(F.Dir + QStringLiteral("/a.py"), Lines(1));
        if (!previous.isEmpty())
            QVERIFY(Ok(Run(F.Data, {"recount", "--name", previous})));
        QVERIFY(Ok(Run(F.Data, {"recount", "--force"})));
        QCOMPARE(Versions(F.Data)[0].toObject().value(QStringLiteral("Name")).toString(), next);
        QCOMPARE(Projects(F.Data)[0].toObject().value(QStringLiteral("LastVersion")).toString(), next);
    }

    // Against the shared fixture, whose project has a change waiting to be counted.
    void refusedCommandChangesNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message"); // a pattern stderr matches; empty: any message

        const QString Missing = FTemp.filePath(QStringLiteral("missing"));
        const QString File = FMain.Dir + QStringLiteral("/a.py");
        const QString Twins = QRegularExpression::escape(FTwinIDs.value(0)) + QStringLiteral(".*")
            + QRegularExpression::escape(FTwinIDs.value(1));

        QTest::newRow("new: no such DIR")
            << QStringList{"project", "new", "N", Missing} << 1 << QRegularExpression::escape(Missing);
        QTest::newRow("new: DIR is a file")
            << QStringList{"project", "new", "N", File} << 1 << QRegularExpression::escape(File);
        QTest::newRow("new: blank name") << QStringList{"project", "new", " \t ", FMain.Dir} << 1 << "";
        QTest::newRow("open: no such project") << QStringList{"project", "open", "Nobody"} << 1 << "Nobody";
        QTest::newRow("edit: no such project")
            << QStringList{"project", "edit", "Nobody", "--notes", "n"} << 1 << "Nobody";
        QTest::newRow("edit: no such DIR") << QStringList{"project", "edit", "Other", "--notes", "n", "--dir", Missing}
                                           << 1 << QRegularExpression::escape(Missing);
        QTest::newRow("edit: blank name") << QStringList{"project", "edit", "Other", "--name", "  "} << 1 << "";
        QTest::newRow("delete: the open one") << QStringList{"project", "delete", "Main"} << 1 << "Main";
        QTest::newRow("delete: no such project") << QStringList{"project", "delete", "Nobody"} << 1 << "Nobody";
        QTest::newRow("move: no such DIR")
            << QStringList{"project", "move", Missing} << 1 << QRegularExpression::escape(Missing);

        QTest::newRow("recount: blank name")
            << QStringList{"recount", "--name", " \t"} << 1 << "The version is required";
        QTest::newRow("recount: empty name") << QStringList{"recount", "--name="} << 1 << "The version is required";
        QTest::newRow("recount: name in other case")
            << QStringList{"recount", "--name", "v2"} << 1 << "This version exists";
        QTest::newRow("recount: name with spaces")
            << QStringList{"recount", "--name", " V1 "} << 1 << "This version exists";
        QTest::newRow("recount: forced, taken name")
            << QStringList{"recount", "--force", "--name", "V2"} << 1 << "This version exists";
        // After "v1" comes "v2", which "V2" already is.
        QTest::newRow("recount: default name taken")
            << QStringList{"recount", "--comment", "c"} << 1 << "This version exists";

        QTest::newRow("files: unknown version") << QStringList{"files", "v3"} << 1 << "v3";
        QTest::newRow("files: shared name") << QStringList{"files", "v1"} << 1 << Twins;
        QTest::newRow("compare: unknown version") << QStringList{"compare", "V2", "nope"} << 1 << "nope";
        QTest::newRow("compare: shared name") << QStringList{"compare", "V2", "v1"} << 1 << Twins;
        QTest::newRow("rename: unknown version") << QStringList{"version", "rename", "nope", "n"} << 1 << "nope";
        QTest::newRow("rename: shared name") << QStringList{"version", "rename", "v1", "n"} << 1 << Twins;
        QTest::newRow("edit: unknown version")
            << QStringList{"version", "edit", "nope", "--comment", "c"} << 1 << "nope";
        QTest::newRow("edit: shared name") << QStringList{"version", "edit", "v1", "--comment", "c"} << 1 << Twins;
        QTest::newRow("edit: taken name")
            << QStringList{"version", "edit", "V2", "--name", "V1", "--comment", "c"} << 1 << "This version exists";
        QTest::newRow("edit: blank name")
            << QStringList{"version", "edit", "V2", "--name", " "} << 1 << "The version is required";
        QTest::newRow("delete: unknown version") << QStringList{"version", "delete", "nope"} << 1 << "nope";
        QTest::newRow("delete: shared name") << QStringList{"version", "delete", "v1"} << 1 << Twins;

        QTest::newRow("project alone") << QStringList{"project"} << 2 << "";
        QTest::newRow("project: unknown") << QStringList{"project", "rename", "Main"} << 2 << "";
        QTest::newRow("new: no DIR") << QStringList{"project", "new", "N"} << 2 << "";
        QTest::newRow("new: extra argument") << QStringList{"project", "new", "N", FMain.Dir, "x"} << 2 << "";
        QTest::newRow("new: --notes without text")
            << QStringList{"project", "new", "N", FMain.Dir, "--notes"} << 2 << "--notes";
        QTest::newRow("open: no project") << QStringList{"project", "open"} << 2 << "";
        QTest::newRow("edit: unknown option")
            << QStringList{"project", "edit", "Other", "--path", FMain.Dir} << 2 << "--path";
        QTest::newRow("move: no DIR") << QStringList{"project", "move"} << 2 << "";
        QTest::newRow("check: extra argument") << QStringList{"check", "now"} << 2 << "";
        QTest::newRow("recount: extra argument") << QStringList{"recount", "now"} << 2 << "";
        QTest::newRow("recount: --name without text") << QStringList{"recount", "--name"} << 2 << "--name";
        QTest::newRow("recount: unknown option") << QStringList{"recount", "--quick"} << 2 << "--quick";
        QTest::newRow("versions: bad date") << QStringList{"versions", "--from", "2024-13-01"} << 2 << "2024-13-01";
        QTest::newRow("increments: bad date") << QStringList{"increments", "--to", "yesterday"} << 2 << "yesterday";
        QTest::newRow("files: two versions") << QStringList{"files", "V2", "x"} << 2 << "";
        QTest::newRow("compare: three versions") << QStringList{"compare", "V2", "x", "y"} << 2 << "";
        QTest::newRow("version alone") << QStringList{"version"} << 2 << "";
        QTest::newRow("version: unknown") << QStringList{"version", "copy", "V2"} << 2 << "";
        QTest::newRow("rename: no new name") << QStringList{"version", "rename", "V2"} << 2 << "";
        QTest::newRow("delete: no version") << QStringList{"version", "delete"} << 2 << "";
    }

    void refusedCommandChangesNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const QByteArray Before = Snapshot(FMain.Data);
        QVERIFY(Before.contains("\"v1\""));
        const TRun R = Run(FMain.Data, arguments);
        QCOMPARE(R.ExitCode, exitCode);
        QVERIFY(R.Out.isEmpty());
        QVERIFY(!R.Err.isEmpty());
        QVERIFY2(QRegularExpression(message).match(QString::fromUtf8(R.Err)).hasMatch(), R.Err.constData());
        QCOMPARE(Snapshot(FMain.Data), Before);
        QCOMPARE(Run(FMain.Data, {"check"}).ExitCode, 3);
    }

    void filters_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("names");
        const QString Today = QDate::currentDate().toString(Qt::ISODate);
        const QStringList All{"Gamma", "beta 2", "Beta 1"};
        QTest::newRow("all") << QStringList{"versions"} << All;
        QTest::newRow("name, any case") << QStringList{"versions", "--name", "BETA"} << QStringList{"beta 2", "Beta 1"};
        QTest::newRow("name: _ is any character") << QStringList{"versions", "--name", "ta_1"} << QStringList{"Beta 1"};
        QTest::newRow("name: % is any text") << QStringList{"versions", "--name", "b%2"} << QStringList{"beta 2"};
        QTest::newRow("name: nothing") << QStringList{"versions", "--name", "delta"} << QStringList{};
        QTest::newRow("comment: _ is any character")
            << QStringList{"versions", "--comment", "a_b"} << QStringList{"Gamma", "beta 2"};
        QTest::newRow("comment: %") << QStringList{"versions", "--comment", "50%"} << QStringList{"Beta 1"};
        QTest::newRow("comment: non-ASCII")
            << QStringList{"versions", "--comment", "\u00e9t\u00e9"} << QStringList{"Gamma"};
        QTest::newRow("comment: only ASCII case is ignored")
            << QStringList{"versions", "--comment", "\u00c9T\u00c9"} << QStringList{};
        QTest::newRow("name and comment")
            << QStringList{"versions", "--name", "beta", "--comment", "done"} << QStringList{"Beta 1"};
        QTest::newRow("dates around") << QStringList{"versions", "--from", "2000-01-01", "--to", "2999-12-31"} << All;
        QTest::newRow("today") << QStringList{"versions", "--from", Today, "--to", Today} << All;
        QTest::newRow("from later") << QStringList{"versions", "--from", "2999-01-01"} << QStringList{};
        QTest::newRow("to earlier") << QStringList{"versions", "--to", "2000-01-01"} << QStringList{};

        QTest::newRow("increments: all") << QStringList{"increments"} << QStringList{"Beta 1", "beta 2", "Gamma"};
        QTest::newRow("increments: name, case kept")
            << QStringList{"increments", "--name", "beta"} << QStringList{"beta 2"};
        QTest::newRow("increments: other case") << QStringList{"increments", "--name", "Beta"} << QStringList{"Beta 1"};
        QTest::newRow("increments: _ is itself")
            << QStringList{"increments", "--comment", "a_b"} << QStringList{"beta 2"};
        QTest::newRow("increments: today")
            << QStringList{"increments", "--from", Today, "--to", Today} << QStringList{"Beta 1", "beta 2", "Gamma"};
        QTest::newRow("increments: to earlier") << QStringList{"increments", "--to", "2000-01-01"} << QStringList{};
    }

    void filters()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, names);
        const QJsonObject Root = Json(FFilters.Data, arguments);
        QCOMPARE(Values(Root.value(arguments.front()).toArray()), names);
    }

    void files()
    {
        const TFixture F = NewProject();
        QCOMPARE(Run(F.Data, {"files"}).ExitCode, 1); // no version yet
        Write(F.Dir + QStringLiteral("/a.py"), "x = 1\n# c\n\n");
        QVERIFY(Ok(Run(F.Data, {"recount", "--name", "one"})));
        Write(F.Dir + QStringLiteral("/sub/c.js"), "var a; // TODO: b\n");
        QVERIFY(Ok(Run(F.Data, {"recount", "--name", "two"})));

        // The newest by default; its records are those a plain count prints.
        const QJsonObject Two = Json(F.Data, {"files"});
        QCOMPARE(Two.value(QStringLiteral("version")).toObject(), Versions(F.Data)[0].toObject());
        const QJsonArray Files = Two.value(QStringLiteral("files")).toArray();
        QCOMPARE(Values(Files, QStringLiteral("DisplayName")), (QStringList{"/a.py", "/sub/c.js"}));
        QCOMPARE(Values(Files, QStringLiteral("LangName")), (QStringList{"Python", "JavaScript"}));
        QCOMPARE(Files, Json(F.Data, {"count", F.Dir}).value(QStringLiteral("files")).toArray());
        const QJsonObject Footer = Two.value(QStringLiteral("footer")).toObject();
        QCOMPARE(Footer.value(QStringLiteral("FileNumber")).toInt(), 2);
        QCOMPARE(Footer.value(QStringLiteral("NominalLines")).toInt(), 4);
        QCOMPARE(Footer.value(QStringLiteral("SourceLines")).toInt(), 2);
        QCOMPARE(Footer.value(QStringLiteral("CommentLines")).toInt(), 2);
        QCOMPARE(Footer.value(QStringLiteral("ToDoLines")).toInt(), 1);
        QCOMPARE(Footer.value(QStringLiteral("BlankLines")).toInt(), 1);
        QCOMPARE(Footer.value(QStringLiteral("MixedLines")).toInt(), 1);
        QCOMPARE(Footer.value(QStringLiteral("SourceLinesRatio")).toDouble(), 50.0);
        QCOMPARE(Footer.value(QStringLiteral("MixedLinesRatio")).toDouble(), 25.0);

        // An older version by name: its own files, and footer ratios from its totals, unrounded.
        const QJsonObject One = Json(F.Data, {"files", "one"});
        QCOMPARE(One.value(QStringLiteral("version")).toObject().value(QStringLiteral("Name")).toString(),
                 QStringLiteral("one"));
        QCOMPARE(Values(One.value(QStringLiteral("files")).toArray(), QStringLiteral("FileName")),
                 QStringList{F.Dir + QStringLiteral("/a.py")});
        const QJsonObject OneFooter = One.value(QStringLiteral("footer")).toObject();
        for (const char *Key : {"SourceLinesRatio", "CommentLinesRatio", "BlankLinesRatio"})
            QVERIFY2(qAbs(OneFooter.value(QLatin1String(Key)).toDouble() - 100.0 / 3) < 1e-9, Key);
        QCOMPARE(OneFooter.value(QStringLiteral("ToDoLinesRatio")).toDouble(-1), 0.0);
        // ... and by ID.
        const QString OneID = One.value(QStringLiteral("version")).toObject().value(QStringLiteral("ID")).toString();
        QCOMPARE(Json(F.Data, {"files", OneID}), One);

        // No lines at all: the footer ratios are null.
        const TFixture Empty = NewProject();
        Write(Empty.Dir + QStringLiteral("/e.py"), "");
        QVERIFY(Ok(Run(Empty.Data, {"recount"})));
        const QJsonObject EmptyFooter = Json(Empty.Data, {"files"}).value(QStringLiteral("footer")).toObject();
        QCOMPARE(EmptyFooter.value(QStringLiteral("FileNumber")).toInt(), 1);
        QCOMPARE(EmptyFooter.value(QStringLiteral("NominalLines")).toInt(-1), 0);
        for (const char *Key :
             {"SourceLinesRatio", "CommentLinesRatio", "ToDoLinesRatio", "BlankLinesRatio", "MixedLinesRatio"})
            QVERIFY2(EmptyFooter.value(QLatin1String(Key)).isNull(), Key);
    }

    void compare()
    {
        const TFixture F = NewProject();
        Write(F.Dir + QStringLiteral("/keep.py"), "x = 1\n");
        Write(F.Dir + QStringLiteral("/mod.py"), "x = 1\n# c\n\n");
        Write(F.Dir + QStringLiteral("/gone.js"), "var a;\nvar b;\n");
        QVERIFY(Ok(Run(F.Data, {"recount", "--name", "old"})));
        QCOMPARE(Run(F.Data, {"compare"}).ExitCode, 1); // one version only
        Write(F.Dir + QStringLiteral("/mod.py"), "x = 1\n# c\n\ny = 2\nz = 3\n");
        QVERIFY(QFile::remove(F.Dir + QStringLiteral("/gone.js")));
        Write(F.Dir + QStringLiteral("/new.css"), "/* c */\n");
        QVERIFY(Ok(Run(F.Data, {"recount", "--name", "new"})));

        const QJsonObject Cmp = Json(F.Data, {"compare"});
        const QJsonArray List = Versions(F.Data);
        QCOMPARE(Cmp.value(QStringLiteral("current")).toObject(), List[0].toObject());
        QCOMPARE(Cmp.value(QStringLiteral("history")).toObject(), List[1].toObject());
        QCOMPARE(Json(F.Data, {"compare", "new", "old"}), Cmp);

        const QJsonArray Rows = Cmp.value(QStringLiteral("rows")).toArray();
        const QStringList NewFiles = Values(Json(F.Data, {"files"}).value(QStringLiteral("files")).toArray(),
                                            QStringLiteral("DisplayName"));
        QCOMPARE(Values(Rows, QStringLiteral("FileName")), NewFiles + QStringList{"/gone.js"});
        QHash<QString, QJsonObject> Row;
        for (const QJsonValue &R : Rows)
            Row.insert(R.toObject().value(QStringLiteral("FileName")).toString(), R.toObject());
        const auto Check = [&](const QString &AFile, int ANominal, int ANominalCompare, int ASource, int ASourceCompare,
                               int ACommentCompare, bool AModified) {
            const QJsonObject &R = Row[AFile];
            return R.value(QStringLiteral("NominalLines")).toInt(-99) == ANominal
                && R.value(QStringLiteral("NominalCompare")).toInt(-99) == ANominalCompare
                && R.value(QStringLiteral("SourceLines")).toInt(-99) == ASource
                && R.value(QStringLiteral("SourceCompare")).toInt(-99) == ASourceCompare
                && R.value(QStringLiteral("CommentCompare")).toInt(-99) == ACommentCompare
                && R.value(QStringLiteral("BlankCompare")).toInt(-99) == 0
                && R.value(QStringLiteral("IsModified")).toBool(!AModified) == AModified;
        };
        QVERIFY(Check("/keep.py", 1, 0, 1, 0, 0, false));
        QVERIFY(Check("/mod.py", 5, 2, 3, 2, 0, true));
        QVERIFY(Check("/new.css", 1, 1, 0, 0, 1, true));
        QVERIFY(Check("/gone.js", 0, -2, 0, -2, 0, true));
        for (qsizetype I = 0; I < Rows.size(); ++I)
            QCOMPARE(Rows[I].toObject().value(QStringLiteral("ID")).toInt(), I + 1);
        const QJsonObject Footer = Cmp.value(QStringLiteral("footer")).toObject();
        QCOMPARE(Footer.value(QStringLiteral("FileNumber")).toInt(), 4);
        QCOMPARE(Footer.value(QStringLiteral("NominalCompare")).toInt(-99), 1);
        QCOMPARE(Footer.value(QStringLiteral("SourceCompare")).toInt(-99), 0);
        QCOMPARE(Footer.value(QStringLiteral("CommentCompare")).toInt(-99), 1);
        QCOMPARE(Footer.value(QStringLiteral("BlankCompare")).toInt(-99), 0);

        // The other way round: the old version's files first, then the new file.
        const QJsonObject Back = Json(F.Data, {"compare", "old", "new"});
        const QJsonArray BackRows = Back.value(QStringLiteral("rows")).toArray();
        QCOMPARE(Values(BackRows, QStringLiteral("FileName")).last(), QStringLiteral("/new.css"));
        QCOMPARE(BackRows.size(), 4);
        Row.clear();
        for (const QJsonValue &R : BackRows)
            Row.insert(R.toObject().value(QStringLiteral("FileName")).toString(), R.toObject());
        QVERIFY(Check("/gone.js", 2, 2, 2, 2, 0, true));
        QVERIFY(Check("/new.css", 0, -1, 0, 0, -1, true));
        QVERIFY(Check("/mod.py", 3, -2, 1, -2, 0, true));
        QCOMPARE(Back.value(QStringLiteral("footer")).toObject().value(QStringLiteral("NominalCompare")).toInt(), -1);

        // The table says Yes/No in its last column.
        const TRun Table = Run(F.Data, {"compare"});
        QVERIFY(Ok(Table));
        const QString Text = QString::fromUtf8(Table.Out);
        QVERIFY(Text.contains(QStringLiteral("Modified")));
        QVERIFY(QRegularExpression(QStringLiteral("\n/keep\\.py .* No\n")).match(Text).hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("\n/mod\\.py .* Yes\n")).match(Text).hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("\n/gone\\.js .* Yes\n")).match(Text).hasMatch());
    }

    void increments()
    {
        const TFixture F = NewProject();
        Write(F.Dir + QStringLiteral("/a.py"), Lines(100));
        QVERIFY(Ok(Run(F.Data, {"recount", "--name", "r1", "--comment", "keep"})));
        Write(F.Dir + QStringLiteral("/b.py"), Lines(50));
        QVERIFY(Ok(Run(F.Data, {"recount", "--name", "r2", "--comment", "skip"})));
        Write(F.Dir + QStringLiteral("/a.py"), Lines(70));
        QVERIFY(Ok(Run(F.Data, {"recount", "--name", "r3", "--comment", "keep"})));

        const auto Column = [](const QJsonArray &ARows, const char *AKey) {
            QList<int> Result;
            for (const QJsonValue &R : ARows)
                Result.append(R.toObject().value(QLatin1String(AKey)).toInt(-999));
            return Result;
        };
        const QJsonArray All = Json(F.Data, {"increments"}).value(QStringLiteral("increments")).toArray();
        QCOMPARE(Values(All), (QStringList{"r1", "r2", "r3"}));
        QCOMPARE(Column(All, "NominalLines"), (QList<int>{0, 50, -30}));
        QCOMPARE(Column(All, "SourceLines"), (QList<int>{0, 50, -30}));
        QCOMPARE(Column(All, "CommentLines"), (QList<int>{0, 0, 0}));
        QCOMPARE(Column(All, "FileNumber"), (QList<int>{0, 1, 0}));
        QCOMPARE(Values(All, QStringLiteral("Comment")), (QStringList{"keep", "skip", "keep"}));
        QCOMPARE(All[0].toObject().value(QStringLiteral("CountTime")),
                 Versions(F.Data)[2].toObject().value(QStringLiteral("CountTime")));

        // Against the previous listed version, not the previous stored one.
        const QJsonArray Kept =
            Json(F.Data, {"increments", "--comment", "keep"}).value(QStringLiteral("increments")).toArray();
        QCOMPARE(Values(Kept), (QStringList{"r1", "r3"}));
        QCOMPARE(Column(Kept, "NominalLines"), (QList<int>{0, -30 + 50}));
        QCOMPARE(Column(Kept, "FileNumber"), (QList<int>{0, 1}));
    }

    void versionEdits()
    {
        const TFixture F = NewProject();
        Write(F.Dir + QStringLiteral("/a.py"), Lines(1));
        QVERIFY(Ok(Run(F.Data, {"recount", "--name", "r1"})));
        TRun R = Run(F.Data, {"version", "delete", "r1"});
        QCOMPARE(R.ExitCode, 1);
        QVERIFY2(R.Err.contains("This is the last one version, it can't be deleted!"), R.Err.constData());
        QCOMPARE(Values(Versions(F.Data)), QStringList{"r1"});

        Write(F.Dir + QStringLiteral("/b.py"), Lines(1));
        QVERIFY(Ok(Run(F.Data, {"recount", "--name", "r2"})));
        Write(F.Dir + QStringLiteral("/c.py"), Lines(1));
        QVERIFY(Ok(Run(F.Data, {"recount", "--name", "r3"})));

        // Edit: a new comment, and a new case of the version's own name is no clash.
        const QString Comment = QStringLiteral("said \"50%_off\" \u2014 \u00e7a");
        QVERIFY(Ok(Run(F.Data, {"version", "edit", "r2", "--comment", Comment})));
        QVERIFY(Ok(Run(F.Data, {"version", "edit", "r2", "--name", "R2"})));
        QJsonArray List = Versions(F.Data);
        QCOMPARE(Values(List), (QStringList{"r3", "R2", "r1"}));
        QCOMPARE(List[1].toObject().value(QStringLiteral("Comment")).toString(), Comment);

        // Rename checks nothing; the shared name then needs an ID.
        QVERIFY(Ok(Run(F.Data, {"version", "rename", "r1", "R2"})));
        QCOMPARE(Values(Versions(F.Data)), (QStringList{"r3", "R2", "R2"}));
        R = Run(F.Data, {"files", "R2"});
        QCOMPARE(R.ExitCode, 1);
        const QString OldID = Versions(F.Data)[2].toObject().value(QStringLiteral("ID")).toString();
        QVERIFY2(R.Err.contains(OldID.toUtf8()), R.Err.constData());
        QVERIFY(Ok(Run(F.Data, {"version", "rename", OldID, "r1"})));
        QCOMPARE(Values(Versions(F.Data)), (QStringList{"r3", "R2", "r1"}));

        // Deleting the newest: the next one is the newest, for the list and for default names.
        QVERIFY(Ok(Run(F.Data, {"version", "delete", "r3"})));
        QCOMPARE(Values(Versions(F.Data)), (QStringList{"R2", "r1"}));
        QJsonObject P = Projects(F.Data)[0].toObject();
        QCOMPARE(P.value(QStringLiteral("LastVersion")).toString(), QStringLiteral("R2"));
        QCOMPARE(P.value(QStringLiteral("LastFileNumber")).toInt(), 2);
        QCOMPARE(Json(F.Data, {"files"})
                     .value(QStringLiteral("version"))
                     .toObject()
                     .value(QStringLiteral("Name"))
                     .toString(),
                 QStringLiteral("R2"));
        QCOMPARE(Run(F.Data, {"check"}).ExitCode, 3); // c.py is not in R2
        // The deleted version's name is free again.
        QVERIFY(Ok(Run(F.Data, {"recount"})));
        QCOMPARE(Values(Versions(F.Data)), (QStringList{"R3", "R2", "r1"}));

        // By ID, an older one.
        const QString R1 = Versions(F.Data)[2].toObject().value(QStringLiteral("ID")).toString();
        QVERIFY(Ok(Run(F.Data, {"version", "delete", R1})));
        QCOMPARE(Values(Versions(F.Data)), (QStringList{"R3", "R2"}));
        P = Projects(F.Data)[0].toObject();
        QCOMPARE(P.value(QStringLiteral("LastVersion")).toString(), QStringLiteral("R3"));
        QCOMPARE(P.value(QStringLiteral("LastFileNumber")).toInt(), 3);
    }

    void moveProject()
    {
        const TFixture F = NewProject();
        Write(F.Dir + QStringLiteral("/sub/a.py"), Lines(2));
        QVERIFY(Ok(Run(F.Data, {"recount", "--name", "before"})));
        const QString Moved = F.Dir + QStringLiteral("-moved");
        QVERIFY(QDir().rename(F.Dir, Moved));

        QVERIFY(Ok(Run(F.Data, {"project", "move", Moved + "/"})));
        QCOMPARE(Projects(F.Data)[0].toObject().value(QStringLiteral("Path")).toString(), Moved);
        QVERIFY(Ok(Run(F.Data, {"recount", "--force", "--name", "after"})));

        const QJsonObject Before = Json(F.Data, {"files", "before"});
        QCOMPARE(Before.value(QStringLiteral("version")).toObject().value(QStringLiteral("Path")).toString(), F.Dir);
        QCOMPARE(Values(Before.value(QStringLiteral("files")).toArray(), QStringLiteral("DisplayName")),
                 QStringList{"/sub/a.py"});
        QCOMPARE(Values(Before.value(QStringLiteral("files")).toArray(), QStringLiteral("FileName")),
                 QStringList{F.Dir + QStringLiteral("/sub/a.py")});
        const QJsonObject After = Json(F.Data, {"files"});
        QCOMPARE(After.value(QStringLiteral("version")).toObject().value(QStringLiteral("Path")).toString(), Moved);
        QCOMPARE(Values(After.value(QStringLiteral("files")).toArray(), QStringLiteral("FileName")),
                 QStringList{Moved + QStringLiteral("/sub/a.py")});

        // Files are matched by their names below each version's own root.
        const QJsonArray Rows = Json(F.Data, {"compare"}).value(QStringLiteral("rows")).toArray();
        QCOMPARE(Values(Rows, QStringLiteral("FileName")), QStringList{"/sub/a.py"});
        QCOMPARE(Rows[0].toObject().value(QStringLiteral("IsModified")).toBool(true), false);
    }

    // Quotes, wildcards and non-ASCII letters come back as they went in.
    void texts()
    {
        const QString Name = QStringLiteral("\u00dcml\u00e4ut \"q\" 'a' 50%_x");
        const QString Notes = QStringLiteral("100%_ \"done\"\n\u65e5\u672c \\ end");
        const QString Version = QStringLiteral("R\u00e9l \"1\" 10%_a");
        const QString Comment = QStringLiteral("it's \"fine\" 5%_ \u00df\t\u2713");
        const TFixture F = NewProject(Name);
        QVERIFY(Ok(Run(F.Data, {"project", "edit", Name, "--notes", Notes})));
        Write(F.Dir + QStringLiteral("/a.py"), Lines(1));
        QVERIFY(Ok(Run(F.Data, {"recount", "--name", Version, "--comment", Comment})));

        const QJsonObject P = Projects(F.Data)[0].toObject();
        QCOMPARE(P.value(QStringLiteral("Name")).toString(), Name);
        QCOMPARE(P.value(QStringLiteral("Notes")).toString(), Notes);
        QCOMPARE(P.value(QStringLiteral("LastVersion")).toString(), Version);
        QVERIFY(Ok(Run(F.Data, {"project", "open", Name})));

        const QJsonObject V = Versions(F.Data, {"--name", "10%_a", "--comment", "5%_"})[0].toObject();
        QCOMPARE(V.value(QStringLiteral("Name")).toString(), Version);
        QCOMPARE(V.value(QStringLiteral("Comment")).toString(), Comment);
        QCOMPARE(V.value(QStringLiteral("Project")).toString(), Name);
        QCOMPARE(Json(F.Data, {"files", Version}).value(QStringLiteral("version")).toObject(), V);
        const QJsonObject I =
            Json(F.Data, {"increments", "--name", Version}).value(QStringLiteral("increments")).toArray()[0].toObject();
        QCOMPARE(I.value(QStringLiteral("Name")).toString(), Version);
        QCOMPARE(I.value(QStringLiteral("Comment")).toString(), Comment);

        const TRun Table = Run(F.Data, {"versions"});
        QVERIFY(Ok(Table));
        QVERIFY(QString::fromUtf8(Table.Out).contains(Version));
    }
};

QTEST_GUILESS_MAIN(TestStoreCli)
#include "tst_StoreCli.moc"
