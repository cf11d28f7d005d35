// The database and the manager: opening and recovery, projects, versions, comparisons, filters.
#include "CountThreadClasses.h"
#include "DatabaseUrlUtils.h"
#include "ErrorUtils.h"
#include "GUIDUtils.h"
#include "PeriodUtils.h"
#include "ProjectRulesUtils.h"
#include "QMKManagerClasses.h"
#include "ReportColumnsUtils.h"
#include "SettingsUtils.h"
#include "TestCountUtils.h"
#include "TestFolderUtils.h"
#include "TestLogUtils.h"
#include "TestPostgresUtils.h"
#include "TestStoreUtils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <sys/stat.h>
#include <utility>

#define SQLITE_HAS_CODEC
#include <sqlcipher/sqlite3.h>

using namespace Qt::StringLiterals;

class TestStore : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> FTemp;
    QString FData;

    static QByteArray Hash(const QString &AFileName)
    {
        QFile F(AFileName);
        return F.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(F.readAll(), QCryptographicHash::Md5)
                                           : QByteArray();
    }

    static int Rows(TQMKManager &M, const QString &ASQL)
    {
        auto Q = M.DataModule().OpenQuery(QStringLiteral("Select count(*) As N From ") + ASQL);
        Q->Next();
        return Q->AsInteger("N");
    }

    QString Tree(const QString &AName) { return FTemp->filePath(AName); }

    // Two projects of M, "Other" and then "Open", which is the current one.
    std::pair<TProject, TProject> OtherAndOpen(TQMKManager &M)
    {
        M.NewProject(u"Other"_s, Tree(u"o"_s), QString());
        TProject Other;
        Other.Clone(M.Project());
        M.NewProject(u"Open"_s, Tree(u"p"_s), QString());
        TProject Open;
        Open.Clone(M.Project());
        return {Other, Open};
    }

    // Sets a version's count time, as if it had been counted then, and reloads the versions.
    static void SetCountTime(TQMKManager &M, const QString &AVersionID, const QString &ATime)
    {
        M.DataModule().ExecQuery(QStringLiteral("Update ProjectVersion Set CountTime = ? Where ID = ?"),
                                 {ATime, AVersionID});
        M.OpenProjectByID(M.Project().ID());
    }

private Q_SLOTS:
    void initTestCase()
    {
        ::umask(022); // the usual one, which would leave new files readable by everyone
    }

    void init()
    {
        FTemp = std::make_unique<QTemporaryDir>();
        FData = FTemp->filePath(QStringLiteral("data")) + u'/';
        SetDataFolderOverride(FData);
        PrepareTestStore(FData);
        TMainDataModule::SetBusyTimeout(200);
    }

    // The address of a store on a server: its parts, and what is wrong with it, never showing
    // the password.
    void databaseUrls_data()
    {
        QTest::addColumn<QString>("Url");
        QTest::addColumn<QString>("Parts"); // user|password|host|port|database, or the error's words
        QTest::newRow("full") << u"postgresql://team:s3cret@db.example.org:6543/history"_s
                              << u"team|s3cret|db.example.org|6543|history"_s;
        QTest::newRow("default port, no password")
            << u"postgresql://team@10.0.0.5/history"_s << u"team||10.0.0.5|5432|history"_s;
        QTest::newRow("short scheme") << u"postgres://team:s3cret@host/h"_s << u"team|s3cret|host|5432|h"_s;
        QTest::newRow("encoded") << u"postgresql://t%40m:s3%3Acret%2F@host/my%20db"_s
                                 << u"t@m|s3:cret/|host|5432|my db"_s;
        QTest::newRow("other scheme") << u"mysql://team:s3cret@host/h"_s << u"is not a PostgreSQL address"_s;
        QTest::newRow("no user") << u"postgresql://host/h"_s << u"names no user"_s;
        QTest::newRow("no database") << u"postgresql://team:s3cret@host/"_s << u"names no database"_s;
        QTest::newRow("settings beyond") << u"postgresql://team:s3cret@host/h?sslmode=disable"_s
                                         << u"has more than a user"_s;
        QTest::newRow("bad port") << u"postgresql://team:s3cret@host:99999/h"_s << u"not a valid address"_s;
        QTest::newRow("not a URL") << u"team:s3cret at host"_s << u"is not a valid address"_s;
    }

    void databaseUrls()
    {
        QFETCH(QString, Url);
        QFETCH(QString, Parts);
        if (!Parts.contains(u'|')) {
            try {
                TDatabaseUrl::Parse(Url);
                QFAIL("taken");
            } catch (const EQMKError &E) {
                QVERIFY2(E.Message().contains(Parts), qPrintable(E.Message()));
                QVERIFY2(!E.Message().contains(u"s3cret"_s), qPrintable(E.Message()));
            }
            return;
        }
        const TDatabaseUrl D = TDatabaseUrl::Parse(Url);
        QCOMPARE(QStringList({D.User, D.Password, D.Host, QString::number(D.Port), D.Database}).join(u'|'), Parts);
        QVERIFY(!D.Redacted().contains(u"s3"_s));
        QCOMPARE(TDatabaseUrl::Parse(D.Redacted()).Database, D.Database); // the redacted form reads back
        const auto Parameters = D.ConnectionParameters();
        const auto HasPassword = std::any_of(Parameters.begin(), Parameters.end(),
                                             [](const auto &P) { return P.first == "password"; });
        QCOMPARE(HasPassword, !D.Password.isEmpty());
    }

    void sqlValues()
    {
        QCOMPARE(StrToIntOrZero(QString()), 0);
        QCOMPARE(StrToIntOrZero(QStringLiteral("2147483648")), 0);
        QCOMPARE(StrToIntOrZero(QStringLiteral("-12")), -12);
        QCOMPARE(FloatToSQL(7), QStringLiteral("7.00"));
        QCOMPARE(FloatToSQL(12.5), QStringLiteral("12.50"));
        QVERIFY(!DateTimeToSQL(0).isValid());
        QVERIFY(!DateTimeToSQL(-1).isValid());
        QCOMPARE(DateTimeToSQL(0.5).toString(), QStringLiteral("1899-12-30 12:00:00"));
        const TDateTime T = EncodeDateTime(2024, 3, 9, 14, 5, 7) + 0.25 / 86400;
        QCOMPARE(CountTimeToSQL(T), QStringLiteral("2024-03-09 14:05:07.250"));
        QCOMPARE(SQLToDateTime(CountTimeToSQL(T)), T);
        QCOMPARE(DateToSQLFrom(T), QStringLiteral("2024-03-09 00:00:00.000"));
        QCOMPARE(DateToSQLTo(T), QStringLiteral("2024-03-09 23:59:59"));
        QCOMPARE(SQLToDateTime(QStringLiteral("garbage")), 0.0);
        QCOMPARE(CreateGUIDString().size(), 38);
        QVERIFY(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"))
                    .match(CreateGUIDString())
                    .hasMatch());
    }

    void firstStart()
    {
        if (TestStoreIsServer())
            QSKIP("the database file's own behaviour");
        TQMKManager M;
        QVERIFY(QFile::exists(FData + QStringLiteral("QMK.mdb")));
        QVERIFY(M.Project().ID().isEmpty());
        QCOMPARE(M.ProjectVersionList().Count(), 0);
        QCOMPARE(M.SourceFileList().Count(), 0);
        QCOMPARE(M.LastVersion(), nullptr);
        QCOMPARE(M.GetNextDefaultVersionName(), QStringLiteral("1"));
        // The file is encrypted: the plain SQLite header is not there.
        QFile F(FData + QStringLiteral("QMK.mdb"));
        QVERIFY(F.open(QIODevice::ReadOnly));
        QVERIFY(!F.read(16).startsWith("SQLite format 3"));
    }

    void spareCopyTakesTheMissingFilesPlace()
    {
        if (TestStoreIsServer())
            QSKIP("the database file's own behaviour");
        {
            TQMKManager M;
            M.NewProject(QStringLiteral("Spare"), Tree(QStringLiteral("p")), QString());
        }
        QVERIFY(QFile::rename(FData + QStringLiteral("QMK.mdb"), FData + QStringLiteral("QMK.abf")));
        TQMKManager M;
        QCOMPARE(M.Project().Name(), QStringLiteral("Spare"));
        QVERIFY(QFile::exists(FData + QStringLiteral("QMK.abf")));
    }

    void unopenableDatabaseIsLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArray>("content"); // empty: a real database of the program
        QTest::addColumn<QString>("cause");
        QTest::newRow("wrong password") << QByteArray("[Config]\nDBPassword=other\n") << QByteArray() << "password";
        QTest::newRow("not a database") << QByteArray() << QByteArray(4096, 'x') << "not a database";
    }

    void unopenableDatabaseIsLeftAlone()
    {
        if (TestStoreIsServer())
            QSKIP("the database file's own behaviour");
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, content);
        QFETCH(QString, cause);
        const QString Db = FData + QStringLiteral("QMK.mdb");
        if (content.isEmpty())
            TQMKManager().NewProject(QStringLiteral("P"), Tree(QStringLiteral("p")), QString());
        else
            WriteTestFile(Db, content);
        WriteTestFile(FData + QStringLiteral("QMK.abf"), "spare");
        WriteTestFile(FData + QStringLiteral("QMK.ini"), settings);
        const QByteArray Before = Hash(Db);
        try {
            TQMKManager M;
            QFAIL("the database opened");
        } catch (const EQMKError &E) {
            QVERIFY2(E.Message().contains(Db) && E.Message().contains(cause), qPrintable(E.Message()));
        }
        QCOMPARE(Hash(Db), Before);
    }

    void foreignDatabaseIsRefused()
    {
        if (TestStoreIsServer())
            QSKIP("the database file's own behaviour");
        // A database of some other program, with the right password but not our tables.
        TMainDataModule::CreateDatabase(FData + QStringLiteral("QMK.mdb"), GetDBPassword());
        {
            TMainDataModule Module;
            QVERIFY(Module.InitialInstance());
            Module.ExecQuery(QStringLiteral("Drop Table SourceFile"));
        }
        QVERIFY_THROWS_EXCEPTION(EQMKError, TQMKManager());
    }

    void lockedDatabase()
    {
        TQMKManager M;
        M.NewProject(QStringLiteral("P"), Tree(QStringLiteral("p")), QString());
        // Another program's transaction, on either store.
        TMainDataModule Other;
        QVERIFY(Other.InitialInstance());
        Other.BeginTransaction();
        try {
            M.ChangeProjectPath(Tree(QStringLiteral("q")));
            QFAIL("wrote into a locked database");
        } catch (const EQMKError &E) {
            QVERIFY2(E.Message().contains(QStringLiteral("locked")), qPrintable(E.Message()));
        }
        Other.Rollback();
        QCOMPARE(M.Project().Path(), Tree(QStringLiteral("p"))); // unchanged after the failure
    }

    // A database made before its layout was recorded is brought up to date on opening, after a
    // copy of it as it was is kept beside it; its projects keep counting every file.
    void migratesTheOldestLayout()
    {
        if (TestStoreIsServer())
            QSKIP("the database file's own behaviour");
        const QString Original = QStringLiteral(QMK_TEST_DATA "/QMK-schema1.mdb");
        QVERIFY(QDir().mkpath(FData));
        QVERIFY(QFile::copy(Original, FData + u"QMK.mdb"_s));
        QCOMPARE(::chmod(QFile::encodeName(FData + u"QMK.mdb"_s).constData(), 0644), 0);
        {
            TQMKManager M;
            QCOMPARE(M.DataModule().SchemaVersion(), TMainDataModule::CSchemaVersion);
            QCOMPARE(M.Project().Name(), u"Legacy"_s);
            QCOMPARE(M.Project().Notes(), u"made before schema versions"_s);
            QVERIFY(!M.Project().UseIgnoreFiles());
            QVERIFY(M.Project().Excludes().isEmpty());
            QCOMPARE(M.ProjectVersionList().Count(), 2);
            QCOMPARE(M.ProjectVersionList().Items(1)->Comment(), u"first"_s);
            QCOMPARE(M.SourceFileList().Count(), 2);
        }
        QFile Kept(FData + u"QMK.mdb.v1.bak"_s), Source(Original);
        QVERIFY(Kept.open(QIODevice::ReadOnly) && Source.open(QIODevice::ReadOnly));
        QVERIFY(Kept.readAll() == Source.readAll());
        // The copy holds the whole history: for its owner alone. The file itself keeps its mode.
        QCOMPARE(FileMode(FData + u"QMK.mdb"_s), u"0644"_s);
        QCOMPARE(FileMode(Kept.fileName()), u"0600"_s);
        // Up to date now: no second copy.
        TQMKManager Again;
        QCOMPARE(QDir(FData).entryList(QDir::Files), (QStringList{u"QMK.mdb"_s, u"QMK.mdb.v1.bak"_s}));
    }

    // A migration that fails leaves the file as it was and no copy; a file of a newer layout is
    // not opened at all.
    void refusedLayouts_data()
    {
        QTest::addColumn<QString>("change"); // run on a copy of the oldest layout
        QTest::addColumn<QString>("message");
        QTest::newRow("failed step") << u"Alter Table Project Add Column Excludes Text"_s
                                     << u"Cannot bring the database \"%1\" up to date; it has been left as it "
                                        "was: The step \"ignore rules of projects\" failed: "_s;
        QTest::newRow("newer") << u"Pragma user_version = 99"_s
                               << u"Cannot open the database \"%1\": it was made by a newer version of this program "
                                  "(its layout is version 99, this one knows up to version "_s
                + QString::number(TMainDataModule::CSchemaVersion) + u")."_s;
    }

    void refusedLayouts()
    {
        if (TestStoreIsServer())
            QSKIP("the database file's own behaviour");
        QFETCH(QString, change);
        QFETCH(QString, message);
        const QString Database = FData + u"QMK.mdb"_s;
        QVERIFY(QDir().mkpath(FData));
        QVERIFY(QFile::copy(QStringLiteral(QMK_TEST_DATA "/QMK-schema1.mdb"), Database));
        QFile::setPermissions(Database, QFile::ReadOwner | QFile::WriteOwner);
        {
            TMainDataModule Module;
            QVERIFY(Module.OpenFile(Database, GetDBPassword()));
            Module.ExecQuery(change);
        }
        const QByteArray Before = FolderDigest(FData);
        try {
            TQMKManager M;
            QFAIL("opened");
        } catch (const EQMKError &E) {
            QVERIFY2(E.Message().startsWith(message.arg(Database)), qPrintable(E.Message()));
        }
        QCOMPARE(FolderDigest(FData), Before);
    }

    // New projects skip what Git ignores; the settings are stored and read back.
    void projectIgnoreSettings()
    {
        {
            TQMKManager M;
            M.NewProject(u"P"_s, Tree(u"p"_s), QString());
            QVERIFY(M.Project().UseIgnoreFiles());
            TProject Edited;
            Edited.Clone(M.Project());
            Edited.SetUseIgnoreFiles(false);
            Edited.SetExcludes({u"build/"_s, u"*.min.js"_s});
            M.InsertOrUpdateProject(Edited);
            M.NewProject(u"Q"_s, Tree(u"q"_s), QString(), false, {u"vendor/"_s});
        }
        TQMKManager M;
        TProjectList Projects;
        M.RefreshProjectList(Projects);
        QCOMPARE(Projects.Count(), 2);
        QVERIFY(!Projects.Items(0)->UseIgnoreFiles());
        QCOMPARE(Projects.Items(0)->Excludes(), (QStringList{u"build/"_s, u"*.min.js"_s}));
        QVERIFY(!Projects.Items(1)->UseIgnoreFiles());
        QCOMPARE(Projects.Items(1)->Excludes(), QStringList{u"vendor/"_s});
    }

    // Two programs on one database: what one stored after the other read it still counts for
    // the other's edits and deletions.
    void rulesHoldAgainstAnotherProgram()
    {
        WriteTestFile(Tree(u"p/a.py"_s), "x = 1\n");
        TQMKManager A;
        A.Counters().AddStandardCounters();
        A.NewProject(u"P"_s, Tree(u"p"_s), QString());
        CountVersion(A, u"v1"_s);
        CountVersion(A, u"v2"_s);
        TQMKManager B;
        B.Counters().AddStandardCounters();
        CountVersion(A, u"v3"_s);

        // B's newest is v2; editing it must neither take v3's name nor make it the last version.
        TProjectVersion Edited;
        Edited.Clone(*B.ProjectVersionList().Items(0));
        QCOMPARE(Edited.Name(), u"v2"_s);
        Edited.SetName(u"V3"_s);
        QVERIFY_THROWS_EXCEPTION(EQMKError, B.UpdateProjectVersion(Edited));
        Edited.SetName(u"v2 edited"_s);
        B.UpdateProjectVersion(Edited);
        TProjectList Projects;
        B.RefreshProjectList(Projects);
        QCOMPARE(Projects.Items(0)->LastVersion(), u"v3"_s);

        // A deletes two of the three; B, which still sees two, may not delete the last one.
        A.DeleteProjectVersionByID(*A.ProjectVersionList().Items(0));
        A.DeleteProjectVersionByID(*A.ProjectVersionList().Items(0));
        QCOMPARE(A.ProjectVersionList().Count(), 1);
        try {
            B.DeleteProjectVersionByID(*B.ProjectVersionList().Items(1));
            QFAIL("deleted the last version");
        } catch (const EQMKError &E) {
            QCOMPARE(E.Message(), u"This is the last one version, it can't be deleted!"_s);
        }
        TProjectVersionList Live;
        A.RefreshProjectVersionList(Live, 0, 0, QString(), QString());
        QCOMPARE(Live.Count(), 1);
        QCOMPARE(Live.Items(0)->Name(), u"v1"_s);
    }

    // The database file changed under an open manager by another program: every write is
    // refused with a message naming the file and the file is left exactly as it was found.
    void fileChangedUnderTheProgram_data()
    {
        QTest::addColumn<int>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("deleted") << int(TFileDamage::fdDeleted) << u"has been deleted or replaced"_s;
        QTest::newRow("replaced") << int(TFileDamage::fdReplaced) << u"has been deleted or replaced"_s;
        QTest::newRow("cut short") << int(TFileDamage::fdCutShort) << u"is damaged"_s;
        QTest::newRow("overwritten") << int(TFileDamage::fdOverwritten) << u"is damaged"_s;
    }

    void fileChangedUnderTheProgram()
    {
        if (TestStoreIsServer())
            QSKIP("the database file's own behaviour");
        QFETCH(int, damage);
        QFETCH(QString, message);
        WriteTestFile(Tree(u"p/a.py"_s), "x = 1\n");
        TQMKManager M;
        M.Counters().AddStandardCounters();
        M.NewProject(u"P"_s, Tree(u"p"_s), QString());
        for (int I = 0; I < 20; ++I) // pages enough that half the file is a real loss
            CountVersion(M, u"v%1"_s.arg(I), QString(200, u'c'));
        const QString Database = FData + u"QMK.mdb"_s;
        DamageFile(Database, TFileDamage(damage));
        const QByteArray Found = FolderDigest(FData);
        const std::function<void()> Writes[] = {
            [&] { CountVersion(M, u"w"_s); }, [&] { M.ChangeProjectPath(Tree(u"q"_s)); },
            [&] { M.NewProject(u"Q"_s, Tree(u"q"_s), QString()); },
            [&] { M.DataModule().DataVersion(); }, // the desktop program's look for changes
        };
        for (const auto &Write : Writes) {
            try {
                Write();
                QFAIL("wrote into a changed database file");
            } catch (const EQMKError &E) {
                QVERIFY2(E.Message().contains(u"\""_s + Database + u"\""_s), qPrintable(E.Message()));
                QVERIFY2(E.Message().contains(message), qPrintable(E.Message()));
            }
        }
        QCOMPARE(FolderDigest(FData), Found);
    }

    // The steps that the desktop program carries on after a database error: quietly by default,
    // raising the error for the command line.
    void databaseErrorsCarryOnOrRaise_data()
    {
        QTest::addColumn<QByteArray>("begin"); // another program's transaction
        QTest::addColumn<int>("step");
        QTest::newRow("RefreshProjectList") << QByteArray("Begin Exclusive") << 0;
        QTest::newRow("DeleteProjectByID") << QByteArray("Begin Immediate") << 1;
        QTest::newRow("OpenProjectByID") << QByteArray("Begin Immediate") << 2;
        QTest::newRow("RefreshProjectVersionList") << QByteArray("Begin Exclusive") << 3;
    }

    void databaseErrorsCarryOnOrRaise()
    {
        if (TestStoreIsServer())
            QSKIP("the database file's own behaviour");
        QFETCH(QByteArray, begin);
        QFETCH(int, step);
        TQMKManager CarryOn;
        CarryOn.NewProject(QStringLiteral("Other"), Tree(QStringLiteral("o")), QString());
        const QString OtherID = CarryOn.Project().ID();
        CarryOn.NewProject(QStringLiteral("Open"), Tree(QStringLiteral("p")), QString());
        TQMKManager Raise(TDatabaseErrors::deRaise);
        const auto Step = [&](TQMKManager &M) {
            TProjectList Projects;
            TProjectVersionList Versions;
            switch (step) {
            case 0: M.RefreshProjectList(Projects); break;
            case 1: M.DeleteProjectByID(OtherID); break;
            case 2: M.OpenProjectByID(OtherID); break;
            default: M.RefreshProjectVersionList(Versions, 0, 0, QString(), QString());
            }
        };
        const QString Database = FData + QStringLiteral("QMK.mdb");
        sqlite3 *Other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(Database).constData(), &Other), SQLITE_OK);
        const auto Close = qScopeGuard([&] {
            sqlite3_exec(Other, "Rollback", nullptr, nullptr, nullptr);
            sqlite3_close(Other);
        });
        const QByteArray Key = GetDBPassword().toUtf8();
        sqlite3_key(Other, Key.constData(), int(Key.size()));
        sqlite3_exec(Other, "Pragma cipher_page_size = 4096", nullptr, nullptr, nullptr);
        QCOMPARE(sqlite3_exec(Other, begin.constData(), nullptr, nullptr, nullptr), SQLITE_OK);

        {
            // Carried on, though not unseen: the log says what failed.
            const TLogCapture Log;
            Step(CarryOn);
            const auto Warnings = Log.Of(QStringLiteral("quillmark.store"));
            QCOMPARE(Warnings.size(), 1);
            QVERIFY2(Warnings[0].Text.contains(QStringLiteral("locked")), qPrintable(Warnings[0].Text));
        }
        try {
            Step(Raise);
            QFAIL("carried on after a database error");
        } catch (const EQMKError &E) {
            QVERIFY2(E.Message().contains(QStringLiteral("locked")), qPrintable(E.Message()));
        }
    }

    // An error carried on past is logged with the store's name, never with the password of the
    // server's address or the file's key.
    void carriedOnErrorLoggedWithoutPassword()
    {
        TQMKManager M;
        M.NewProject(QStringLiteral("P"), Tree(QStringLiteral("p")), QString());
        M.DataModule().ExecQuery(QStringLiteral("Alter Table Project Rename To ProjectGone"));
        const TLogCapture Log;
        TProjectList Projects;
        M.RefreshProjectList(Projects);
        QCOMPARE(Projects.Count(), 0);
        const auto Warnings = Log.Of(QStringLiteral("quillmark.store"));
        QCOMPARE(Warnings.size(), 1);
        QVERIFY2(Warnings[0].Text.contains(M.DataModule().StoreName()), qPrintable(Warnings[0].Text));
        const QString Secret = TestStoreIsServer() ? TTestPostgresServer::Password() : GetDBPassword();
        QVERIFY(!Secret.isEmpty());
        if (TestStoreIsServer())
            QVERIFY(GetDBServer().contains(Secret)); // the address the store was opened with has it
        for (const TLoggedMessage &Message : Log.Messages())
            QVERIFY2(!Message.Text.contains(Secret), qPrintable(Message.Text));
    }

    // A row the store refuses fails its transaction, though a server answers rows only in batches:
    // nothing of the transaction is kept, and the next one works.
    void refusedRowFailsTheTransaction()
    {
        TQMKManager M;
        const int Before = Rows(M, u"SourceFile"_s);
        const QString Insert = u"Insert Into SourceFile(ID, VersionID) Values (?, 'x')"_s;
        QVERIFY_THROWS_EXCEPTION(EQMKError, M.InTransaction([&] {
            for (int I = 0; I < 1200; ++I)
                M.DataModule().AppendRow(Insert, {I == 700 ? QVariant() : QVariant(CreateGUIDString())});
        }));
        QCOMPARE(Rows(M, u"SourceFile"_s), Before);
        M.InTransaction([&] { M.DataModule().AppendRow(Insert, {CreateGUIDString()}); });
        QCOMPARE(Rows(M, u"SourceFile"_s), Before + 1);
    }

    // A second connection, as another thread opens one, reaches the same store.
    void openAgainReachesTheSameStore()
    {
        TQMKManager M;
        M.NewProject(u"P"_s, Tree(u"p"_s), QString());
        TMainDataModule Again;
        QVERIFY2(Again.OpenAgain(M.DataModule()), qPrintable(Again.LastError()));
        QCOMPARE(Again.StoreName(), M.DataModule().StoreName());
        auto Query = Again.OpenQuery(u"Select Name From Project Where ID = ?"_s, {M.Project().ID()});
        QVERIFY(Query->Next());
        QCOMPARE(Query->AsString("Name"), u"P"_s);
    }

    // A second project made while one is open starts with nothing of the first.
    void newProjectStartsEmpty()
    {
        WriteTestFile(Tree(QStringLiteral("p/a.py")), "x = 1\n");
        TQMKManager M;
        M.Counters().AddStandardCounters();
        M.NewProject(QStringLiteral("First"), Tree(QStringLiteral("p")), QString());
        CountVersion(M, QStringLiteral("1"));
        QCOMPARE(M.ProjectVersionList().Count(), 1);
        QCOMPARE(M.LastVersion()->FileNumber(), 1);
        QCOMPARE(M.SourceFileList().Count(), 1);
        M.NewProject(QStringLiteral("Second"), Tree(QStringLiteral("q")), QString());
        QCOMPARE(M.ProjectVersionList().Count(), 0);
        QCOMPARE(M.SourceFileList().Count(), 0);
        QVERIFY(M.LastVersion() == nullptr);
        QCOMPARE(M.Project().LastVersion(), QString());
        QCOMPARE(M.GetNextDefaultVersionName(), QStringLiteral("1"));
    }

    // A second manager on the same file stands for another program. The first reads the project
    // and its versions again only when the other has changed something, keeps its project unless
    // that is gone, and then takes the one a start would open.
    void reloadIfChangedElsewhere_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QStringList>("versions");
        QTest::addColumn<int>("files");
        QTest::newRow("nothing") << u"none"_s << false << u"Demo"_s << QStringList{u"1"_s} << 1;
        QTest::newRow("own rename") << u"own rename"_s << false << u"Demo"_s << QStringList{u"one"_s} << 1;
        QTest::newRow("version stored") << u"count"_s << true << u"Demo"_s << QStringList{u"2"_s, u"1"_s} << 2;
        QTest::newRow("version renamed") << u"rename"_s << true << u"Demo"_s << QStringList{u"one"_s} << 1;
        QTest::newRow("project renamed") << u"edit project"_s << true << u"Renamed"_s << QStringList{u"1"_s} << 1;
        QTest::newRow("another opened") << u"open other"_s << true << u"Demo"_s << QStringList{u"1"_s} << 1;
        QTest::newRow("deleted, another left") << u"delete"_s << true << u"Other"_s << QStringList{} << 0;
        QTest::newRow("deleted, none left") << u"delete all"_s << true << QString() << QStringList{} << 0;
    }
    void reloadIfChangedElsewhere()
    {
        QFETCH(QString, change);
        QFETCH(bool, changed);
        QFETCH(QString, project);
        QFETCH(QStringList, versions);
        QFETCH(int, files);
        WriteTestFile(Tree(u"p/a.py"_s), "x = 1\n");
        TQMKManager M;
        M.Counters().AddStandardCounters();
        M.NewProject(u"Other"_s, Tree(u"q"_s), QString());
        const QString OtherID = M.Project().ID();
        M.NewProject(u"Demo"_s, Tree(u"p"_s), QString());
        const QString DemoID = M.Project().ID();
        CountVersion(M, u"1"_s);
        QCOMPARE(M.SourceFileList().Count(), 1);

        TQMKManager Elsewhere;
        Elsewhere.Counters().AddStandardCounters();
        QCOMPARE(Elsewhere.Project().ID(), DemoID);
        TProjectVersion First;
        First.Clone(*M.LastVersion());
        First.SetName(u"one"_s);
        if (change == u"own rename") {
            M.UpdateProjectVersionName(First);
        } else if (change == u"count") {
            WriteTestFile(Tree(u"p/b.py"_s), "y = 2\n");
            CountVersion(Elsewhere, QString());
        } else if (change == u"rename") {
            Elsewhere.UpdateProjectVersionName(First);
        } else if (change == u"edit project") {
            TProject Renamed;
            Renamed.Clone(Elsewhere.Project());
            Renamed.SetName(u"Renamed"_s);
            Elsewhere.InsertOrUpdateProject(Renamed);
        } else if (change == u"open other") {
            Elsewhere.OpenProjectByID(OtherID);
        } else if (change == u"delete") {
            Elsewhere.OpenProjectByID(OtherID);
            Elsewhere.DeleteProjectByID(DemoID);
        } else if (change == u"delete all") {
            Elsewhere.DeleteProjectByID(DemoID);
            Elsewhere.DeleteProjectByID(OtherID);
        }

        QCOMPARE(M.ReloadIfChangedElsewhere(), changed);
        QCOMPARE(M.Project().Name(), project);
        QStringList Names;
        for (const auto &V : M.ProjectVersionList())
            Names << V->Name();
        QCOMPARE(Names, versions);
        QCOMPARE(M.Project().LastVersion(), versions.value(0));
        QCOMPARE(M.SourceFileList().Count(), files);
        if (M.LastVersion())
            QCOMPARE(M.SourceFileList().Items(0)->VersionID(), M.LastVersion()->ID());
        // Seen once: the next look finds nothing new.
        QVERIFY(!M.ReloadIfChangedElsewhere());
    }

    // Editing an older version's name or comment leaves the project's last version alone.
    void editingOlderVersionKeepsProjectsLastVersion()
    {
        WriteTestFile(Tree(QStringLiteral("p/a.py")), "x = 1\n");
        TQMKManager M;
        M.Counters().AddStandardCounters();
        M.NewProject(QStringLiteral("P"), Tree(QStringLiteral("p")), QString());
        CountVersion(M, QStringLiteral("old"));
        CountVersion(M, QStringLiteral("new"));
        TProjectVersion Older;
        Older.Clone(*M.ProjectVersionList().Items(1));
        Older.SetComment(QStringLiteral("a note"));
        Older.SetName(QStringLiteral("older"));
        M.UpdateProjectVersion(Older);
        QCOMPARE(M.Project().LastVersion(), QStringLiteral("new"));
        TProjectList Projects;
        M.RefreshProjectList(Projects);
        QCOMPARE(Projects.Items(0)->LastVersion(), QStringLiteral("new"));
        QCOMPARE(M.ProjectVersionList().Items(1)->Comment(), QStringLiteral("a note"));
        QCOMPARE(M.ProjectVersionList().Items(1)->Name(), QStringLiteral("older"));
    }

    void projects()
    {
        TQMKManager M;
        M.NewProject(QStringLiteral("Zeta"), Tree(QStringLiteral("z")), QStringLiteral("n"));
        const QString ZetaID = M.Project().ID();
        TProject Alpha;
        Alpha.SetName(QStringLiteral("Alpha \"it's\" 100% _x_ \xC3\xA9t\xC3\xA9"));
        Alpha.SetPath(Tree(QStringLiteral("a")));
        M.InsertOrUpdateProject(Alpha);
        QCOMPARE(Alpha.ID().size(), 38);
        QCOMPARE(M.Project().ID(), ZetaID); // adding does not open

        TProjectList List;
        M.RefreshProjectList(List);
        QCOMPARE(List.Count(), 2);
        QCOMPARE(List.Items(0)->Name(), Alpha.Name()); // by name, text unchanged
        QCOMPARE(List.Items(1)->IsOpened(), 1);

        M.Project().Clone(*List.Items(0));
        M.OpenProjectByID(Alpha.ID());
        M.ChangeProjectPath(Tree(QStringLiteral("moved")));
        M.DeleteProjectByID(ZetaID);
        M.RefreshProjectList(List);
        QCOMPARE(List.Count(), 1);
        QCOMPARE(List.Items(0)->Path(), Tree(QStringLiteral("moved")));

        // Storing a record whose row was deleted brings it back with the new values.
        TProject Revived;
        Revived.SetID(ZetaID);
        Revived.SetName(QStringLiteral("Zeta again"));
        M.InsertOrUpdateProject(Revived);
        M.RefreshProjectList(List);
        QCOMPARE(List.Count(), 2);
        QCOMPARE(Rows(M, QStringLiteral("Project")), 2);

        // A new manager opens the opened project.
        TQMKManager Again;
        QCOMPARE(Again.Project().ID(), Alpha.ID());
    }

    // Names as both front ends store them: trimmed of blanks and control characters only,
    // required, at most 255 characters once trimmed.
    void nameRules_data()
    {
        QTest::addColumn<bool>("version");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::addColumn<QString>("error");
        const QString Long(255, u'x');
        QTest::newRow("as typed") << false << u"Demo"_s << u"Demo"_s << QString();
        QTest::newRow("blanks and controls trimmed")
            << false << u" \t\u0001Demo Site\r\n"_s << u"Demo Site"_s << QString();
        QTest::newRow("no-break space kept") << false << u"\u00A0Demo\u00A0"_s << u"\u00A0Demo\u00A0"_s << QString();
        QTest::newRow("255 once trimmed") << false << u"  "_s + Long + u" "_s << Long << QString();
        QTest::newRow("empty") << false << QString() << QString() << u"The project name is required"_s;
        QTest::newRow("only blanks") << false << u" \t\n"_s << QString() << u"The project name is required"_s;
        QTest::newRow("256") << false << Long + u'x' << QString()
                             << u"The project name is longer than 255 characters"_s;
        QTest::newRow("version trimmed") << true << u" v1\t"_s << u"v1"_s << QString();
        QTest::newRow("version only blanks") << true << u"  "_s << QString() << u"The version is required"_s;
        QTest::newRow("version 256") << true << Long + u'x' << QString()
                                     << u"The version name is longer than 255 characters"_s;
    }

    void nameRules()
    {
        QFETCH(bool, version);
        QFETCH(QString, name);
        QFETCH(QString, stored);
        QFETCH(QString, error);
        QString Error;
        try {
            QCOMPARE(version ? CheckedVersionName(name) : CheckedProjectName(name), stored);
        } catch (const EQMKError &E) {
            Error = E.Message();
        }
        QCOMPARE(Error, error);
        QCOMPARE(TrimmedName(name).isEmpty(), stored.isEmpty() && error.endsWith(u"required"));
    }

    // A new project is stored and opened in one transaction: one that fails leaves no project,
    // the opened mark where it was and the current project as it was.
    void createProjectIsAtomic()
    {
        TQMKManager M;
        M.NewProject(u"First"_s, Tree(u"p"_s), QString());
        const QString FirstID = M.Project().ID();
        const auto OpenedIs = [&](const QString &AID) {
            return Rows(M, u"Project Where IsOpened = 1"_s) == 1
                && Rows(M, u"Project Where IsOpened = 1 And ID = '%1'"_s.arg(AID)) == 1;
        };

        TProject Clash; // its row cannot be inserted: the ID is taken
        Clash.SetID(FirstID);
        Clash.SetName(u"Second"_s);
        Clash.SetPath(Tree(u"q"_s));
        QVERIFY_THROWS_EXCEPTION(EQMKError, M.CreateProject(Clash));
        TProject Unnamed;
        Unnamed.SetName(u" \t"_s);
        Unnamed.SetPath(Tree(u"q"_s));
        QVERIFY_THROWS_EXCEPTION(EQMKError, M.CreateProject(Unnamed));
        QCOMPARE(Rows(M, u"Project"_s), 1);
        QVERIFY(OpenedIs(FirstID));
        QCOMPARE(M.Project().ID(), FirstID);
        QCOMPARE(M.Project().Name(), u"First"_s);

        TProject Second;
        Second.SetName(u" Second "_s);
        Second.SetPath(Tree(u"q"_s));
        M.CreateProject(Second);
        QCOMPARE(M.Project().ID(), Second.ID());
        QCOMPARE(M.Project().Name(), u"Second"_s);
        QCOMPARE(M.Project().IsOpened(), 1);
        QVERIFY(OpenedIs(Second.ID()));
        QCOMPARE(TQMKManager().Project().Name(), u"Second"_s);
    }

    // An edit is stored; the current project follows it, and only when it is the one edited.
    void saveProjectFollowsTheCurrentOne()
    {
        TQMKManager M;
        auto [Other, Open] = OtherAndOpen(M);

        Other.SetName(u" Renamed "_s);
        M.SaveProject(Other);
        QCOMPARE(Other.Name(), u"Renamed"_s);
        QCOMPARE(M.Project().Name(), u"Open"_s);

        Open.SetNotes(u"notes"_s);
        Open.SetExcludes({u"vendor/"_s});
        M.SaveProject(Open);
        QCOMPARE(M.Project().Notes(), u"notes"_s);
        QCOMPARE(M.Project().Excludes(), QStringList{u"vendor/"_s});

        Open.SetName(u"\n"_s);
        QVERIFY_THROWS_EXCEPTION(EQMKError, M.SaveProject(Open));
        TProjectList List;
        M.RefreshProjectList(List);
        QCOMPARE(List.Count(), 2);
        QCOMPARE(List.Items(0)->Name(), u"Open"_s);
        QCOMPARE(List.Items(0)->Notes(), u"notes"_s);
        QCOMPARE(List.Items(1)->Name(), u"Renamed"_s);
    }

    // The current project cannot be deleted, nor the one another program opened meanwhile; the
    // refusal is raised even by a manager that carries on after database errors.
    void deleteRefusesAnOpenProject()
    {
        TQMKManager M;
        const auto [Other, Open] = OtherAndOpen(M);
        const auto Refusal = [&](const TProject &AProject) {
            try {
                M.DeleteProject(AProject);
            } catch (const EProjectIsOpen &E) {
                return E.Message();
            }
            return QString();
        };

        QCOMPARE(Refusal(Open), u"The project \"Open\" is open and cannot be deleted; open another one first"_s);
        TQMKManager Elsewhere;
        Elsewhere.OpenProject(Other);
        QCOMPARE(Refusal(Other), u"The project \"Other\" is open and cannot be deleted; open another one first"_s);
        QCOMPARE(Rows(M, u"Project Where IsDelete = 0"_s), 2);

        Elsewhere.OpenProject(Open);
        QCOMPARE(Refusal(Other), QString());
        QCOMPARE(Rows(M, u"Project Where IsDelete = 0"_s), 1);
    }

    // A taken version name is found as the name rules take it and without regard to ASCII case;
    // the version's own name is not taken.
    void versionNameIsFree()
    {
        WriteTestFile(Tree(u"p/a.py"_s), "x = 1\n");
        TQMKManager M;
        M.Counters().AddStandardCounters();
        M.NewProject(u"P"_s, Tree(u"p"_s), QString());
        CountVersion(M, u"Beta"_s);
        QVERIFY_THROWS_EXCEPTION(EVersionExists, M.CheckVersionNameIsFree(u"\t beta \n"_s, QString()));
        M.CheckVersionNameIsFree(u"Beta"_s, M.LastVersion()->ID());
        M.CheckVersionNameIsFree(u"Beta 2"_s, QString());
        QVERIFY(M.ExistProjectVersion(u" BETA"_s, QString()));
    }

    void nextDefaultVersionName_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("next");
        QTest::newRow("none") << ""
                              << "1";
        QTest::newRow("number") << "2024"
                                << "2025";
        QTest::newRow("carry") << "v9"
                               << "v10";
        QTest::newRow("dotted") << "v1.9"
                                << "v1.10";
        QTest::newRow("leading zeros") << "Build 007"
                                       << "Build 8";
        QTest::newRow("no digits") << "Release"
                                   << "Release1";
        QTest::newRow("beyond 32 bits") << "x99999999999"
                                        << "x100000000000";
        QTest::newRow("beyond 64 bits") << "99999999999999999999"
                                        << "100000000000000000000";
        QTest::newRow("largest int") << "2147483647"
                                     << "2147483648";
    }

    void nextDefaultVersionName()
    {
        QFETCH(QString, last);
        QFETCH(QString, next);
        TQMKManager M;
        M.Project().SetLastVersion(last);
        QCOMPARE(M.GetNextDefaultVersionName(), next);
    }

    // A version's totals are 64 bits: summed over files, stored, read back and compared past 2^31.
    void totalsBeyond32Bits()
    {
        const QString P = Tree(u"big"_s);
        QVERIFY(QDir().mkpath(P));
        TQMKManager M;
        M.NewProject(u"Big"_s, P, QString());
        TSourceFile F; // a file no larger than an int holds
        F.SetNominalLines(2000000000);
        F.SetSourceLines(1500000000);
        F.SetCommentLines(300000000);
        F.SetToDoLines(7);
        F.SetBlankLines(200000000);
        F.SetMixedLines(1);
        const auto Store = [&](int AFiles, const QString &AName) {
            std::unique_ptr<TProjectVersion> V = M.NewVersion();
            for (int I = 0; I < AFiles; ++I)
                V->AddLines(F);
            V->SetFileNumber(AFiles);
            V->SetName(AName);
            M.InTransaction([&] { M.InsertLastVersion(std::move(V)); });
        };
        Store(1, u"one"_s);
        Store(3, u"three"_s);
        Store(2, u"two"_s);
        const auto Totals = [](const auto &ARow) {
            return QList<qint64>{ARow.NominalLines(), ARow.SourceLines(), ARow.CommentLines(),
                                 ARow.ToDoLines(),    ARow.BlankLines(),  ARow.MixedLines()};
        };
        TQMKManager Fresh; // as stored
        QCOMPARE(Fresh.ProjectVersionList().Count(), 3);
        QCOMPARE(Totals(*Fresh.ProjectVersionList().Items(1)),
                 (QList<qint64>{6000000000, 4500000000, 900000000, 21, 600000000, 3}));
        QCOMPARE(Totals(*Fresh.LastVersion()), (QList<qint64>{4000000000, 3000000000, 600000000, 14, 400000000, 2}));
        TVersionIncrementalList Increments;
        Fresh.RefreshVersionIncrementalList(Increments, 0, 0, QString(), QString());
        QCOMPARE(Increments.Count(), 3);
        QCOMPARE(Totals(*Increments.Items(1)), (QList<qint64>{4000000000, 3000000000, 600000000, 14, 400000000, 2}));
        QCOMPARE(Totals(*Increments.Items(2)),
                 (QList<qint64>{-2000000000, -1500000000, -300000000, -7, -200000000, -1}));
        QCOMPARE(VersionIncrementalReportValue(*Increments.Items(1), 1).toLongLong(), 4000000000);
    }

    void versionsLifecycle()
    {
        const QString P = Tree(QStringLiteral("proj"));
        WriteTestFile(P + QStringLiteral("/a.py"), "x = 1\n");
        TQMKManager M;
        M.Counters().AddStandardCounters();
        M.NewProject(QStringLiteral("P"), P, QString());
        CountVersion(M, QStringLiteral("v1"));
        WriteTestFile(P + QStringLiteral("/b.py"), "# c\n# d\n");
        CountVersion(M, QStringLiteral("v2"));
        WriteTestFile(P + QStringLiteral("/c.js"), "x;\n");
        CountVersion(M, QStringLiteral("v3"));
        QCOMPARE(M.ProjectVersionList().Count(), 3);
        QCOMPARE(M.GetNextDefaultVersionName(), QStringLiteral("v4"));

        QVERIFY(M.ExistProjectVersion(QStringLiteral("V2"), QString())); // letter case ignored
        QVERIFY(!M.ExistProjectVersion(QStringLiteral("v2"), M.ProjectVersionList().Items(1)->ID())); // itself
        QVERIFY(!M.ExistProjectVersion(QStringLiteral("v_"), QString())); // no wildcards here

        // Renaming an older version leaves the project's last version as it was.
        TProjectVersion Old;
        Old.Clone(*M.ProjectVersionList().Items(2));
        Old.SetName(QStringLiteral("first"));
        M.UpdateProjectVersionName(Old);
        QCOMPARE(M.ProjectVersionList().Items(2)->Name(), QStringLiteral("first"));
        {
            TQMKManager Fresh;
            QCOMPARE(Fresh.Project().LastVersion(), QStringLiteral("v3"));
            QCOMPARE(Fresh.ProjectVersionList().Items(2)->Name(), QStringLiteral("first"));
        }
        // A name another version has, in any letter case, is refused and changes nothing; the
        // version's own name in other letters is its to take.
        for (const QString &Taken : {u"v3"_s, u"V2"_s, u" FIRST "_s}) {
            TProjectVersion Renamed;
            Renamed.Clone(*M.ProjectVersionList().Items(Taken == u"v3"_s ? 2 : 0));
            Renamed.SetName(Taken);
            QVERIFY_THROWS_EXCEPTION(EVersionExists, M.UpdateProjectVersionName(Renamed));
        }
        QCOMPARE(M.ProjectVersionList().Items(0)->Name(), u"v3"_s);
        QCOMPARE(M.ProjectVersionList().Items(2)->Name(), u"first"_s);
        {
            TQMKManager Fresh;
            QCOMPARE(Fresh.Project().LastVersion(), u"v3"_s);
            QCOMPARE(Fresh.ProjectVersionList().Items(0)->Name(), u"v3"_s);
            QCOMPARE(Fresh.ProjectVersionList().Items(2)->Name(), u"first"_s);
        }
        TProjectVersion OwnName;
        OwnName.Clone(*M.ProjectVersionList().Items(0));
        OwnName.SetName(u"V3"_s);
        M.UpdateProjectVersionName(OwnName);
        QCOMPARE(M.Project().LastVersion(), u"V3"_s);
        OwnName.SetName(u"v3"_s);
        M.UpdateProjectVersionName(OwnName);

        // Deleting the newest makes the second newest the newest, in memory and stored.
        TProjectVersion Newest;
        Newest.Clone(*M.LastVersion());
        M.DeleteProjectVersionByID(Newest);
        QCOMPARE(M.LastVersion()->Name(), QStringLiteral("v2"));
        QCOMPARE(M.SourceFileList().Count(), 2);
        QCOMPARE(M.Project().LastVersion(), QStringLiteral("v2"));
        QCOMPARE(M.Project().LastFileNumber(), 2);
        QVERIFY(!M.ExistProjectVersion(QStringLiteral("v3"), QString())); // a deleted name is free again
        QCOMPARE(Rows(M, QStringLiteral("ProjectVersion")), 3); // rows are only marked
        TSourceFileList Gone;
        M.RefreshSourceFileList(Gone, Newest.ID());
        QCOMPARE(Gone.Count(), 0);
        M.RefreshSourceFileList(Gone, QStringLiteral("{unknown}"));
        QCOMPARE(Gone.Count(), 0);
        {
            TQMKManager Fresh;
            QCOMPARE(Fresh.Project().LastVersion(), QStringLiteral("v2"));
            QCOMPARE(Fresh.Project().LastFileNumber(), 2);
            QCOMPARE(DateTimeToSQL(Fresh.Project().LastCountTime()).toString(),
                     CountTimeToSQL(Fresh.LastVersion()->CountTime()).left(19));
        }

        TProjectVersion Second;
        Second.Clone(*M.LastVersion());
        M.DeleteProjectVersionByID(Second);
        TProjectVersion Only;
        Only.Clone(*M.LastVersion());
        QVERIFY_THROWS_EXCEPTION(EQMKError, M.DeleteProjectVersionByID(Only));
        QCOMPARE(M.ProjectVersionList().Count(), 1);
    }

    void storedFilesAndMovedProject()
    {
        const QString P = Tree(QStringLiteral("old"));
        WriteTestFile(P + QStringLiteral("/src/a.py"), "x = 1\n# c\n");
        TQMKManager M;
        M.Counters().AddStandardCounters();
        M.NewProject(QStringLiteral("P"), P, QString());
        CountVersion(M, QStringLiteral("v1"));
        const QString OldID = M.LastVersion()->ID();
        QVERIFY(QDir().rename(P, Tree(QStringLiteral("new"))));
        M.ChangeProjectPath(Tree(QStringLiteral("new")));
        CountVersion(M, QStringLiteral("v2"));

        TQMKManager Fresh;
        TSourceFileList Files;
        Fresh.RefreshSourceFileList(Files, OldID);
        QCOMPARE(Files.BasePath(), P);
        QCOMPARE(Files.Count(), 1);
        const TSourceFile &F = *Files.Items(0);
        QCOMPARE(F.DisplayName(), QStringLiteral("/src/a.py"));
        QCOMPARE(F.FileName(), P + QStringLiteral("/src/a.py"));
        QCOMPARE(F.LangName(), QStringLiteral("Python"));
        QCOMPARE(F.SourceLinesRatio(), 50.0);
        QCOMPARE(F.FileMD5().size(), 32);
        QVERIFY(F.FileLastWriteTime() > 0);
        QCOMPARE(F.DisplayOrder(), 1);
        // The newest version's files: the same rows, relative to the new root.
        QCOMPARE(Fresh.SourceFileList().Items(0)->DisplayName(), QStringLiteral("/src/a.py"));
        QCOMPARE(Fresh.SourceFileList().Items(0)->FileMD5(), F.FileMD5());
    }

    // The newest version's files that fail to load half-way are not taken for all of them: the
    // next use reads them again (and fails again) rather than handing out the rows read so far.
    void currentFilesFailingHalfWay()
    {
        if (TestStoreIsServer())
            QSKIP("the database file's own behaviour");
        const QString P = Tree(QStringLiteral("proj"));
        WriteTestFile(P + QStringLiteral("/a.py"), "x = 1\n");
        {
            TQMKManager M;
            M.Counters().AddStandardCounters();
            M.NewProject(QStringLiteral("P"), P, QString());
            CountVersion(M, QStringLiteral("v1"));
            // Enough rows to fill many pages after the ones of the projects and versions.
            M.DataModule().BeginTransaction();
            for (int I = 0; I < 3000; ++I)
                M.DataModule().ExecQuery(
                    QStringLiteral("Insert Into SourceFile(ID, VersionID, FileName, DisplayOrder) Values(?, ?, ?, ?)"),
                    {CreateGUIDString(), M.LastVersion()->ID(), P + QStringLiteral("/f%1.py").arg(I), I + 2});
            M.DataModule().Commit();
        }
        QFile Database(FData + GetDBName());
        QVERIFY(Database.open(QIODevice::ReadWrite));
        const qint64 Page = 4096, Pages = Database.size() / Page;
        QVERIFY(Pages > 20);
        QVERIFY(Database.seek(Pages / 2 * Page));
        Database.write(QByteArray((Pages / 4) * Page, 'x'));
        Database.close();

        TQMKManager M;
        QCOMPARE(M.ProjectVersionList().Count(), 1);
        QVERIFY_THROWS_EXCEPTION(EQMKError, M.SourceFileList());
        QVERIFY_THROWS_EXCEPTION(EQMKError, M.SourceFileList());
    }

    void comparison()
    {
        const QString P = Tree(QStringLiteral("cmp"));
        WriteTestFile(P + QStringLiteral("/same.py"), "x = 1\n");
        WriteTestFile(P + QStringLiteral("/edited.py"), "x = 1\n");
        WriteTestFile(P + QStringLiteral("/removed.py"), "# a\n# b\n");
        WriteTestFile(P + QStringLiteral("/Case.py"), "x\n");
        TQMKManager M;
        M.Counters().AddStandardCounters();
        M.NewProject(QStringLiteral("P"), P, QString());
        CountVersion(M, QStringLiteral("old"));
        WriteTestFile(P + QStringLiteral("/edited.py"), "y = 22\n"); // same counts, other content
        QVERIFY(QFile::remove(P + QStringLiteral("/removed.py")));
        QVERIFY(QFile::rename(P + QStringLiteral("/Case.py"), P + QStringLiteral("/case.py")));
        WriteTestFile(P + QStringLiteral("/added.py"), "x = 1\n\n\n");
        CountVersion(M, QStringLiteral("new"));
        const QString A = M.ProjectVersionList().Items(0)->ID(), B = M.ProjectVersionList().Items(1)->ID();

        TSourceCompareList Rows;
        M.RefreshSourceCompareList(Rows, A, B);
        QStringList Names;
        for (const auto &R : Rows)
            Names << R->FileName() + (R->IsModified() ? u'*' : u' ');
        QCOMPARE(Names,
                 (QStringList{u"/added.py*"_s, u"/case.py*"_s, u"/edited.py*"_s, u"/same.py "_s, u"/Case.py*"_s,
                              u"/removed.py*"_s}));
        const TSourceCompare *Added = Rows.Items(0), *Edited = Rows.Items(2), *Removed = Rows.Items(5);
        QCOMPARE(Added->NominalLines(), 3);
        QCOMPARE(Added->NominalCompare(), 3);
        QCOMPARE(Added->BlankCompare(), 2);
        QCOMPARE(Edited->NominalCompare(), 0);
        QCOMPARE(Removed->NominalLines(), 0);
        QCOMPARE(Removed->CommentCompare(), -2);
        QVERIFY(Removed->FileMD5().isEmpty());
        QCOMPARE(Rows.Items(5)->ID(), 6);
        QCOMPARE(Rows.FindItemByFileName(QStringLiteral("/case.py")), Rows.Items(1));

        M.RefreshSourceCompareList(Rows, A, A);
        QVERIFY(std::all_of(Rows.begin(), Rows.end(),
                            [](const auto &R) { return !R->IsModified() && R->NominalCompare() == 0; }));
        M.RefreshSourceCompareList(Rows, A, QString());
        QCOMPARE(Rows.Count(), 0);
    }

    void versionFilters()
    {
        const QString P = Tree(QStringLiteral("flt"));
        WriteTestFile(P + QStringLiteral("/a.py"), QByteArray("x\n").repeated(100));
        TQMKManager M;
        M.Counters().AddStandardCounters();
        M.NewProject(QStringLiteral("P"), P, QString());
        CountVersion(M, QStringLiteral("Beta 1"), QStringLiteral("100% done"));
        WriteTestFile(P + QStringLiteral("/a.py"), QByteArray("x\n").repeated(150));
        CountVersion(M, QStringLiteral("alpha"), QStringLiteral("it's \xC3\xA9t\xC3\xA9"));
        WriteTestFile(P + QStringLiteral("/a.py"), QByteArray("x\n").repeated(120));
        CountVersion(M, QStringLiteral("beta 2"), QStringLiteral("50 percent"));
        const QString V1 = M.ProjectVersionList().Items(2)->ID(), V2 = M.ProjectVersionList().Items(1)->ID(),
                      V3 = M.ProjectVersionList().Items(0)->ID();
        SetCountTime(M, V1, QStringLiteral("2024-03-09 00:00:00.000")); // exactly midnight
        SetCountTime(M, V2, QStringLiteral("2024-03-09 12:00:00.000"));
        SetCountTime(M, V3, QStringLiteral("2024-03-10 23:59:59.500"));

        const auto Names = [&](TDateTime AFrom, TDateTime ATo, const QString &AName, const QString &AComment) {
            TProjectVersionList L;
            M.RefreshProjectVersionList(L, AFrom, ATo, AName, AComment);
            QStringList Result;
            for (const auto &V : L)
                Result << V->Name();
            return Result;
        };
        const TDateTime Day9 = EncodeDateTime(2024, 3, 9, 0, 0, 0), Day10 = Day9 + 1;
        QCOMPARE(Names(0, 0, QString(), QString()), (QStringList{u"beta 2"_s, u"alpha"_s, u"Beta 1"_s}));
        QCOMPARE(Names(Day9, 0, QString(), QString()), (QStringList{u"beta 2"_s, u"alpha"_s})); // midnight left out
        QCOMPARE(Names(0, Day10, QString(), QString()), (QStringList{u"alpha"_s, u"Beta 1"_s})); // 23:59:59 left out
        QCOMPARE(Names(0, 0, QStringLiteral("BETA"), QString()), (QStringList{u"beta 2"_s, u"Beta 1"_s}));
        QCOMPARE(Names(0, 0, QStringLiteral("b_ta"), QString()), (QStringList{u"beta 2"_s, u"Beta 1"_s}));
        QCOMPARE(Names(0, 0, QString(), QStringLiteral("100%")), QStringList{u"Beta 1"_s});
        QCOMPARE(Names(0, 0, QString(), QStringLiteral("\xC3\xA9t\xC3\xA9")), QStringList{u"alpha"_s});
        QCOMPARE(Names(0, 0, QString(), QStringLiteral("'")), QStringList{u"alpha"_s});
        QCOMPARE(Names(Day10, Day9, QString(), QString()), QStringList{});

        const auto Increments = [&](TDateTime AFrom, TDateTime ATo, const QString &AName) {
            TVersionIncrementalList L;
            M.RefreshVersionIncrementalList(L, AFrom, ATo, AName, QString());
            QStringList Result;
            for (const auto &R : L)
                Result << QStringLiteral("%1:%2").arg(R->Name()).arg(R->NominalLines());
            return Result;
        };
        QCOMPARE(Increments(0, 0, QString()), (QStringList{u"Beta 1:0"_s, u"alpha:50"_s, u"beta 2:-30"_s}));
        QCOMPARE(Increments(0, 0, QStringLiteral("eta")), (QStringList{u"Beta 1:0"_s, u"beta 2:20"_s}));
        QCOMPARE(Increments(0, 0, QStringLiteral("beta")), QStringList{u"beta 2:0"_s}); // letter case counts here
        QCOMPARE(Increments(Day9, Day9, QString()), (QStringList{u"Beta 1:0"_s, u"alpha:50"_s})); // midnight kept
        QCOMPARE(Increments(Day10, Day10, QString()), QStringList{u"beta 2:0"_s});
    }

    void periods_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("all") << int(pdAll) << QDate(2024, 3, 13) << QDate() << QDate();
        QTest::newRow("today") << int(pdToday) << QDate(2024, 3, 13) << QDate(2024, 3, 13) << QDate(2024, 3, 13);
        QTest::newRow("this week, Wednesday")
            << int(pdThisWeek) << QDate(2024, 3, 13) << QDate(2024, 3, 11) << QDate(2024, 3, 17);
        QTest::newRow("this week, Sunday")
            << int(pdThisWeek) << QDate(2024, 3, 17) << QDate(2024, 3, 11) << QDate(2024, 3, 17);
        QTest::newRow("last week, Monday")
            << int(pdLastWeek) << QDate(2024, 3, 11) << QDate(2024, 3, 4) << QDate(2024, 3, 10);
        QTest::newRow("this month") << int(pdThisMonth) << QDate(2024, 2, 10) << QDate(2024, 2, 1)
                                    << QDate(2024, 2, 29);
        QTest::newRow("last month in January")
            << int(pdLastMonth) << QDate(2024, 1, 15) << QDate(2023, 12, 1) << QDate(2023, 12, 31);
        QTest::newRow("last month on 31 March")
            << int(pdLastMonth) << QDate(2023, 3, 31) << QDate(2023, 2, 1) << QDate(2023, 2, 28);
        QTest::newRow("this year") << int(pdThisYear) << QDate(2024, 7, 4) << QDate(2024, 1, 1) << QDate(2024, 12, 31);
    }

    void periods()
    {
        QFETCH(int, period);
        QFETCH(QDate, today);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QDate From(1, 1, 1), To(1, 1, 1);
        QVERIFY(PeriodDates(period, today, From, To));
        QCOMPARE(From, from);
        QCOMPARE(To, to);
    }

    void customizedPeriodChangesNothing()
    {
        QDate From(2020, 1, 1), To(2020, 1, 2);
        QVERIFY(!PeriodDates(pdCustomized, QDate(2024, 3, 13), From, To));
        QCOMPARE(From, QDate(2020, 1, 1));
        QCOMPARE(PeriodTexts().size(), 8);
        QCOMPARE(PeriodTexts().front(), QStringLiteral("[All]"));
    }
};

QTEST_GUILESS_MAIN(TestStore)
#include "tst_Store.moc"
