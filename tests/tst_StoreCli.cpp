// The quillmark project and version commands, called in this process against a data folder in a
// temporary directory: projects, check and recount, the reports, version edits, and that a refused
// or failed command leaves the store as it was.
#include "MainDM.h"
#include "SettingsUtils.h"
#include "SourceScanUtils.h"
#include "TestCliUtils.h"
#include "TestFolderUtils.h"
#include "TestPostgresUtils.h"
#include "TestStoreUtils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <utime.h>

using namespace Qt::StringLiterals;

namespace {

// A data folder holding one open project whose directory is Dir.
struct TFixture
{
    // Both paths are absolute and lie side by side under one root, for example p1/data and p1/src,
    // so the store's own files are not among the files that a project counts.
    QString Data, Dir;
};

// Repeats one plain assignment, so a file holding Lines(N) has N nominal lines and N source lines
// and no comment or blank ones. The expected figures in the increments and totals tests rest on
// that, and Lines(0) would give an empty file.
QByteArray Lines(int ACount)
{
    return QByteArray("x = 1\n").repeated(ACount);
}

// Keeps the order of the array and adds one entry per element. A key that is absent or not a
// string gives an empty string instead of a shorter list, so comparing the result checks order,
// count and presence together.
QStringList Values(const QJsonArray &AItems, const QString &AKey = QStringLiteral("Name"))
{
    QStringList Result;
    for (const QJsonValue &V : AItems)
        Result.append(V.toObject().value(AKey).toString());
    return Result;
}

// Goes through QVariant so that a JSON number 1 and a JSON true both read as 1. An absent key
// gives an invalid variant, which converts to 0, so it counts as not open.
bool Opened(const QJsonObject &AProject)
{
    return AProject.value(QStringLiteral("IsOpened")).toVariant().toInt() == 1;
}

// Checks the shape of a time text and not its value: a month of 99 would pass too. The anchors
// matter, since without them a longer text that merely contains a time, such as one with a zone
// after it, would match.
const QRegularExpression CDateTime(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));

// Another program's transaction on the database of a data folder, held while the object lives.
class TOtherProgramsLock
{
public:
    // Opens a second connection to the store and starts a transaction on it, which then stays open
    // until the destructor. ABegin is compared letter for letter with "Begin Immediate"; other
    // text goes to the database as SQL, so "Begin Exclusive" takes the ExecQuery branch.
    TOtherProgramsLock(const QString &AData, const QString &ABegin)
    {
        // The override steers where InitialInstance looks for the store. It is cleared straight
        // after the open and before the result is tested, so that the commands run later in this
        // process are not led by it.
        SetDataFolderOverride(AData);
        const bool Opened = FModule.InitialInstance();
        SetDataFolderOverride(QString());
        // Ends the whole test program, because going on without the lock would let the command
        // under test succeed and report a misleading failure.
        if (!Opened)
            qFatal("cannot open the database: %s", qPrintable(FModule.LastError()));
        if (ABegin == u"Begin Immediate")
            FModule.BeginTransaction(); // the lock of a write, on either store
        else
            FModule.ExecQuery(ABegin);
    }
    // Rolling back gives up the lock and leaves the data as it was. The caller therefore has to
    // end the object's scope before it reads the store again.
    ~TOtherProgramsLock() { FModule.Rollback(); }

private:
    // A connection of its own, apart from those that the commands open, which is what makes the
    // lock look like another program's.
    TMainDataModule FModule;
};

} // namespace

class TestStoreCli : public QObject
{
    Q_OBJECT

private:
    // Holds the stores, project folders and copies made here and is deleted with its contents when
    // the test object goes. Its path is also handed to RunCli with each command.
    QTemporaryDir FTemp;
    // Raised before each use, so the names built from it (p1, p2, copy7.mdb) do not meet again
    // within a run. NewProject and storeCopy share the one counter.
    int FSerial = 0;
    TFixture FMain; // versions V2, v1, v1 (the older two share a name) and a pending change
    QStringList FTwinIDs; // the IDs of the two versions named "v1"
    TFixture FFilters; // versions "Beta 1", "beta 2", "Gamma"

    // Makes the parent folders and replaces the whole file, since opening for writing alone
    // truncates it. A failing QVERIFY returns from this function only: the failure is recorded,
    // but the calling test goes on to its next line.
    static void Write(const QString &AFileName, const QByteArray &AContent)
    {
        QVERIFY(QDir().mkpath(QFileInfo(AFileName).path()));
        QFile F(AFileName);
        QVERIFY(F.open(QIODevice::WriteOnly));
        // The byte count is compared so that a partial write shows up here and not as a puzzling
        // line count later. The file is closed when F goes out of scope, so a command run after
        // the call reads the full content.
        QCOMPARE(F.write(AContent), AContent.size());
    }

    // Puts the data folder ahead of the command's own arguments, so that each run works on the
    // store of its test. The exit codes met in these tests are 0 for done, 1 for a refused or
    // failed command, 2 for a wrong command line and 3 when check finds something to count. A
    // relative path in the arguments is resolved below FTemp.
    TRun Run(const QString &AData, const QStringList &AArguments)
    {
        return RunCli(QStringList{QStringLiteral("--data-folder"), AData} + AArguments, FTemp.path());
    }

    // Runs the command with --json added and returns the top-level object. It does not stop the
    // test on bad output: text that is not a JSON object gives an empty object, so the comparison
    // in the caller is what fails.
    QJsonObject Json(const QString &AData, const QStringList &AArguments)
    {
        const TRun R = Run(AData, AArguments + QStringList{QStringLiteral("--json")});
        Ok(R);
        QJsonParseError Error;
        const QJsonDocument Doc = QJsonDocument::fromJson(R.Out, &Error);
        // The warning is kept for runs that exited with 0, since a failed command is not expected
        // to print JSON and its exit code says enough.
        if (R.ExitCode == 0 && Error.error != QJsonParseError::NoError)
            qWarning("not JSON (%s): %s", qPrintable(Error.errorString()), R.Out.constData());
        return Doc.object();
    }

    // The array comes newest version first, so index 0 is the latest count and the last index the
    // oldest. AFilters holds further options of the versions command, such as --name and a
    // pattern.
    QJsonArray Versions(const QString &AData, const QStringList &AFilters = {})
    {
        return Json(AData, QStringList{QStringLiteral("versions")} + AFilters)
            .value(QStringLiteral("versions"))
            .toArray();
    }

    // The array is ordered by project name and holds both open and closed projects, but not
    // deleted ones. A store with one project can be read with index 0.
    QJsonArray Projects(const QString &AData)
    {
        return Json(AData, {QStringLiteral("project"), QStringLiteral("list")})
            .value(QStringLiteral("projects"))
            .toArray();
    }

    // A new data folder with one project, opened, on an empty directory.
    TFixture NewProject(const QString &AName = QStringLiteral("Demo"))
    {
        // For the first call this gives p1, and from it p1/data and p1/src.
        const QString Root = FTemp.filePath(QStringLiteral("p%1").arg(++FSerial));
        const TFixture F{Root + QStringLiteral("/data"), Root + QStringLiteral("/src")};
        // The directory has to exist before "project new" runs, because that command refuses a
        // path that is not there.
        QDir().mkpath(F.Dir);
        PrepareTestStore(F.Data);
        // The new project becomes the open one by being created, so callers can run recount and
        // check without a "project open" first.
        Ok(Run(F.Data, {QStringLiteral("project"), QStringLiteral("new"), AName, F.Dir}));
        return F;
    }

    // The store of a data folder, or the database file or server address ATarget.
    static void OpenStore(TMainDataModule &AModule, const QString &ATarget)
    {
        // The order of the cases matters: an address is recognised by its prefix before the text
        // is treated as a path, then a directory is opened as a data folder, and what remains is
        // taken as a database file, which may not exist under a folder of its own.
        bool Opened;
        if (ATarget.startsWith(u"postgresql://")) {
            Opened = AModule.OpenServer(ATarget);
        } else if (QFileInfo(ATarget).isDir()) {
            // The same set, open and clear sequence as in TOtherProgramsLock, with the override
            // cleared before the result is looked at.
            SetDataFolderOverride(ATarget);
            Opened = AModule.InitialInstance();
            SetDataFolderOverride(QString());
        } else {
            // A single file is opened directly with the program's database password, without the
            // search through a data folder.
            Opened = AModule.OpenFile(ATarget, GetDBPassword());
        }
        if (!Opened)
            qFatal("cannot open %s: %s", qPrintable(ATarget), qPrintable(AModule.LastError()));
    }

    // Every row of the program's tables, deleted ones too, in a fixed order.
    static QStringList AllRows(const QString &ATarget)
    {
        // The connection lives for this one call, so it is gone before the next command opens the
        // store.
        TMainDataModule Module;
        OpenStore(Module, ATarget);
        // The columns are read by name, so the result does not depend on the order in which a file
        // or a server database returns them. This list also fixes the order of the fields in each
        // text row, which the patterns in storeCopy count on. A column missing here would not be
        // compared.
        const QList<QPair<const char *, QList<const char *>>> Tables{
            {"Project",
             {"ID", "Name", "Path", "Notes", "IsOpened", "IsDelete", "LastVersion", "LastCountTime", "Excludes"}},
            {"ProjectVersion",
             {"ID", "ProjectID", "Name", "IsDelete", "CountTime", "Comment", "SourceLines", "GitCommit"}},
            {"SourceFile",
             {"ID", "VersionID", "FileName", "IsDelete", "FileMD5", "SourceLinesRatio", "FileLastWriteTime"}}};
        QStringList Result;
        for (const auto &[Table, Columns] : Tables) {
            // There is no condition on IsDelete, so rows that the program's lists leave out are
            // read as well.
            auto Query = Module.OpenQuery(QStringLiteral("Select * From ") + QLatin1StringView(Table));
            while (Query->Next()) {
                // A row becomes one text with the table's name first, for example
                // "Project|ID|Name|Path|...", so that equal values from two tables cannot be taken
                // for each other.
                QString Row = QLatin1StringView(Table);
                for (const char *Column : Columns)
                    Row += u'|' + Query->AsValue(Column).toString();
                Result.append(Row);
            }
        }
        // The queries ask for no order and two databases may answer in different ones. Sorting the
        // texts makes two stores with the same rows give equal lists.
        Result.sort();
        return Result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Everything below writes into the temporary folder, so a failure to create it has to end
        // the run here.
        QVERIFY(FTemp.isValid());

        // Builds the state that the refused commands are tried against: project Main open, Other
        // closed, three versions of which two share a name, and one change not yet counted.
        FMain = NewProject(QStringLiteral("Main"));
        QVERIFY(QDir().mkpath(FMain.Dir + QStringLiteral("/../other")));
        QVERIFY(Ok(Run(FMain.Data, {u"project"_s, u"new"_s, u"Other"_s, FMain.Dir + u"/../other"_s})));
        // Creating Other made it the open project. Main has to be opened again, because recount
        // and versions work on the open project and take no project name.
        QVERIFY(Ok(Run(FMain.Data, {u"project"_s, u"open"_s, u"Main"_s})));
        Write(FMain.Dir + QStringLiteral("/a.py"), Lines(1));
        // The new a.py is a change, so this count needs no --force. The next two find nothing
        // changed and would store no version without it.
        QVERIFY(Ok(Run(FMain.Data, {u"recount"_s, u"--name"_s, u"V2"_s, u"--comment"_s, u"first"_s})));
        QVERIFY(Ok(Run(FMain.Data, {u"recount"_s, u"--force"_s, u"--name"_s, u"x"_s})));
        // After this the versions are V2, x and v1, oldest first. The name x is a placeholder, as
        // recount refuses a name that is taken.
        QVERIFY(Ok(Run(FMain.Data, {u"recount"_s, u"--force"_s, u"--name"_s, u"v1"_s})));
        {
            // Two versions of one name, as a rename could leave them before it checked the name.
            TMainDataModule Module;
            // The name is changed with SQL behind the program's back, since the rename command
            // would refuse it. The block closes this connection before the next command runs.
            OpenStore(Module, FMain.Data);
            // Exactly one row must change; 0 would mean that the version x was not stored.
            QCOMPARE(Module.ExecQuery(u"Update ProjectVersion Set Name = 'v1' Where Name = 'x'"_s), 1);
        }
        // The file grows from one line to two and is not counted. The refusal tests need this
        // pending change: without it a recount would end with "no changes" and exit code 0 before
        // it came to the name.
        Write(FMain.Dir + QStringLiteral("/a.py"), Lines(2));
        const QJsonArray Main = Versions(FMain.Data);
        QCOMPARE(Values(Main), (QStringList{u"v1"_s, u"v1"_s, u"V2"_s}));
        // The list is newest first and the twins are the two newest, so the first two IDs are
        // theirs. They are kept in list order, which is the order in which the messages are
        // expected to name them.
        FTwinIDs = Values(Main, QStringLiteral("ID")).mid(0, 2);

        // Three versions whose texts tell the matching rules apart: "Beta" and "beta" for letter
        // case, "a_b" and "axb" for the underscore as a wildcard, "50%" for the percent sign, and
        // accented letters for case folding beyond ASCII.
        FFilters = NewProject(QStringLiteral("Filters"));
        Write(FFilters.Dir + QStringLiteral("/a.py"), Lines(1));
        QVERIFY(Ok(Run(FFilters.Data, {u"recount"_s, u"--name"_s, u"Beta 1"_s, u"--comment"_s, u"50% done"_s})));
        QVERIFY(
            Ok(Run(FFilters.Data, {u"recount"_s, u"--force"_s, u"--name"_s, u"beta 2"_s, u"--comment"_s, u"a_b"_s})));
        QVERIFY(Ok(Run(FFilters.Data,
                       {u"recount"_s, u"--force"_s, u"--name"_s, u"Gamma"_s, u"--comment"_s, u"axb \u00e9t\u00e9"_s})));
    }

    void projects()
    {
        // NewProject is not used here because the test starts from a store that holds no project
        // at all.
        const QString Data = FTemp.filePath(QStringLiteral("projects/data"));
        PrepareTestStore(Data);
        const QString Alpha = FTemp.filePath(QStringLiteral("projects/alpha"));
        const QString Beta = FTemp.filePath(QStringLiteral("projects/beta"));
        QVERIFY(QDir().mkpath(Alpha));
        QVERIFY(QDir().mkpath(Beta));

        // Nothing yet: an empty list, and the commands that need an open project refuse.
        QCOMPARE(Projects(Data), QJsonArray());
        // Each of these needs an open project. The expected code is 1 and not 2: the command line
        // is right and it is the store's state that stops the command.
        for (const QStringList &Args :
             {QStringList{u"check"_s}, QStringList{u"recount"_s}, QStringList{u"versions"_s}}) {
            const TRun R = Run(Data, Args);
            QVERIFY2(R.ExitCode == 1, qPrintable(Args.join(u' ')));
            QVERIFY(!R.Err.isEmpty());
        }

        // The name carries outer spaces and a tab and the directory a trailing slash. The list
        // below must show "Zeta" and the bare path, while the line break inside the notes stays.
        QVERIFY(
            Ok(Run(Data, {u"project"_s, u"new"_s, u"  Zeta \t"_s, Alpha + u"/"_s, u"--notes"_s, u"first\nsecond"_s})));
        // A relative DIR is stored absolute.
        QVERIFY(Ok(Run(Data, {u"project"_s, u"new"_s, u"Alpha"_s, u"projects/../projects/beta"_s})));

        QJsonArray List = Projects(Data);
        // Alpha was created second but comes first, so the order is by name and not by age.
        QCOMPARE(Values(List), (QStringList{u"Alpha"_s, u"Zeta"_s}));
        const QJsonObject A = List[0].toObject(), Z = List[1].toObject();
        QCOMPARE(A.value(QStringLiteral("Path")).toString(), Beta);
        QCOMPARE(Z.value(QStringLiteral("Path")).toString(), Alpha);
        QCOMPARE(Z.value(QStringLiteral("Notes")).toString(), QStringLiteral("first\nsecond"));
        QCOMPARE(A.value(QStringLiteral("Notes")).toString(), QString());
        QVERIFY(Opened(A)); // the newest project is the open one
        QVERIFY(!Opened(Z));
        QCOMPARE(Z.value(QStringLiteral("LastVersion")).toString(), QString());
        // The default of -1 tells a missing key from a real 0, which a plain toInt() would not.
        QCOMPARE(Z.value(QStringLiteral("LastFileNumber")).toInt(-1), 0);
        // isNull() holds for a JSON null but not for an absent key, so the key must be there even
        // for a project that was never counted.
        QVERIFY(Z.value(QStringLiteral("LastCountTime")).isNull());
        // The ID is kept to follow the project through the renaming below, and to show that
        // commands take an ID in place of a name.
        const QString ZetaID = Z.value(QStringLiteral("ID")).toString();
        QVERIFY(!ZetaID.isEmpty());
        QVERIFY(ZetaID != A.value(QStringLiteral("ID")).toString());

        // Open by ID: exactly one project is open.
        QVERIFY(Ok(Run(Data, {u"project"_s, u"open"_s, ZetaID})));
        // Alpha is at index 0 and Zeta at 1. Both are checked, because opening one project has to
        // close the other in the same step.
        List = Projects(Data);
        QVERIFY(!Opened(List[0].toObject()));
        QVERIFY(Opened(List[1].toObject()));

        // Edit by name; the list stays ordered by name.
        QVERIFY(Ok(Run(Data,
                       {u"project"_s, u"edit"_s, u"Zeta"_s, u"--name"_s, u" Aardvark "_s, u"--dir"_s, Beta + u"//"_s,
                        u"--notes"_s, u""_s})));
        // Zeta has become Aardvark and moved ahead of Alpha. The same ID shows that the row was
        // edited and not replaced; both trailing slashes are dropped and an empty --notes clears
        // the old text.
        List = Projects(Data);
        QCOMPARE(Values(List), (QStringList{u"Aardvark"_s, u"Alpha"_s}));
        QCOMPARE(List[0].toObject().value(QStringLiteral("ID")).toString(), ZetaID);
        QCOMPARE(List[0].toObject().value(QStringLiteral("Path")).toString(), Beta);
        QCOMPARE(List[0].toObject().value(QStringLiteral("Notes")).toString(), QString());
        // Editing leaves the open mark where it was.
        QVERIFY(Opened(List[0].toObject()));

        // The open project cannot be deleted; another one can, and is gone for good.
        TRun R = Run(Data, {u"project"_s, u"delete"_s, ZetaID});
        QCOMPARE(R.ExitCode, 1);
        QCOMPARE(R.Err,
                 QByteArray("quillmark: The project \"Aardvark\" is open and cannot be deleted; open another "
                            "one first\n"));
        QCOMPARE(Projects(Data).size(), 2);
        QVERIFY(Ok(Run(Data, {u"project"_s, u"delete"_s, u"Alpha"_s})));
        QCOMPARE(Values(Projects(Data)), QStringList{u"Aardvark"_s});
        // A deleted project can no longer be found by name, and the message repeats the name that
        // was asked for.
        R = Run(Data, {u"project"_s, u"open"_s, u"Alpha"_s});
        QCOMPARE(R.ExitCode, 1);
        QVERIFY2(R.Err.contains("Alpha"), R.Err.constData());

        // What a project skips: Git's ignore files unless --no-ignore, and its own patterns;
        // --exclude adds, --clear-excludes starts over.
        const auto Ignore = [&](const QString &AName) {
            for (const QJsonValue &P : Projects(Data))
                if (P.toObject().value(u"Name"_s).toString() == AName)
                    return std::pair{P.toObject().value(u"UseIgnoreFiles").toBool(),
                                     P.toObject().value(u"Excludes").toVariant().toStringList()};
            return std::pair{false, QStringList{u"missing"_s}};
        };
        // The defaults of a project made without these options: ignore files are used and there
        // are no patterns.
        QCOMPARE(Ignore(u"Aardvark"_s), std::pair(true, QStringList()));
        // Both spellings of an option are tried, with the value as the next argument and after an
        // equals sign. The patterns are kept in the order given.
        QVERIFY(Ok(Run(Data,
                       {u"project"_s, u"new"_s, u"Raw"_s, Alpha, u"--no-ignore"_s, u"--exclude"_s, u"build/"_s,
                        u"--exclude=*.min.js"_s})));
        QCOMPARE(Ignore(u"Raw"_s), std::pair(false, (QStringList{u"build/"_s, u"*.min.js"_s})));
        // The stored list had two patterns and gets a third at its end; an edit with --exclude
        // does not replace what is there.
        QVERIFY(Ok(Run(
            Data, {u"project"_s, u"edit"_s, u"Raw"_s, u"--ignore-files"_s, u"on"_s, u"--exclude"_s, u"vendor/"_s})));
        QCOMPARE(Ignore(u"Raw"_s), std::pair(true, (QStringList{u"build/"_s, u"*.min.js"_s, u"vendor/"_s})));
        // The new pattern stands before --clear-excludes on the command line and still survives.
        // Clearing therefore empties the stored list first, whatever the order of the options:
        // from three patterns to none, then to dist/ alone.
        QVERIFY(Ok(Run(Data,
                       {u"project"_s, u"edit"_s, u"Raw"_s, u"--exclude"_s, u"dist/"_s, u"--clear-excludes"_s,
                        u"--ignore-files=off"_s})));
        QCOMPARE(Ignore(u"Raw"_s), std::pair(false, QStringList{u"dist/"_s}));
        // Raw became the open project when it was created, so another has to be opened before Raw
        // can be deleted.
        QVERIFY(Ok(Run(Data, {u"project"_s, u"open"_s, u"Aardvark"_s})));
        QVERIFY(Ok(Run(Data, {u"project"_s, u"delete"_s, u"Raw"_s})));

        // The table marks the open project.
        R = Run(Data, {u"project"_s, u"list"_s});
        QVERIFY(Ok(R));
        QVERIFY(
            QRegularExpression(QStringLiteral("(^|\n)\\*\\s+Aardvark\\s")).match(QString::fromUtf8(R.Out)).hasMatch());
    }

    void checkAndRecount()
    {
        const TFixture F = NewProject();
        Write(F.Dir + QStringLiteral("/a.py"), "x = 1\n# c\n\n");
        Write(F.Dir + QStringLiteral("/sub/b.js"), "var a; // TODO: b\n");

        TRun R = Run(F.Data, {u"check"_s});
        QCOMPARE(R.ExitCode, 3);
        QVERIFY(R.Out.contains("modified"));

        R = Run(F.Data, {u"recount"_s, u"--comment"_s, u"first"_s});
        QVERIFY(Ok(R));
        QVERIFY2(!R.Out.contains("first time"), R.Out.constData()); // every language is, in a first version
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
        R = Run(F.Data, {u"check"_s});
        QCOMPARE(R.ExitCode, 0);
        QCOMPARE(R.Out, QByteArray("The current project has no changes.\n"));
        R = Run(F.Data, {u"recount"_s, u"--name"_s, u"unused"_s});
        QVERIFY(Ok(R));
        QVERIFY(R.Out.contains("The current project has no changes."));
        QCOMPARE(Versions(F.Data), List);
        QVERIFY(Ok(Run(F.Data, {u"recount"_s, u"--force"_s})));
        QCOMPARE(Values(Versions(F.Data)), (QStringList{u"2"_s, u"1"_s}));

        // What counts as a change: a new size, a new file, a removed file, a new write time.
        Write(F.Dir + QStringLiteral("/a.py"), "x = 1\n# c\n\ny = 2\n");
        QCOMPARE(Run(F.Data, {u"check"_s}).ExitCode, 3);
        QVERIFY(Ok(Run(F.Data, {u"recount"_s})));
        QCOMPARE(Versions(F.Data)[0].toObject().value(QStringLiteral("NominalLines")).toInt(), 5);
        QCOMPARE(Run(F.Data, {u"check"_s}).ExitCode, 0);

        Write(F.Dir + QStringLiteral("/c.css"), "/* c */\n");
        QCOMPARE(Run(F.Data, {u"check"_s}).ExitCode, 3);
        R = Run(F.Data, {u"recount"_s});
        QVERIFY(Ok(R));
        QVERIFY2(R.Out.endsWith("lines.\nCounted for the first time in this project: CSS.\n"), R.Out.constData());
        QCOMPARE(Versions(F.Data)[0].toObject().value(QStringLiteral("FileNumber")).toInt(), 3);

        QVERIFY(QFile::remove(F.Dir + QStringLiteral("/c.css")));
        QCOMPARE(Run(F.Data, {u"check"_s}).ExitCode, 3);
        QVERIFY(Ok(Run(F.Data, {u"recount"_s})));
        QCOMPARE(Run(F.Data, {u"check"_s}).ExitCode, 0);

        {
            QFile A(F.Dir + QStringLiteral("/a.py"));
            QVERIFY(A.open(QIODevice::ReadWrite));
            QVERIFY(A.setFileTime(A.fileTime(QFileDevice::FileModificationTime).addSecs(-3600),
                                  QFileDevice::FileModificationTime));
        }
        QCOMPARE(Run(F.Data, {u"check"_s}).ExitCode, 3);
        QVERIFY(Ok(Run(F.Data, {u"recount"_s})));
        QCOMPARE(Values(Versions(F.Data)), (QStringList{u"6"_s, u"5"_s, u"4"_s, u"3"_s, u"2"_s, u"1"_s}));

        // A vanished directory is neither a change nor no change: the check fails (see
        // missingProjectFolder), with files in the newest version or without.
        const QString Away = F.Dir + QStringLiteral("-away");
        QVERIFY(QDir().rename(F.Dir, Away));
        R = Run(F.Data, {u"check"_s});
        QCOMPARE(R.ExitCode, 1);
        QVERIFY(R.Out.isEmpty());
        QVERIFY(QDir().rename(Away, F.Dir));
        QCOMPARE(Run(F.Data, {u"check"_s}).ExitCode, 0);

        const TFixture Empty = NewProject();
        QVERIFY(Ok(Run(Empty.Data, {u"recount"_s, u"--force"_s})));
        QCOMPARE(Versions(Empty.Data)[0].toObject().value(QStringLiteral("FileNumber")).toInt(-1), 0);
        R = Run(Empty.Data, {u"check"_s});
        QCOMPARE(R.ExitCode, 0);
        QCOMPARE(R.Out, QByteArray("The current project has no changes.\n"));
        QVERIFY(QDir().rmdir(Empty.Dir));
        QCOMPARE(Run(Empty.Data, {u"check"_s}).ExitCode, 1);
    }

    // A check that fails is an error, not "no changes"; a recount after it stores nothing.
    // A database of the layout before counting rules were recorded, made then: its next count
    // reads the Python files again, whose rules changed since, and corrects their figures; the
    // script is taken over, and the version counted then keeps its figures.
    void olderDatabaseCountsPythonAgain()
    {
        // The test copies an old database file into place, which has no counterpart when the store
        // is on a server.
        if (TestStoreIsServer())
            QSKIP("the database file's own behaviour");
        const QString Data = FTemp.filePath(u"older/data"_s), Dir = FTemp.filePath(u"older/src"_s);
        QVERIFY(QDir().mkpath(Data));
        QVERIFY(QFile::copy(QStringLiteral(QMK_TEST_DATA "/QMK-schema4.mdb"), Data + u"/QMK.mdb"_s));
        // QFile::copy carries the source's permissions over, and the test data may be read-only,
        // while the program has to write to this file.
        QFile::setPermissions(Data + u"/QMK.mdb"_s, QFile::ReadOwner | QFile::WriteOwner);
        // The files as they were counted, in their time; the rows follow them to this folder.
        const QList<std::pair<QString, QByteArray>> Files = {
            {u"a.py"_s,
             "\"\"\"Codes.\"\"\"\n\n_codes = {\n    200: (\"ok\",),\n}\n\nHELP = \"\"\"\nUsage: tool [options]\n"
             "\"\"\"\n\ndef lookup(code):\n    # TODO: cache\n    return _codes.get(code)\n\n\n"
             "def names():\n    return list(_codes)\n"},
            {u"b.py"_s, "def f():\n    r\"\"\"Summary.\n\n    More.\n    \"\"\"\n    return 1\n"},
            {u"c.js"_s, "// TODO: x\nvar a = 1;\n"}};
        {
            // The rows are changed with SQL before any command runs. Opening the module here is
            // also what first brings the old file under the current program.
            SetDataFolderOverride(Data + u'/');
            TMainDataModule Module;
            QVERIFY(Module.InitialInstance());
            // The folder under which the stored file names begin. It is replaced by this run's
            // folder, so that the rows and the files on disk name the same paths.
            const QString Old = u"/tmp/fx/proj"_s;
            Module.ExecQuery(u"Update Project Set Path = ?"_s, {Dir});
            Module.ExecQuery(u"Update ProjectVersion Set Path = ?"_s, {Dir});
            for (const auto &[Name, Content] : Files) {
                const QString File = Dir + u'/' + Name;
                Write(File, Content);
                // All files get one fixed access and write time. This has to come after Write,
                // which would set the time to now.
                struct utimbuf Times = {1767323044, 1767323044};
                QCOMPARE(::utime(QFile::encodeName(File).constData(), &Times), 0);
                // The row gets the time as read back from the file, in the text form the store
                // uses, so size and time both agree and check has no reason in the files to report
                // a change. One updated row per file shows that the old name was found exactly
                // once.
                QCOMPARE(
                    Module.ExecQuery(u"Update SourceFile Set FileName = ?, FileLastWriteTime = ? Where FileName = ?"_s,
                                     {File, DateTimeToSQL(GetFileLastWriteTime(File)), Old + u'/' + Name}),
                    1);
            }
            SetDataFolderOverride(QString());
        }
        // The files agree with their rows, yet check answers 3: changed counting rules are enough
        // to ask for a new count.
        QCOMPARE(Run(Data, {u"check"_s}).ExitCode, 3);
        const TRun R = Run(Data, {u"recount"_s});
        QVERIFY(Ok(R));
        // The name "first" has no number at its end and so becomes "first1". The lines are 17 + 6
        // + 2 = 25. The two files counted again are the Python ones; c.js keeps its figures, as
        // its language's rules are the same.
        QCOMPARE(R.Out,
                 "Version \"first1\" stored: 3 files, 25 lines.\n2 unchanged files were counted again because the "
                 "counting rules of their language changed.\n");
        QCOMPARE(Run(Data, {u"check"_s}).ExitCode, 0);
        // Puts a file's figures in one text: name, nominal, source, comment, to-do, blank and
        // mixed lines. In each expected row source + comment + blank - mixed gives the nominal
        // lines, as in 10 + 3 + 5 - 1 = 17.
        const auto Figures = [&](const QString &AVersion) {
            QStringList Result;
            for (const QJsonValue &V : Json(Data, {u"files"_s, AVersion}).value(u"files"_s).toArray()) {
                const QJsonObject F = V.toObject();
                QString Row = F.value(u"DisplayName"_s).toString();
                for (const char *Key :
                     {"NominalLines", "SourceLines", "CommentLines", "ToDoLines", "BlankLines", "MixedLines"})
                    Row += u' ' + QString::number(F.value(QLatin1String(Key)).toInt());
                Result << Row;
            }
            return Result;
        };
        // For b.py the new count takes the four docstring lines as comment, its empty line
        // included, which leaves two source lines: 2 + 4 = 6.
        QCOMPARE(Figures(u"first1"_s),
                 (QStringList{u"/a.py 17 10 3 0 5 1"_s, u"/b.py 6 2 4 0 0 0"_s, u"/c.js 2 1 1 1 0 0"_s}));
        // The older version keeps what was stored for it. There b.py has 3 source, 3 comment and 1
        // blank line with 1 mixed, again 6 lines, so a recount must not reach back into earlier
        // versions.
        QCOMPARE(Figures(u"first"_s),
                 (QStringList{u"/a.py 17 5 11 0 2 1"_s, u"/b.py 6 3 3 0 1 1"_s, u"/c.js 2 1 1 1 0 0"_s}));
    }

    void failedCheck()
    {
        const TFixture F = NewProject();
        Write(F.Dir + QStringLiteral("/a.py"), "x = 1\n");
        QVERIFY(Ok(Run(F.Data, {u"recount"_s})));
        // Puts a folder that cannot be listed below the project's directory, and stays in place
        // until the end of the test so that both commands meet it.
        const TTooDeepFolder Deep(F.Dir);
        for (const QString &Command : {u"check"_s, u"recount"_s}) {
            const TRun R = Run(F.Data, {Command});
            QCOMPARE(R.ExitCode, 1);
            // The message begins with the program's name and gives the folder in the file system's
            // own encoding, as it is a path and not display text.
            QVERIFY2(R.Err.startsWith("quillmark: Cannot list folder \"" + QFile::encodeName(Deep.Root())),
                     R.Err.constData());
            QVERIFY(!R.Out.contains("no changes"));
        }
        // The version counted before the folder appeared is still the only one, so the failed
        // recount did not store the part it could read.
        QCOMPARE(Versions(F.Data).size(), 1);
    }

    // Each row gives the name of the newest version and the name that a recount without --name
    // must choose. The digits at the end of the name are raised by one and lose their leading
    // zeros; a name that does not end in a digit gets a 1 appended. An empty previous name means
    // that there is no version yet.
    void defaultVersionName_data()
    {
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("next");
        QTest::newRow("first") << QString() << "1";
        QTest::newRow("number") << "1"
                                << "2";
        QTest::newRow("carry") << "v9"
                               << "v10";
        // The number is what follows the last non-digit, so 9 becomes 10 and the dot is no decimal
        // point: the result is v1.10 and not v2.0.
        QTest::newRow("after a dot") << "v1.9"
                                     << "v1.10";
        // 007 is read as 7 and becomes 8, without being padded to its old width.
        QTest::newRow("leading zeros") << "Build 007"
                                       << "Build 8";
        QTest::newRow("no number") << "Release"
                                   << "Release1";
        QTest::newRow("year") << "2024"
                              << "2025";
        // 2147483647 is the largest signed 32-bit integer, so adding one in an int would overflow.
        QTest::newRow("past the int range") << "v2147483647"
                                            << "v2147483648";
        QTest::newRow("ten digits") << "9999999999"
                                    << "10000000000";
        // This number is larger than an unsigned 64-bit integer can hold, so no built-in integer
        // can carry it and the nines must all roll over to zeros behind a new leading 1.
        QTest::newRow("past 64 bits") << "v1.99999999999999999999"
                                      << "v1.100000000000000000000";
        // Three rules at once: the three zeros go, the number is beyond a signed 64-bit integer,
        // and the carry stops partway, with 7899 becoming 7900.
        QTest::newRow("long, leading zeros") << "r00012345678901234567899"
                                             << "r12345678901234567900";
        // Dropping every zero must still leave a number to raise: 0 becomes 1.
        QTest::newRow("only zeros") << "b000"
                                    << "b1";
    }

    void defaultVersionName()
    {
        QFETCH(QString, previous);
        QFETCH(QString, next);
        const TFixture F = NewProject();
        Write(F.Dir + QStringLiteral("/a.py"), Lines(1));
        if (!previous.isEmpty())
            QVERIFY(Ok(Run(F.Data, {u"recount"_s, u"--name"_s, previous})));
        // Forced, because after the first count the file has not changed. The row without a
        // previous name skips that count, so this one stores the first version.
        QVERIFY(Ok(Run(F.Data, {u"recount"_s, u"--force"_s})));
        QCOMPARE(Versions(F.Data)[0].toObject().value(QStringLiteral("Name")).toString(), next);
        // The project record must take over the chosen name too, as it is a separate field from
        // the version's own.
        QCOMPARE(Projects(F.Data)[0].toObject().value(QStringLiteral("LastVersion")).toString(), next);
    }

    // Against the shared fixture, whose project has a change waiting to be counted.
    // A project whose folder is gone has not lost its files: check and recount fail naming the
    // folder, and nothing is stored.
    void missingProjectFolder()
    {
        const TFixture F = NewProject();
        Write(F.Dir + QStringLiteral("/a.py"), "x = 1\n");
        QVERIFY(Ok(Run(F.Data, {u"recount"_s})));
        // The folder is moved and the store is not told, so the project still points to the old
        // path.
        QVERIFY(QDir().rename(F.Dir, F.Dir + u".moved"_s));
        // Taken after the move and before the first command, so it covers all three commands of
        // the loop together.
        const QByteArray Before = StoreDigest(F.Data);
        // --force and a new name are tried too: forcing a count skips the question whether
        // anything changed, but not the failure to read the folder.
        for (const QStringList &Arguments : {QStringList{u"check"_s}, QStringList{u"recount"_s},
                                             QStringList{u"recount"_s, u"--force"_s, u"--name"_s, u"gone"_s}}) {
            const TRun R = Run(F.Data, Arguments);
            QCOMPARE(R.ExitCode, 1);
            // The whole of stderr is compared, so there may be one message only, and it ends with
            // the system's own reason.
            QCOMPARE(R.Err,
                     "quillmark: Cannot read the folder \"" + QFile::encodeName(F.Dir)
                         + "\": No such file or directory\n");
            QVERIFY2(R.Out.isEmpty(), R.Out.constData());
        }
        QCOMPARE(StoreDigest(F.Data), Before);
        QCOMPARE(Versions(F.Data).size(), 1);
    }

    // Each row is one command that must not succeed. Code 1 goes with a sound command line that
    // the store or the disk does not allow, code 2 with a line that is wrong in itself. The rows
    // use FMain and its twin IDs, so they are built after initTestCase has filled them.
    void refusedCommandChangesNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message"); // a pattern stderr matches; empty: any message

        // This path is only named and not created. Like other literal texts with special
        // characters it is escaped before use, since a dot in a path would otherwise match any
        // character.
        const QString Missing = FTemp.filePath(QStringLiteral("missing"));
        const QString File = FMain.Dir + QStringLiteral("/a.py");
        // A message about a shared name has to offer both IDs, in list order. The dot in ".*" does
        // not match a line break, so both must stand on one line.
        const QString Twins = QRegularExpression::escape(FTwinIDs.value(0)) + QStringLiteral(".*")
            + QRegularExpression::escape(FTwinIDs.value(1));

        QTest::newRow("new: no such DIR")
            << QStringList{u"project"_s, u"new"_s, u"N"_s, Missing} << 1 << QRegularExpression::escape(Missing);
        QTest::newRow("new: DIR is a file")
            << QStringList{u"project"_s, u"new"_s, u"N"_s, File} << 1 << QRegularExpression::escape(File);
        QTest::newRow("new: blank name") << QStringList{u"project"_s, u"new"_s, u" \t "_s, FMain.Dir} << 1 << u""_s;
        QTest::newRow("open: no such project") << QStringList{u"project"_s, u"open"_s, u"Nobody"_s} << 1 << u"Nobody"_s;
        QTest::newRow("edit: no such project")
            << QStringList{u"project"_s, u"edit"_s, u"Nobody"_s, u"--notes"_s, u"n"_s} << 1 << u"Nobody"_s;
        // The new notes alone would be accepted. Together with the bad directory they must not be
        // stored, so the command has to check everything before it writes; the edit rows for a
        // version's name and comment test the same.
        QTest::newRow("edit: no such DIR")
            << QStringList{u"project"_s, u"edit"_s, u"Other"_s, u"--notes"_s, u"n"_s, u"--dir"_s, Missing} << 1
            << QRegularExpression::escape(Missing);
        QTest::newRow("edit: blank name")
            << QStringList{u"project"_s, u"edit"_s, u"Other"_s, u"--name"_s, u"  "_s} << 1 << u""_s;
        // An option value that is not one of the allowed words is a mistake in the command line,
        // hence code 2 and not 1.
        QTest::newRow("edit: ignore files neither on nor off")
            << QStringList{u"project"_s, u"edit"_s, u"Other"_s, u"--ignore-files"_s, u"yes"_s} << 2
            << u"--ignore-files takes on or off"_s;
        // A pattern with a line break inside is refused, as is the empty one in the next row.
        QTest::newRow("new: pattern of two lines")
            << QStringList{u"project"_s, u"new"_s, u"N"_s, FMain.Dir, u"--exclude"_s, u"a\nb"_s} << 2
            << u"--exclude needs a pattern of one line"_s;
        QTest::newRow("edit: empty pattern") << QStringList{u"project"_s, u"edit"_s, u"Other"_s, u"--exclude="_s} << 2
                                             << u"--exclude needs a pattern of one line"_s;
        QTest::newRow("delete: the open one") << QStringList{u"project"_s, u"delete"_s, u"Main"_s} << 1 << u"Main"_s;
        QTest::newRow("delete: no such project")
            << QStringList{u"project"_s, u"delete"_s, u"Nobody"_s} << 1 << u"Nobody"_s;
        QTest::newRow("move: no such DIR")
            << QStringList{u"project"_s, u"move"_s, Missing} << 1 << QRegularExpression::escape(Missing);

        // None of these rows forces the count, except the one that says so. They come as far as
        // the name check because a.py has a change waiting.
        QTest::newRow("recount: blank name")
            << QStringList{u"recount"_s, u"--name"_s, u" \t"_s} << 1 << u"The version is required"_s;
        QTest::newRow("recount: empty name")
            << QStringList{u"recount"_s, u"--name="_s} << 1 << u"The version is required"_s;
        // Version names are compared without regard to letter case, so v2 clashes with the stored
        // V2. In the next row the outer spaces are removed first and " V1 " clashes with v1.
        QTest::newRow("recount: name in other case")
            << QStringList{u"recount"_s, u"--name"_s, u"v2"_s} << 1 << u"This version exists"_s;
        QTest::newRow("recount: name with spaces")
            << QStringList{u"recount"_s, u"--name"_s, u" V1 "_s} << 1 << u"This version exists"_s;
        QTest::newRow("recount: forced, taken name")
            << QStringList{u"recount"_s, u"--force"_s, u"--name"_s, u"V2"_s} << 1 << u"This version exists"_s;
        // After "v1" comes "v2", which "V2" already is.
        QTest::newRow("recount: default name taken")
            << QStringList{u"recount"_s, u"--comment"_s, u"c"_s} << 1 << u"This version exists"_s;

        QTest::newRow("files: unknown version") << QStringList{u"files"_s, u"v3"_s} << 1 << u"v3"_s;
        // A name that two versions share picks neither of them. The command stops and lists the
        // IDs, which remain usable to name one.
        QTest::newRow("files: shared name") << QStringList{u"files"_s, u"v1"_s} << 1 << Twins;
        QTest::newRow("compare: unknown version") << QStringList{u"compare"_s, u"V2"_s, u"nope"_s} << 1 << u"nope"_s;
        QTest::newRow("compare: shared name") << QStringList{u"compare"_s, u"V2"_s, u"v1"_s} << 1 << Twins;
        QTest::newRow("rename: unknown version")
            << QStringList{u"version"_s, u"rename"_s, u"nope"_s, u"n"_s} << 1 << u"nope"_s;
        QTest::newRow("rename: shared name") << QStringList{u"version"_s, u"rename"_s, u"v1"_s, u"n"_s} << 1 << Twins;
        // The clash is with other versions than the one renamed; versionEdits shows that a version
        // may take its own name in other letters.
        QTest::newRow("rename: taken name")
            << QStringList{u"version"_s, u"rename"_s, u"V2"_s, u"v1"_s} << 1 << u"This version exists"_s;
        QTest::newRow("rename: taken name in other case")
            << QStringList{u"version"_s, u"rename"_s, u"V2"_s, u" V1 "_s} << 1 << u"This version exists"_s;
        QTest::newRow("edit: unknown version")
            << QStringList{u"version"_s, u"edit"_s, u"nope"_s, u"--comment"_s, u"c"_s} << 1 << u"nope"_s;
        QTest::newRow("edit: shared name")
            << QStringList{u"version"_s, u"edit"_s, u"v1"_s, u"--comment"_s, u"c"_s} << 1 << Twins;
        QTest::newRow("edit: taken name")
            << QStringList{u"version"_s, u"edit"_s, u"V2"_s, u"--name"_s, u"V1"_s, u"--comment"_s, u"c"_s} << 1
            << u"This version exists"_s;
        QTest::newRow("edit: blank name")
            << QStringList{u"version"_s, u"edit"_s, u"V2"_s, u"--name"_s, u" "_s} << 1 << u"The version is required"_s;
        QTest::newRow("delete: unknown version") << QStringList{u"version"_s, u"delete"_s, u"nope"_s} << 1 << u"nope"_s;
        QTest::newRow("delete: shared name") << QStringList{u"version"_s, u"delete"_s, u"v1"_s} << 1 << Twins;

        // From here on the command line itself is wrong: a missing or surplus argument, an unknown
        // word or option, an option without its text, or a date that does not exist.
        QTest::newRow("project alone") << QStringList{u"project"_s} << 2 << u""_s;
        QTest::newRow("project: unknown") << QStringList{u"project"_s, u"rename"_s, u"Main"_s} << 2 << u""_s;
        QTest::newRow("new: no DIR") << QStringList{u"project"_s, u"new"_s, u"N"_s} << 2 << u""_s;
        QTest::newRow("new: extra argument")
            << QStringList{u"project"_s, u"new"_s, u"N"_s, FMain.Dir, u"x"_s} << 2 << u""_s;
        QTest::newRow("new: --notes without text")
            << QStringList{u"project"_s, u"new"_s, u"N"_s, FMain.Dir, u"--notes"_s} << 2 << u"--notes"_s;
        QTest::newRow("open: no project") << QStringList{u"project"_s, u"open"_s} << 2 << u""_s;
        QTest::newRow("edit: unknown option")
            << QStringList{u"project"_s, u"edit"_s, u"Other"_s, u"--path"_s, FMain.Dir} << 2 << u"--path"_s;
        QTest::newRow("move: no DIR") << QStringList{u"project"_s, u"move"_s} << 2 << u""_s;
        QTest::newRow("check: extra argument") << QStringList{u"check"_s, u"now"_s} << 2 << u""_s;
        QTest::newRow("recount: extra argument") << QStringList{u"recount"_s, u"now"_s} << 2 << u""_s;
        QTest::newRow("recount: --name without text") << QStringList{u"recount"_s, u"--name"_s} << 2 << u"--name"_s;
        QTest::newRow("recount: unknown option") << QStringList{u"recount"_s, u"--quick"_s} << 2 << u"--quick"_s;
        // The form of the date is right but there is no month 13, so the value is checked and not
        // just its shape. The message repeats the text that was given.
        QTest::newRow("versions: bad date")
            << QStringList{u"versions"_s, u"--from"_s, u"2024-13-01"_s} << 2 << u"2024-13-01"_s;
        QTest::newRow("increments: bad date")
            << QStringList{u"increments"_s, u"--to"_s, u"yesterday"_s} << 2 << u"yesterday"_s;
        // files takes one version at most and compare two. The surplus is refused before the names
        // are looked up, since x and y do not exist either and would give code 1.
        QTest::newRow("files: two versions") << QStringList{u"files"_s, u"V2"_s, u"x"_s} << 2 << u""_s;
        QTest::newRow("compare: three versions") << QStringList{u"compare"_s, u"V2"_s, u"x"_s, u"y"_s} << 2 << u""_s;
        QTest::newRow("version alone") << QStringList{u"version"_s} << 2 << u""_s;
        QTest::newRow("version: unknown") << QStringList{u"version"_s, u"copy"_s, u"V2"_s} << 2 << u""_s;
        QTest::newRow("rename: no new name") << QStringList{u"version"_s, u"rename"_s, u"V2"_s} << 2 << u""_s;
        QTest::newRow("delete: no version") << QStringList{u"version"_s, u"delete"_s} << 2 << u""_s;
    }

    void refusedCommandChangesNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // The digest stands for the content of the store, so equal values before and after mean
        // that the refused command left nothing behind.
        const QByteArray Before = StoreDigest(FMain.Data);
        const TRun R = Run(FMain.Data, arguments);
        QCOMPARE(R.ExitCode, exitCode);
        // A refused command says nothing on stdout, so a script that reads the output cannot take
        // an error for a result.
        QVERIFY(R.Out.isEmpty());
        QVERIFY(!R.Err.isEmpty());
        QVERIFY2(QRegularExpression(message).match(QString::fromUtf8(R.Err)).hasMatch(), R.Err.constData());
        QCOMPARE(StoreDigest(FMain.Data), Before);
    }

    // The steps that the desktop program carries on after a database error fail the command: while
    // another program holds the database, nothing is reported as done and nothing changes.
    void databaseErrorFailsTheCommand_data()
    {
        // The begin column selects what the other connection blocks, and with it which commands
        // are worth trying: writing ones under a write lock, reading ones under an exclusive lock.
        QTest::addColumn<QString>("begin"); // the other program's transaction
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message"); // a pattern stderr matches

        // A write lock stops writing, not reading.
        const QString Write = u"Begin Immediate"_s;
        // The message must name the project the command was about and then say that the database
        // is locked, both on one line.
        QTest::newRow("open") << Write << QStringList{u"project"_s, u"open"_s, u"Other"_s}
                              << u"project \"Other\".*locked"_s;
        QTest::newRow("delete") << Write << QStringList{u"project"_s, u"delete"_s, u"Other"_s}
                                << u"project \"Other\".*locked"_s;
        QTest::newRow("new") << Write << QStringList{u"project"_s, u"new"_s, u"N"_s, FMain.Dir}
                             << u"project \"N\".*locked"_s;
        QTest::newRow("edit") << Write << QStringList{u"project"_s, u"edit"_s, u"Other"_s, u"--notes"_s, u"n"_s}
                              << u"project \"Other\".*locked"_s;
        // An exclusive lock stops reading too.
        const QString Exclusive = u"Begin Exclusive"_s;
        QTest::newRow("list") << Exclusive << QStringList{u"project"_s, u"list"_s} << u"locked"_s;
        QTest::newRow("versions") << Exclusive << QStringList{u"versions"_s} << u"locked"_s;
    }

    void databaseErrorFailsTheCommand()
    {
        QFETCH(QString, begin);
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // The skip covers the rows with an exclusive lock. The rows with a write lock run against
        // a server too.
        if (TestStoreIsServer() && begin != u"Begin Immediate")
            QSKIP("on a server, reading waits for no writer");
        // Read before the lock is taken, because an exclusive lock would stop this reading as
        // well.
        const QByteArray Before = StoreDigest(FMain.Data);
        // The timeout belongs to the class and not to one connection, so it applies to the
        // connection the command opens. It is lowered to keep each row from waiting the full time
        // for a lock that will not go away by itself.
        const int BusyTimeout = TMainDataModule::BusyTimeout();
        TMainDataModule::SetBusyTimeout(100);
        // Declared outside the block, so that the result outlives the lock. The lock ends with the
        // block, before the store is read again.
        TRun R;
        {
            const TOtherProgramsLock Lock(FMain.Data, begin);
            R = Run(FMain.Data, arguments);
        }
        // Restored before the first comparison: a failing QCOMPARE returns from the test at once
        // and would leave the short timeout to the tests after it.
        TMainDataModule::SetBusyTimeout(BusyTimeout);
        QCOMPARE(R.ExitCode, 1);
        QVERIFY2(R.Out.isEmpty(), R.Out.constData());
        QVERIFY2(QRegularExpression(message).match(QString::fromUtf8(R.Err)).hasMatch(), R.Err.constData());
        QCOMPARE(StoreDigest(FMain.Data), Before);
    }

    // The rows give a command and the version names it must list, in order. The two commands
    // filter by different rules: versions treats % and _ as wildcards and ignores ASCII letter
    // case, while increments looks for the exact text.
    void filters_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("names");
        const QString Today = QDate::currentDate().toString(Qt::ISODate);
        // Newest first, as versions lists them. The rows for increments have the opposite order,
        // because each figure there is a step from the version before.
        const QStringList All{u"Gamma"_s, u"beta 2"_s, u"Beta 1"_s};
        QTest::newRow("all") << QStringList{u"versions"_s} << All;
        QTest::newRow("name, any case") << QStringList{u"versions"_s, u"--name"_s, u"BETA"_s}
                                        << QStringList{u"beta 2"_s, u"Beta 1"_s};
        // The underscore stands for the blank in "Beta 1". The pattern may match anywhere in the
        // name, so it need not begin with "Be".
        QTest::newRow("name: _ is any character")
            << QStringList{u"versions"_s, u"--name"_s, u"ta_1"_s} << QStringList{u"Beta 1"_s};
        // b, then any text, then 2: "beta 2" fits, while "Beta 1" has no 2 to end on.
        QTest::newRow("name: % is any text")
            << QStringList{u"versions"_s, u"--name"_s, u"b%2"_s} << QStringList{u"beta 2"_s};
        QTest::newRow("name: nothing") << QStringList{u"versions"_s, u"--name"_s, u"delta"_s} << QStringList{};
        // Finds "a_b" and also "axb", as the underscore takes any one character. The same text
        // given to increments finds "a_b" alone.
        QTest::newRow("comment: _ is any character")
            << QStringList{u"versions"_s, u"--comment"_s, u"a_b"_s} << QStringList{u"Gamma"_s, u"beta 2"_s};
        QTest::newRow("comment: %") << QStringList{u"versions"_s, u"--comment"_s, u"50%"_s} << QStringList{u"Beta 1"_s};
        QTest::newRow("comment: non-ASCII")
            << QStringList{u"versions"_s, u"--comment"_s, u"\u00e9t\u00e9"_s} << QStringList{u"Gamma"_s};
        // Capital accented letters do not find the small ones, unlike BETA and beta above, where
        // the letters are ASCII.
        QTest::newRow("comment: only ASCII case is ignored")
            << QStringList{u"versions"_s, u"--comment"_s, u"\u00c9T\u00c9"_s} << QStringList{};
        // Both filters have to hold: the name alone would give two versions, and the comment
        // leaves one of them.
        QTest::newRow("name and comment")
            << QStringList{u"versions"_s, u"--name"_s, u"beta"_s, u"--comment"_s, u"done"_s}
            << QStringList{u"Beta 1"_s};
        QTest::newRow("dates around") << QStringList{u"versions"_s, u"--from"_s, u"2000-01-01"_s, u"--to"_s,
                                                     u"2999-12-31"_s}
                                      << All;
        // The same day is given as start and end and finds all three versions, so the end day
        // counts in full and not just its first moment.
        QTest::newRow("today") << QStringList{u"versions"_s, u"--from"_s, Today, u"--to"_s, Today} << All;
        QTest::newRow("from later") << QStringList{u"versions"_s, u"--from"_s, u"2999-01-01"_s} << QStringList{};
        QTest::newRow("to earlier") << QStringList{u"versions"_s, u"--to"_s, u"2000-01-01"_s} << QStringList{};

        QTest::newRow("increments: all") << QStringList{u"increments"_s}
                                         << QStringList{u"Beta 1"_s, u"beta 2"_s, u"Gamma"_s};
        QTest::newRow("increments: name, case kept")
            << QStringList{u"increments"_s, u"--name"_s, u"beta"_s} << QStringList{u"beta 2"_s};
        QTest::newRow("increments: other case")
            << QStringList{u"increments"_s, u"--name"_s, u"Beta"_s} << QStringList{u"Beta 1"_s};
        QTest::newRow("increments: _ is itself")
            << QStringList{u"increments"_s, u"--comment"_s, u"a_b"_s} << QStringList{u"beta 2"_s};
        QTest::newRow("increments: today") << QStringList{u"increments"_s, u"--from"_s, Today, u"--to"_s, Today}
                                           << QStringList{u"Beta 1"_s, u"beta 2"_s, u"Gamma"_s};
        QTest::newRow("increments: to earlier")
            << QStringList{u"increments"_s, u"--to"_s, u"2000-01-01"_s} << QStringList{};
    }

    void filters()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, names);
        const QJsonObject Root = Json(FFilters.Data, arguments);
        // The JSON names its list after the command, "versions" or "increments", so the first
        // argument also serves as the key.
        QCOMPARE(Values(Root.value(arguments.front()).toArray()), names);
    }

    void files()
    {
        const TFixture F = NewProject();
        // With no version stored there is no newest one to show, which is a failure and not an
        // empty list.
        QCOMPARE(Run(F.Data, {u"files"_s}).ExitCode, 1); // no version yet
        Write(F.Dir + QStringLiteral("/a.py"), "x = 1\n# c\n\n");
        QVERIFY(Ok(Run(F.Data, {u"recount"_s, u"--name"_s, u"one"_s})));
        Write(F.Dir + QStringLiteral("/sub/c.js"), "var a; // TODO: b\n");
        QVERIFY(Ok(Run(F.Data, {u"recount"_s, u"--name"_s, u"two"_s})));

        // The newest by default; its records are those a plain count prints.
        const QJsonObject Two = Json(F.Data, {u"files"_s});
        // The version record here is the one that versions prints, compared field by field through
        // the whole object.
        QCOMPARE(Two.value(QStringLiteral("version")).toObject(), Versions(F.Data)[0].toObject());
        const QJsonArray Files = Two.value(QStringLiteral("files")).toArray();
        QCOMPARE(Values(Files, QStringLiteral("DisplayName")), (QStringList{u"/a.py"_s, u"/sub/c.js"_s}));
        QCOMPARE(Values(Files, QStringLiteral("LangName")), (QStringList{u"Python"_s, u"JavaScript"_s}));
        // Counting the folder directly and reading the stored version must give identical file
        // records, so no figure may be lost or rounded on its way through the store.
        QCOMPARE(Files, Json(F.Data, {u"count"_s, F.Dir}).value(QStringLiteral("files")).toArray());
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
        const QJsonObject One = Json(F.Data, {u"files"_s, u"one"_s});
        QCOMPARE(One.value(QStringLiteral("version")).toObject().value(QStringLiteral("Name")).toString(),
                 QStringLiteral("one"));
        QCOMPARE(Values(One.value(QStringLiteral("files")).toArray(), QStringLiteral("FileName")),
                 QStringList{F.Dir + QStringLiteral("/a.py")});
        const QJsonObject OneFooter = One.value(QStringLiteral("footer")).toObject();
        // Three lines, one of each kind, make each ratio 100 / 3. The narrow tolerance would
        // reject a value rounded to two places, such as 33.33.
        for (const char *Key : {"SourceLinesRatio", "CommentLinesRatio", "BlankLinesRatio"})
            QVERIFY2(qAbs(OneFooter.value(QLatin1String(Key)).toDouble() - 100.0 / 3) < 1e-9, Key);
        // The default of -1 makes a missing key fail, so a ratio of zero has to be written out.
        QCOMPARE(OneFooter.value(QStringLiteral("ToDoLinesRatio")).toDouble(-1), 0.0);
        // ... and by ID.
        const QString OneID = One.value(QStringLiteral("version")).toObject().value(QStringLiteral("ID")).toString();
        // The whole answer is compared, so naming a version by ID or by name makes no difference
        // to any part of it.
        QCOMPARE(Json(F.Data, {u"files"_s, OneID}), One);

        // No lines at all: the footer ratios are null.
        const TFixture Empty = NewProject();
        Write(Empty.Dir + QStringLiteral("/e.py"), "");
        QVERIFY(Ok(Run(Empty.Data, {u"recount"_s})));
        const QJsonObject EmptyFooter = Json(Empty.Data, {u"files"_s}).value(QStringLiteral("footer")).toObject();
        QCOMPARE(EmptyFooter.value(QStringLiteral("FileNumber")).toInt(), 1);
        QCOMPARE(EmptyFooter.value(QStringLiteral("NominalLines")).toInt(-1), 0);
        for (const char *Key :
             {"SourceLinesRatio", "CommentLinesRatio", "ToDoLinesRatio", "BlankLinesRatio", "MixedLinesRatio"})
            QVERIFY2(EmptyFooter.value(QLatin1String(Key)).isNull(), Key);
    }

    void compare()
    {
        const TFixture F = NewProject();
        // One file for each case: keep.py stays, mod.py goes from 3 to 5 lines, gone.js is removed
        // and new.css is added.
        Write(F.Dir + QStringLiteral("/keep.py"), "x = 1\n");
        Write(F.Dir + QStringLiteral("/mod.py"), "x = 1\n# c\n\n");
        Write(F.Dir + QStringLiteral("/gone.js"), "var a;\nvar b;\n");
        QVERIFY(Ok(Run(F.Data, {u"recount"_s, u"--name"_s, u"old"_s})));
        QCOMPARE(Run(F.Data, {u"compare"_s}).ExitCode, 1); // one version only
        Write(F.Dir + QStringLiteral("/mod.py"), "x = 1\n# c\n\ny = 2\nz = 3\n");
        QVERIFY(QFile::remove(F.Dir + QStringLiteral("/gone.js")));
        Write(F.Dir + QStringLiteral("/new.css"), "/* c */\n");
        QVERIFY(Ok(Run(F.Data, {u"recount"_s, u"--name"_s, u"new"_s})));

        // Without names the newest version is compared with the one before it. The explicit call
        // below gives the same, so the first name is the current version and the second the
        // history.
        const QJsonObject Cmp = Json(F.Data, {u"compare"_s});
        const QJsonArray List = Versions(F.Data);
        QCOMPARE(Cmp.value(QStringLiteral("current")).toObject(), List[0].toObject());
        QCOMPARE(Cmp.value(QStringLiteral("history")).toObject(), List[1].toObject());
        QCOMPARE(Json(F.Data, {u"compare"_s, u"new"_s, u"old"_s}), Cmp);

        const QJsonArray Rows = Cmp.value(QStringLiteral("rows")).toArray();
        const QStringList NewFiles = Values(Json(F.Data, {u"files"_s}).value(QStringLiteral("files")).toArray(),
                                            QStringLiteral("DisplayName"));
        // The rows follow the current version's files in their own order, and files that only the
        // history has come after them.
        QCOMPARE(Values(Rows, QStringLiteral("FileName")), NewFiles + QStringList{u"/gone.js"_s});
        QHash<QString, QJsonObject> Row;
        for (const QJsonValue &R : Rows)
            Row.insert(R.toObject().value(QStringLiteral("FileName")).toString(), R.toObject());
        // Looks a file's row up in Row, which is held by reference, so the lambda sees the new
        // content after Row is refilled further down. The defaults of -99 and the opposite of
        // AModified make a missing key, or a missing row, fail instead of passing as zero or
        // false.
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
        // The compare figures are current minus history. mod.py has 5 - 3 = 2 lines and 3 - 1 = 2
        // source lines more. A new file counts in full, and gone.js shows 0 lines now and 0 - 2 =
        // -2.
        QVERIFY(Check(u"/keep.py"_s, 1, 0, 1, 0, 0, false));
        QVERIFY(Check(u"/mod.py"_s, 5, 2, 3, 2, 0, true));
        QVERIFY(Check(u"/new.css"_s, 1, 1, 0, 0, 1, true));
        QVERIFY(Check(u"/gone.js"_s, 0, -2, 0, -2, 0, true));
        // The ID of a row is its place in the list, from 1 upwards, and not an ID from the store.
        for (qsizetype I = 0; I < Rows.size(); ++I)
            QCOMPARE(Rows[I].toObject().value(QStringLiteral("ID")).toInt(), I + 1);
        const QJsonObject Footer = Cmp.value(QStringLiteral("footer")).toObject();
        // The footer counts the four rows, the removed file included, and adds up the differences:
        // 0 + 2 + 1 - 2 = 1 line, source 0 + 2 + 0 - 2 = 0, comments 0 + 0 + 1 + 0 = 1.
        QCOMPARE(Footer.value(QStringLiteral("FileNumber")).toInt(), 4);
        QCOMPARE(Footer.value(QStringLiteral("NominalCompare")).toInt(-99), 1);
        QCOMPARE(Footer.value(QStringLiteral("SourceCompare")).toInt(-99), 0);
        QCOMPARE(Footer.value(QStringLiteral("CommentCompare")).toInt(-99), 1);
        QCOMPARE(Footer.value(QStringLiteral("BlankCompare")).toInt(-99), 0);

        // The other way round: the old version's files first, then the new file.
        const QJsonObject Back = Json(F.Data, {u"compare"_s, u"old"_s, u"new"_s});
        const QJsonArray BackRows = Back.value(QStringLiteral("rows")).toArray();
        QCOMPARE(Values(BackRows, QStringLiteral("FileName")).last(), QStringLiteral("/new.css"));
        QCOMPARE(BackRows.size(), 4);
        // Emptied first, because rows left over from the first comparison could hide one that is
        // missing from this one.
        Row.clear();
        for (const QJsonValue &R : BackRows)
            Row.insert(R.toObject().value(QStringLiteral("FileName")).toString(), R.toObject());
        QVERIFY(Check(u"/gone.js"_s, 2, 2, 2, 2, 0, true));
        QVERIFY(Check(u"/new.css"_s, 0, -1, 0, 0, -1, true));
        QVERIFY(Check(u"/mod.py"_s, 3, -2, 1, -2, 0, true));
        QCOMPARE(Back.value(QStringLiteral("footer")).toObject().value(QStringLiteral("NominalCompare")).toInt(), -1);

        // The table says Yes/No in its last column.
        const TRun Table = Run(F.Data, {u"compare"_s});
        QVERIFY(Ok(Table));
        const QString Text = QString::fromUtf8(Table.Out);
        QVERIFY(Text.contains(QStringLiteral("Modified")));
        // The line has to begin with the file's name and end with the word, which ties the answer
        // to the right row.
        QVERIFY(QRegularExpression(QStringLiteral("\n/keep\\.py .* No\n")).match(Text).hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("\n/mod\\.py .* Yes\n")).match(Text).hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("\n/gone\\.js .* Yes\n")).match(Text).hasMatch());
    }

    void increments()
    {
        const TFixture F = NewProject();
        // The totals run 100, then 100 + 50 = 150, then 70 + 50 = 120 lines, in 1, 2 and 2 files.
        // The comments are chosen so that a filter can leave out the middle version.
        Write(F.Dir + QStringLiteral("/a.py"), Lines(100));
        QVERIFY(Ok(Run(F.Data, {u"recount"_s, u"--name"_s, u"r1"_s, u"--comment"_s, u"keep"_s})));
        Write(F.Dir + QStringLiteral("/b.py"), Lines(50));
        QVERIFY(Ok(Run(F.Data, {u"recount"_s, u"--name"_s, u"r2"_s, u"--comment"_s, u"skip"_s})));
        Write(F.Dir + QStringLiteral("/a.py"), Lines(70));
        QVERIFY(Ok(Run(F.Data, {u"recount"_s, u"--name"_s, u"r3"_s, u"--comment"_s, u"keep"_s})));

        // Reads one number from each row; -999 marks a missing key, as 0 and negative values are
        // both real results here.
        const auto Column = [](const QJsonArray &ARows, const char *AKey) {
            QList<int> Result;
            for (const QJsonValue &R : ARows)
                Result.append(R.toObject().value(QLatin1String(AKey)).toInt(-999));
            return Result;
        };
        const QJsonArray All = Json(F.Data, {u"increments"_s}).value(QStringLiteral("increments")).toArray();
        QCOMPARE(Values(All), (QStringList{u"r1"_s, u"r2"_s, u"r3"_s}));
        // The first listed version has nothing before it and shows 0, not its own 100 lines. Then
        // come 150 - 100 = 50 and 120 - 150 = -30.
        QCOMPARE(Column(All, "NominalLines"), (QList<int>{0, 50, -30}));
        QCOMPARE(Column(All, "SourceLines"), (QList<int>{0, 50, -30}));
        QCOMPARE(Column(All, "CommentLines"), (QList<int>{0, 0, 0}));
        QCOMPARE(Column(All, "FileNumber"), (QList<int>{0, 1, 0}));
        QCOMPARE(Values(All, QStringLiteral("Comment")), (QStringList{u"keep"_s, u"skip"_s, u"keep"_s}));
        // Increments run from old to new and versions from new to old, so the first here is the
        // last of three there.
        QCOMPARE(All[0].toObject().value(QStringLiteral("CountTime")),
                 Versions(F.Data)[2].toObject().value(QStringLiteral("CountTime")));

        // Against the previous listed version, not the previous stored one.
        const QJsonArray Kept =
            Json(F.Data, {u"increments"_s, u"--comment"_s, u"keep"_s}).value(QStringLiteral("increments")).toArray();
        QCOMPARE(Values(Kept), (QStringList{u"r1"_s, u"r3"_s}));
        // With r2 filtered out, r3 is set against r1: 120 - 100 = 20 lines and 2 - 1 = 1 file.
        QCOMPARE(Column(Kept, "NominalLines"), (QList<int>{0, -30 + 50}));
        QCOMPARE(Column(Kept, "FileNumber"), (QList<int>{0, 1}));
    }

    // Totals past 2^31 (an import of a large history) come out whole in the tables and the JSON.
    void totalsBeyond32Bits()
    {
        const TFixture F = NewProject();
        Write(F.Dir + QStringLiteral("/a.py"), Lines(10));
        QVERIFY(Ok(Run(F.Data, {u"recount"_s, u"--name"_s, u"small"_s})));
        Write(F.Dir + QStringLiteral("/b.py"), Lines(5));
        QVERIFY(Ok(Run(F.Data, {u"recount"_s, u"--name"_s, u"huge"_s})));
        {
            TMainDataModule Module;
            OpenStore(Module, F.Data);
            // The totals are written straight into the row, without files of that size. Each value
            // breaks a different short cut: 2147483648 is one past the signed 32-bit range,
            // 2200000000 fits unsigned 32 bits only, and 4294967296 is 2 to the 32nd, which would
            // be cut to 0.
            QCOMPARE(Module.ExecQuery(u"Update ProjectVersion Set NominalLines = ?, SourceLines = ?, BlankLines = ? "
                                      "Where Name = 'huge'"_s,
                                      {qint64(2200000000), qint64(4294967296), qint64(2147483648)}),
                     1);
        }
        const QJsonObject Huge = Versions(F.Data)[0].toObject();
        QCOMPARE(Huge.value(u"Name"_s).toString(), u"huge"_s);
        // toInteger() reads a 64-bit value, where toInt() would give its default for a number
        // outside the int range.
        QCOMPARE(Huge.value(u"NominalLines"_s).toInteger(), 2200000000);
        QCOMPARE(Huge.value(u"SourceLines"_s).toInteger(), 4294967296);
        QCOMPARE(Huge.value(u"BlankLines"_s).toInteger(), 2147483648);
        QCOMPARE(Json(F.Data, {u"files"_s}).value(u"version"_s).toObject().value(u"NominalLines"_s).toInteger(),
                 2200000000);
        // The second row is the step from "small", with 10 lines, to "huge". The subtraction has
        // to be done in 64 bits as well.
        const QJsonObject Increment = Json(F.Data, {u"increments"_s}).value(u"increments"_s).toArray().at(1).toObject();
        QCOMPARE(Increment.value(u"NominalLines"_s).toInteger(), 2200000000 - 10);
        QCOMPARE(Increment.value(u"SourceLines"_s).toInteger(), 4294967296 - 10);

        const TRun Table = Run(F.Data, {u"versions"_s});
        QVERIFY(Ok(Table));
        // The versions table groups digits with commas. The increments table below shows a sign
        // and no grouping.
        QVERIFY2(Table.Out.contains("2,200,000,000") && Table.Out.contains("4,294,967,296")
                     && Table.Out.contains("2,147,483,648"),
                 Table.Out.constData());
        const TRun Increments = Run(F.Data, {u"increments"_s});
        QVERIFY(Ok(Increments));
        QVERIFY2(Increments.Out.contains("+2199999990") && Increments.Out.contains("+4294967286"),
                 Increments.Out.constData());
    }

    void versionEdits()
    {
        const TFixture F = NewProject();
        Write(F.Dir + QStringLiteral("/a.py"), Lines(1));
        QVERIFY(Ok(Run(F.Data, {u"recount"_s, u"--name"_s, u"r1"_s})));
        // A project that has versions keeps at least one: the last cannot be deleted, and the list
        // shows it still there.
        TRun R = Run(F.Data, {u"version"_s, u"delete"_s, u"r1"_s});
        QCOMPARE(R.ExitCode, 1);
        QVERIFY2(R.Err.contains("This is the last one version, it can't be deleted!"), R.Err.constData());
        QCOMPARE(Values(Versions(F.Data)), QStringList{u"r1"_s});

        // Each count adds a file, so r1, r2 and r3 hold 1, 2 and 3 files, and the file number
        // tells later which version the project record follows.
        Write(F.Dir + QStringLiteral("/b.py"), Lines(1));
        QVERIFY(Ok(Run(F.Data, {u"recount"_s, u"--name"_s, u"r2"_s})));
        Write(F.Dir + QStringLiteral("/c.py"), Lines(1));
        QVERIFY(Ok(Run(F.Data, {u"recount"_s, u"--name"_s, u"r3"_s})));

        // Edit: a new comment, and a new case of the version's own name is no clash.
        const QString Comment = QStringLiteral("said \"50%_off\" \u2014 \u00e7a");
        // The comment holds quotes, both SQL wildcards and letters outside ASCII, which have to
        // reach the store as plain text. The second edit gives only a name, and the comment is
        // still there afterwards.
        QVERIFY(Ok(Run(F.Data, {u"version"_s, u"edit"_s, u"r2"_s, u"--comment"_s, Comment})));
        QVERIFY(Ok(Run(F.Data, {u"version"_s, u"edit"_s, u"r2"_s, u"--name"_s, u"R2"_s})));
        QJsonArray List = Versions(F.Data);
        QCOMPARE(Values(List), (QStringList{u"r3"_s, u"R2"_s, u"r1"_s}));
        QCOMPARE(List[1].toObject().value(QStringLiteral("Comment")).toString(), Comment);

        // Rename refuses a name another version has, in any letter case; the version's own name in
        // other letters is its to take, and a version is found by its ID too.
        R = Run(F.Data, {u"version"_s, u"rename"_s, u"r1"_s, u"r2"_s});
        QCOMPARE(R.ExitCode, 1);
        QVERIFY2(R.Err.contains("This version exists"), R.Err.constData());
        QCOMPARE(Values(Versions(F.Data)), (QStringList{u"r3"_s, u"R2"_s, u"r1"_s}));
        // Index 2 is the oldest of the three, r1.
        const QString OldID = Versions(F.Data)[2].toObject().value(QStringLiteral("ID")).toString();
        QVERIFY(Ok(Run(F.Data, {u"version"_s, u"rename"_s, OldID, u"R1"_s})));
        QCOMPARE(Values(Versions(F.Data)), (QStringList{u"r3"_s, u"R2"_s, u"R1"_s}));
        QVERIFY(Ok(Run(F.Data, {u"version"_s, u"rename"_s, u"R1"_s, u"r1"_s})));
        QCOMPARE(Values(Versions(F.Data)), (QStringList{u"r3"_s, u"R2"_s, u"r1"_s}));

        // Deleting the newest: the next one is the newest, for the list and for default names.
        QVERIFY(Ok(Run(F.Data, {u"version"_s, u"delete"_s, u"r3"_s})));
        QCOMPARE(Values(Versions(F.Data)), (QStringList{u"R2"_s, u"r1"_s}));
        QJsonObject P = Projects(F.Data)[0].toObject();
        // The project record falls back to the version before the deleted one, with its 2 files.
        QCOMPARE(P.value(QStringLiteral("LastVersion")).toString(), QStringLiteral("R2"));
        QCOMPARE(P.value(QStringLiteral("LastFileNumber")).toInt(), 2);
        QCOMPARE(Json(F.Data, {u"files"_s})
                     .value(QStringLiteral("version"))
                     .toObject()
                     .value(QStringLiteral("Name"))
                     .toString(),
                 QStringLiteral("R2"));
        QCOMPARE(Run(F.Data, {u"check"_s}).ExitCode, 3); // c.py is not in R2
        // The deleted version's name is free again.
        QVERIFY(Ok(Run(F.Data, {u"recount"_s})));
        QCOMPARE(Values(Versions(F.Data)), (QStringList{u"R3"_s, u"R2"_s, u"r1"_s}));

        // By ID, an older one.
        const QString R1 = Versions(F.Data)[2].toObject().value(QStringLiteral("ID")).toString();
        QVERIFY(Ok(Run(F.Data, {u"version"_s, u"delete"_s, R1})));
        QCOMPARE(Values(Versions(F.Data)), (QStringList{u"R3"_s, u"R2"_s}));
        P = Projects(F.Data)[0].toObject();
        QCOMPARE(P.value(QStringLiteral("LastVersion")).toString(), QStringLiteral("R3"));
        QCOMPARE(P.value(QStringLiteral("LastFileNumber")).toInt(), 3);
    }

    void moveProject()
    {
        const TFixture F = NewProject();
        Write(F.Dir + QStringLiteral("/sub/a.py"), Lines(2));
        QVERIFY(Ok(Run(F.Data, {u"recount"_s, u"--name"_s, u"before"_s})));
        const QString Moved = F.Dir + QStringLiteral("-moved");
        // The folder is moved on disk first, because "project move" refuses a directory that does
        // not exist.
        QVERIFY(QDir().rename(F.Dir, Moved));

        QVERIFY(Ok(Run(F.Data, {u"project"_s, u"move"_s, Moved + u"/"_s})));
        // The trailing slash of the argument is dropped, as when a project is created.
        QCOMPARE(Projects(F.Data)[0].toObject().value(QStringLiteral("Path")).toString(), Moved);
        QVERIFY(Ok(Run(F.Data, {u"recount"_s, u"--force"_s, u"--name"_s, u"after"_s})));

        const QJsonObject Before = Json(F.Data, {u"files"_s, u"before"_s});
        // The version counted before the move keeps its old path and full file names, though that
        // folder no longer exists. The move changes the project and not its history.
        QCOMPARE(Before.value(QStringLiteral("version")).toObject().value(QStringLiteral("Path")).toString(), F.Dir);
        QCOMPARE(Values(Before.value(QStringLiteral("files")).toArray(), QStringLiteral("DisplayName")),
                 QStringList{u"/sub/a.py"_s});
        QCOMPARE(Values(Before.value(QStringLiteral("files")).toArray(), QStringLiteral("FileName")),
                 QStringList{F.Dir + QStringLiteral("/sub/a.py")});
        const QJsonObject After = Json(F.Data, {u"files"_s});
        // The newer version has the new path, so the two versions of one project have different
        // roots.
        QCOMPARE(After.value(QStringLiteral("version")).toObject().value(QStringLiteral("Path")).toString(), Moved);
        QCOMPARE(Values(After.value(QStringLiteral("files")).toArray(), QStringLiteral("FileName")),
                 QStringList{Moved + QStringLiteral("/sub/a.py")});

        // Files are matched by their names below each version's own root.
        const QJsonArray Rows = Json(F.Data, {u"compare"_s}).value(QStringLiteral("rows")).toArray();
        QCOMPARE(Values(Rows, QStringLiteral("FileName")), QStringList{u"/sub/a.py"_s});
        // Both versions know the file as /sub/a.py, so it gives one unchanged row and not one
        // removed and one added file. The default of true makes a missing key fail.
        QCOMPARE(Rows[0].toObject().value(QStringLiteral("IsModified")).toBool(true), false);
    }

    // Quotes, wildcards and non-ASCII letters come back as they went in.
    void texts()
    {
        // Each text mixes quotes, % and _ with letters outside ASCII, and some have a line break,
        // a tab or a backslash. A text pasted into SQL, or one passed through a narrower encoding,
        // would come back changed.
        const QString Name = QStringLiteral("\u00dcml\u00e4ut \"q\" 'a' 50%_x");
        const QString Notes = QStringLiteral("100%_ \"done\"\n\u65e5\u672c \\ end");
        const QString Version = QStringLiteral("R\u00e9l \"1\" 10%_a");
        const QString Comment = QStringLiteral("it's \"fine\" 5%_ \u00df\t\u2713");
        const TFixture F = NewProject(Name);
        QVERIFY(Ok(Run(F.Data, {u"project"_s, u"edit"_s, Name, u"--notes"_s, Notes})));
        Write(F.Dir + QStringLiteral("/a.py"), Lines(1));
        QVERIFY(Ok(Run(F.Data, {u"recount"_s, u"--name"_s, Version, u"--comment"_s, Comment})));

        const QJsonObject P = Projects(F.Data)[0].toObject();
        QCOMPARE(P.value(QStringLiteral("Name")).toString(), Name);
        QCOMPARE(P.value(QStringLiteral("Notes")).toString(), Notes);
        QCOMPARE(P.value(QStringLiteral("LastVersion")).toString(), Version);
        // The name with quotes and wildcards must also work for finding a project, not just for
        // storing one.
        QVERIFY(Ok(Run(F.Data, {u"project"_s, u"open"_s, Name})));

        // In these patterns % and _ are wildcards, and they match the same characters in the
        // stored texts: after "10", the % takes the percent sign and the _ takes the underscore.
        const QJsonObject V = Versions(F.Data, {u"--name"_s, u"10%_a"_s, u"--comment"_s, u"5%_"_s})[0].toObject();
        QCOMPARE(V.value(QStringLiteral("Name")).toString(), Version);
        QCOMPARE(V.value(QStringLiteral("Comment")).toString(), Comment);
        QCOMPARE(V.value(QStringLiteral("Project")).toString(), Name);
        QCOMPARE(Json(F.Data, {u"files"_s, Version}).value(QStringLiteral("version")).toObject(), V);
        // Here the full name serves as the filter, as increments compares the text as it stands.
        const QJsonObject I = Json(F.Data, {u"increments"_s, u"--name"_s, Version})
                                  .value(QStringLiteral("increments"))
                                  .toArray()[0]
                                  .toObject();
        QCOMPARE(I.value(QStringLiteral("Name")).toString(), Version);
        QCOMPARE(I.value(QStringLiteral("Comment")).toString(), Comment);

        const TRun Table = Run(F.Data, {u"versions"_s});
        QVERIFY(Ok(Table));
        QVERIFY(QString::fromUtf8(Table.Out).contains(Version));
    }
    // Every row, deleted ones too, goes into an empty file or server database with its ID; a
    // target that holds rows or is no database of this program is refused and left as it was.
    void storeCopy()
    {
        const TFixture F = NewProject(QStringLiteral("Copied"));
        Write(F.Dir + QStringLiteral("/a.py"), Lines(3));
        // The steps up to the copy leave one deleted version, "one", and one deleted project,
        // Gone, beside the live rows.
        QVERIFY(Ok(Run(F.Data, {u"recount"_s, u"--name"_s, u"one"_s, u"--comment"_s, u"it's 1"_s})));
        QVERIFY(Ok(Run(F.Data, {u"recount"_s, u"--force"_s, u"--name"_s, u"two"_s})));
        QVERIFY(Ok(Run(F.Data, {u"version"_s, u"delete"_s, u"one"_s})));
        QVERIFY(Ok(Run(F.Data, {u"project"_s, u"new"_s, u"Gone"_s, F.Dir})));
        // Gone was opened by being created, and an open project cannot be deleted.
        QVERIFY(Ok(Run(F.Data, {u"project"_s, u"open"_s, u"Copied"_s})));
        QVERIFY(Ok(Run(F.Data, {u"project"_s, u"delete"_s, u"Gone"_s})));
        const QStringList Source = AllRows(F.Data);
        // The deleted version and project are there to copy.
        QCOMPARE(
            Source.filter(QRegularExpression(QStringLiteral("^ProjectVersion\\|[^|]*\\|[^|]*\\|one\\|1\\|"))).size(),
            1);
        // The pattern counts the fields in the order AllRows gives them: the ID, the name, then
        // the path and notes as the two skipped fields, one digit for IsOpened, and 1 for
        // IsDelete.
        QCOMPARE(Source.filter(QRegularExpression(QStringLiteral("^Project\\|[^|]*\\|Gone\\|([^|]*\\|){2}\\d\\|1\\|")))
                     .size(),
                 1);

        // The name is new, so the copy has to create the file itself.
        const QString File = FTemp.filePath(QStringLiteral("copy%1.mdb").arg(++FSerial));
        const QString Server = NewTestServerDatabase();
        for (const QString &Target : {File, Server}) {
            const TRun R = Run(F.Data, {u"store"_s, u"copy"_s, u"--to"_s, Target});
            QVERIFY(Ok(R));
            // The number reported has to be the number of rows that AllRows found, deleted ones
            // included.
            QVERIFY2(R.Out.startsWith(QStringLiteral("Copied %1 rows from ").arg(Source.size()).toUtf8()),
                     R.Out.constData());
            // The server's address may carry a password, which must not appear in what the command
            // prints.
            QVERIFY2(!R.Out.contains(TTestPostgresServer::Password().toUtf8()), R.Out.constData());
            // IDs are among the compared columns, so the rows must keep them and their links to
            // each other instead of getting new ones.
            QCOMPARE(AllRows(Target), Source);

            // The same copy again meets a target that holds rows now. It must refuse instead of
            // adding or replacing, and the rows are read once more to show it.
            const TRun Again = Run(F.Data, {u"store"_s, u"copy"_s, u"--to"_s, Target});
            QCOMPARE(Again.ExitCode, 1);
            QVERIFY2(Again.Err.contains("is not empty"), Again.Err.constData());
            QCOMPARE(AllRows(Target), Source);
        }
        // The copy on the server serves the reports as the source does.
        QCOMPARE(Json(F.Data, {u"--database"_s, Server, u"versions"_s}), Json(F.Data, {u"versions"_s}));

        const QString Foreign = FTemp.filePath(QStringLiteral("notes%1.txt").arg(++FSerial));
        // An ordinary text file in the place of a target: the copy has to fail without overwriting
        // or emptying it, so its bytes are read back at the end.
        Write(Foreign, "not a database\n");
        const TRun Refused = Run(F.Data, {u"store"_s, u"copy"_s, u"--to"_s, Foreign});
        QCOMPARE(Refused.ExitCode, 1);
        QFile Kept(Foreign);
        QVERIFY(Kept.open(QIODevice::ReadOnly));
        QCOMPARE(Kept.readAll(), QByteArray("not a database\n"));
    }
};

// Makes a main function with a QCoreApplication, so the tests run without a display. The include
// after it brings in the meta-object code that Q_OBJECT needs for a class defined in a source
// file, and it has to follow the class.
QTEST_GUILESS_MAIN(TestStoreCli)
#include "tst_StoreCli.moc"
