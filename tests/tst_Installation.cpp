// The installer, backup and restore, and the compaction tool.
#include "BackupUtils.h"
#include "IniFile.h"
#include "QMKManagerClasses.h"
#include "SettingsUtils.h"
#include "TestFolderUtils.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray Hash(const QString &AFileName)
{
    QFile F(AFileName);
    return F.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(F.readAll(), QCryptographicHash::Md5) : QByteArray();
}

QString InstallKey(const QString &AProgramFolder, const char *AKey)
{
    return IniReadString(AProgramFolder + QStringLiteral("/Install.ini"), QStringLiteral("Install"),
                         QString::fromLatin1(AKey), QStringLiteral("<none>"));
}

QStringList ProjectNames()
{
    TQMKManager M;
    TProjectList List;
    M.RefreshProjectList(List);
    QStringList Names;
    for (const auto &P : List)
        Names << P->Name();
    return Names;
}

} // namespace

class TestInstallation : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> FTemp;

    QString Path(const QString &AName) const { return FTemp->filePath(AName); }

    // A program folder holding a copy of the program and, when asked, the templates.
    QString ProgramFolder(const QString &AProgram, bool ATemplates = true)
    {
        const QString Folder = Path(QStringLiteral("program"));
        QDir().mkpath(Folder);
        QFile::copy(AProgram, Folder + u'/' + QFileInfo(AProgram).fileName());
        if (ATemplates)
            for (const char *Name : {"QMK.dat", "QMK.dll"})
                QFile::copy(QStringLiteral(QMK_TEMPLATES "/") + QString::fromLatin1(Name),
                            Folder + u'/' + QString::fromLatin1(Name));
        return Folder;
    }

    int Run(const QString &AProgram, QByteArray *AErr = nullptr)
    {
        QProcess P;
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert(QStringLiteral("XDG_DATA_HOME"), Path(QStringLiteral("xdg")));
        P.setProcessEnvironment(Env);
        P.start(AProgram, {QStringLiteral("--ignored"), QStringLiteral("arguments")});
        if (!P.waitForFinished(60000))
            qFatal("%s did not finish", qPrintable(AProgram));
        if (AErr)
            *AErr = P.readAllStandardError();
        return P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
    }

    QString DataFolder() const { return Path(QStringLiteral("xdg/Morvane/QMKPy/")); }

    // The command line on AData, started in the temporary folder.
    int Quillmark(const QString &AData, const QStringList &AArgs, QByteArray *AOut, QByteArray *AErr)
    {
        QProcess P;
        P.setWorkingDirectory(FTemp->path());
        P.start(QStringLiteral(QMK_QUILLMARK), QStringList{QStringLiteral("--data-folder"), AData} + AArgs);
        P.waitForFinished(60000);
        *AOut = P.readAllStandardOutput();
        *AErr = P.readAllStandardError();
        return P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
    }

    static void SetMode(const QString &APath, mode_t AMode)
    {
        QCOMPARE(::chmod(QFile::encodeName(APath).constData(), AMode), 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The usual mask, which leaves new files readable by every user; the programs started
        // here inherit it.
        ::umask(022);
    }

    void init()
    {
        FTemp = std::make_unique<QTemporaryDir>();
        SetDataFolderOverride(DataFolder());
        TMainDataModule::SetBusyTimeout(200);
    }

    void installerFirstAndSecondRun()
    {
        const QString Program = ProgramFolder(QStringLiteral(QMK_VAULTPREP));
        QCOMPARE(Run(Program + QStringLiteral("/Vaultprep")), 0);
        QCOMPARE(InstallKey(Program, "DBFolder"), DataFolder());
        QCOMPARE(InstallKey(Program, "Error"), QStringLiteral("<none>"));
        for (const char *Name : {"QMK.ini", "QMK.mdb", "QMK.abf"})
            QVERIFY2(QFile::exists(DataFolder() + QString::fromLatin1(Name)), Name);
        QCOMPARE(GetDBPassword(), QStringLiteral("quarzelight"));
        QCOMPARE(ReadIniString(QStringLiteral("HTML"), QStringLiteral("Exts"), QString()),
                 QStringLiteral(".htm;.html;.shtml"));
        // The markers are there to be edited, the final blank of the script's one kept by its quotes.
        QCOMPARE(ReadIniString(QStringLiteral("JavaScript"), QStringLiteral("ToDo"), QString()),
                 QStringLiteral("\"// TODO: \""));
        QCOMPARE(ReadIniString(QStringLiteral("HTML"), QStringLiteral("ToDo"), QStringLiteral("none")),
                 QStringLiteral("none"));
        // Install.ini gives the folder to every user: the installer's group shares it, files made in
        // it take that group (setgid), and no other user reads them.
        QCOMPARE(FileMode(DataFolder()), u"2770"_s);
        QCOMPARE(QFileInfo(DataFolder()).groupId(), uint(::getegid()));
        for (const char *Name : {"QMK.ini", "QMK.mdb", "QMK.abf"})
            QCOMPARE(FileMode(DataFolder() + QString::fromLatin1(Name)), u"0660"_s);
        // The installed database and its spare copy have today's layout: nothing to migrate.
        for (const char *Name : {"QMK.mdb", "QMK.abf"}) {
            TMainDataModule Module;
            QVERIFY(Module.OpenFile(DataFolder() + QString::fromLatin1(Name), GetDBPassword()));
            QCOMPARE(Module.SchemaVersion(), TMainDataModule::CSchemaVersion);
        }
        TQMKManager().NewProject(QStringLiteral("Stored"), Path(QStringLiteral("src")), QString());

        // A later run changes nothing of the data, not even modes its owner chose, keeps the rest
        // of Install.ini and writes the folder again.
        SetMode(DataFolder(), 02750);
        SetMode(DataFolder() + QStringLiteral("QMK.ini"), 0640);
        const QByteArray Database = Hash(DataFolder() + QStringLiteral("QMK.mdb"));
        const QByteArray Settings = Hash(DataFolder() + QStringLiteral("QMK.ini"));
        QFile Ini(Program + QStringLiteral("/Install.ini"));
        QVERIFY(Ini.open(QIODevice::WriteOnly));
        Ini.write("[Setup]\nLanguage=en\n[Install]\nError=Create database file failure\n");
        Ini.close();
        QCOMPARE(Run(Program + QStringLiteral("/Vaultprep")), 0);
        QCOMPARE(Hash(DataFolder() + QStringLiteral("QMK.mdb")), Database);
        QCOMPARE(Hash(DataFolder() + QStringLiteral("QMK.ini")), Settings);
        QCOMPARE(FileMode(DataFolder()), u"2750"_s);
        QCOMPARE(FileMode(DataFolder() + QStringLiteral("QMK.ini")), u"0640"_s);
        QCOMPARE(InstallKey(Program, "DBFolder"), DataFolder());
        QCOMPARE(InstallKey(Program, "Error"), QStringLiteral("Create database file failure")); // kept
        QCOMPARE(IniReadString(Program + QStringLiteral("/Install.ini"), QStringLiteral("Setup"),
                               QStringLiteral("Language"), QString()),
                 QStringLiteral("en"));
        QCOMPARE(ProjectNames(), QStringList{u"Stored"_s});
    }

    // What the programs make in the shared folder stays usable by its group; a backup made
    // elsewhere is its owner's alone.
    void sharedFolderFiles()
    {
        QCOMPARE(Run(ProgramFolder(QStringLiteral(QMK_VAULTPREP)) + QStringLiteral("/Vaultprep")), 0);
        QCOMPARE(FileMode(DataFolder()), u"2770"_s);
        const auto Mode = [&](const QString &AName) { return FileMode(DataFolder() + AName); };
        // A missing database is made again from the spare copy.
        QVERIFY(QFile::remove(DataFolder() + u"QMK.mdb"_s));
        TQMKManager().NewProject(u"Shared"_s, Path(u"src"_s), QString());
        QCOMPARE(Mode(u"QMK.mdb"_s), u"0660"_s);
        QVERIFY(BackupDatabase(DataFolder() + u"team.bak"_s));
        QCOMPARE(Mode(u"team.bak"_s), u"0660"_s);
        QVERIFY(BackupDatabase(Path(u"mine.bak"_s)));
        QCOMPARE(FileMode(Path(u"mine.bak"_s)), u"0600"_s);
        QVERIFY(RestoreDatabase(Path(u"mine.bak"_s), nullptr, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))));
        QCOMPARE(Mode(u"QMK20260102030405.mdb"_s), u"0660"_s);
        TMainDataModule::CreateDatabase(DataFolder() + u"made.mdb"_s, GetDBPassword()); // as store copy does
        QCOMPARE(Mode(u"made.mdb"_s), u"0660"_s);
        // A database of an older layout: the copy kept before it is brought up to date.
        QVERIFY(QFile::copy(QStringLiteral(QMK_TEST_DATA "/QMK-schema1.mdb"), DataFolder() + u"old.mdb"_s));
        SetDBName(u"old.mdb"_s);
        QCOMPARE(TQMKManager().DataModule().SchemaVersion(), TMainDataModule::CSchemaVersion);
        QCOMPARE(Mode(u"old.mdb.v1.bak"_s), u"0660"_s);
        // A server's password written into a settings file that every user could read.
        SetMode(DataFolder() + u"QMK.ini"_s, 0644);
        QVERIFY(SetDBServer(u"postgresql://team:secret@db.example.org/history"_s));
        QCOMPARE(Mode(u"QMK.ini"_s), u"0660"_s);
    }

    void installerFailures_data()
    {
        QTest::addColumn<bool>("templates");
        QTest::addColumn<bool>("folderBlocked");
        QTest::newRow("database template missing") << false << false;
        QTest::newRow("data folder cannot be created") << true << true;
    }

    void installerFailures()
    {
        QFETCH(bool, templates);
        QFETCH(bool, folderBlocked);
        const QString Program = ProgramFolder(QStringLiteral(QMK_VAULTPREP), templates);
        if (folderBlocked) {
            QFile Blocker(Path(QStringLiteral("xdg"))); // a file where the folder should go
            QVERIFY(Blocker.open(QIODevice::WriteOnly));
        }
        QCOMPARE(Run(Program + QStringLiteral("/Vaultprep")), 0);
        QCOMPARE(InstallKey(Program, "Error"), QStringLiteral("Create database file failure"));
        QCOMPARE(InstallKey(Program, "DBFolder"), QStringLiteral("<none>"));
    }

    void installerCannotWriteInstallIni()
    {
        const QString Program = ProgramFolder(QStringLiteral(QMK_VAULTPREP));
        QVERIFY(QDir().mkpath(Program + QStringLiteral("/Install.ini"))); // a folder in its way
        QByteArray Err;
        QCOMPARE(Run(Program + QStringLiteral("/Vaultprep"), &Err), 0);
        QVERIFY2(Err.contains("Install.ini"), Err.constData());
    }

    void backup()
    {
        TQMKManager().NewProject(QStringLiteral("Before"), Path(QStringLiteral("src")), QString());
        const QString Target = Path(QStringLiteral("QMK.bak"));
        QVERIFY(BackupDatabase(Target));
        QString Error;
        QVERIFY(!BackupDatabase(Target, &Error)); // never over an existing file
        QVERIFY(Error.contains(Target));

        // A transaction under way in another connection is not part of the copy.
        TQMKManager Writer;
        Writer.BeginTransaction();
        TProject Pending;
        Pending.SetName(QStringLiteral("Pending"));
        Writer.InsertOrUpdateProject(Pending);
        const QString During = Path(QStringLiteral("during.bak"));
        QVERIFY(BackupDatabase(During, &Error));
        Writer.CommitTransaction();
        SetDataFolderOverride(Path(QStringLiteral("copy")));
        QDir().mkpath(GetDataFolder());
        QVERIFY(QFile::copy(During, GetDataFolder() + QStringLiteral("QMK.mdb")));
        QCOMPARE(ProjectNames(), QStringList{u"Before"_s});
    }

    void restore()
    {
        TQMKManager().NewProject(QStringLiteral("Backed up"), Path(QStringLiteral("src")), QString());
        const QString Backup = Path(QStringLiteral("good.bak"));
        QVERIFY(BackupDatabase(Backup));
        const QByteArray BackupHash = Hash(Backup);
        TQMKManager().NewProject(QStringLiteral("Later"), Path(QStringLiteral("src")), QString());

        // Not a database, and a database of another password: refused, DBName as it was.
        const QString Text = Path(QStringLiteral("text.bak"));
        QFile F(Text);
        QVERIFY(F.open(QIODevice::WriteOnly));
        F.write("not a database\n");
        F.close();
        // Restored files are named by the second: each attempt gets a second of its own.
        const QDateTime Time(QDate(2026, 3, 4), QTime(5, 6, 7));
        QString Error;
        QVERIFY(!RestoreDatabase(Text, &Error, Time));
        QVERIFY(Error.contains(Text));
        const QString Other = Path(QStringLiteral("other.bak"));
        TMainDataModule::CreateDatabase(Other, QStringLiteral("another password"));
        QVERIFY(!RestoreDatabase(Other, nullptr, Time.addSecs(1)));
        QCOMPARE(GetDBName(), QStringLiteral("QMK.mdb"));
        QCOMPARE(QDir(GetDataFolder()).entryList({QStringLiteral("QMK2*")}), QStringList());

        QVERIFY(RestoreDatabase(Backup, nullptr, Time.addSecs(2)));
        QCOMPARE(GetDBName(), QStringLiteral("QMK20260304050609.mdb"));
        // A second restore in the same second never overwrites the first.
        QVERIFY(!RestoreDatabase(Text, &Error, Time.addSecs(2)));
        QVERIFY2(Error.contains(QStringLiteral("exists")), qPrintable(Error));
        QCOMPARE(GetDBName(), QStringLiteral("QMK20260304050609.mdb"));
        QVERIFY(QFile::exists(GetDataFolder() + QStringLiteral("QMK.mdb"))); // the old file stays
        QCOMPARE(Hash(Backup), BackupHash);
        QCOMPARE(ProjectNames(), QStringList{u"Backed up"_s}); // the next start opens the restored data
    }

    void commandLine()
    {
        TQMKManager().NewProject(QStringLiteral("P"), Path(QStringLiteral("src")), QString());
        const auto Quillmark = [&](const QStringList &AArgs, QByteArray *AOut, QByteArray *AErr) {
            return this->Quillmark(DataFolder(), AArgs, AOut, AErr);
        };
        QByteArray Out, Err;
        QCOMPARE(Quillmark({QStringLiteral("backup")}, &Out, &Err), 0);
        QVERIFY(Out.startsWith(CBackupSucceeded));
        const QStringList Made = QDir(FTemp->path()).entryList({QStringLiteral("QMK2*.bak")});
        QCOMPARE(Made.size(), 1);
        QCOMPARE(Quillmark({QStringLiteral("backup"), Made[0]}, &Out, &Err), 1);
        QVERIFY(Err.startsWith(CBackupFailed));
        QCOMPARE(Quillmark({QStringLiteral("restore"), QStringLiteral("missing.bak")}, &Out, &Err), 1);
        QVERIFY(Err.startsWith(CRestoreFailed));
        QCOMPARE(Quillmark({QStringLiteral("restore"), Made[0]}, &Out, &Err), 0);
        QCOMPARE(Out, QByteArray(CRestoreSucceeded) + '\n');
        QVERIFY(GetDBName() != QStringLiteral("QMK.mdb"));
    }

    // The command line's first start on a data folder of its own, and the files it makes later: the
    // user's alone.
    void commandLineFileModes()
    {
        const QString Data = Path(u"fresh/data/"_s);
        QVERIFY(QDir().mkpath(Path(u"src"_s)));
        QByteArray Out, Err;
        QVERIFY2(Quillmark(Data, {u"project"_s, u"new"_s, u"P"_s, Path(u"src"_s)}, &Out, &Err) == 0, Err.constData());
        QCOMPARE(FileMode(Data), u"0700"_s);
        QCOMPARE(FileMode(Data + u"QMK.mdb"_s), u"0600"_s);
        QVERIFY2(Quillmark(Data, {u"backup"_s, u"copy.bak"_s}, &Out, &Err) == 0, Err.constData());
        QCOMPARE(FileMode(Path(u"copy.bak"_s)), u"0600"_s);
        QVERIFY2(Quillmark(Data, {u"store"_s, u"copy"_s, u"--to"_s, Path(u"moved/QMK.mdb"_s)}, &Out, &Err) == 0,
                 Err.constData());
        QCOMPARE(FileMode(Path(u"moved"_s)), u"0700"_s);
        QCOMPARE(FileMode(Path(u"moved/QMK.mdb"_s)), u"0600"_s);
        // A restore makes the settings file, to name the restored database.
        QVERIFY(!QFile::exists(Data + u"QMK.ini"_s));
        QVERIFY2(Quillmark(Data, {u"restore"_s, u"copy.bak"_s}, &Out, &Err) == 0, Err.constData());
        const QStringList Restored = QDir(Data).entryList({u"QMK2*.mdb"_s});
        QCOMPARE(Restored.size(), 1);
        QCOMPARE(FileMode(Data + Restored[0]), u"0600"_s);
        QCOMPARE(FileMode(Data + u"QMK.ini"_s), u"0600"_s);
    }

    void compaction()
    {
        const QString Program = ProgramFolder(QStringLiteral(QMK_BRAMLET), false);
        IniWriteString(Program + QStringLiteral("/Install.ini"), QStringLiteral("Install"), QStringLiteral("DBFolder"),
                       DataFolder());
        const QString Database = DataFolder() + QStringLiteral("QMK.mdb");

        QByteArray Err;
        QCOMPARE(Run(Program + QStringLiteral("/Bramlet"), &Err), 0); // no database yet
        QVERIFY(!QFile::exists(Database));
        QVERIFY(!Err.isEmpty());

        {
            TQMKManager M;
            M.NewProject(QStringLiteral("Kept"), Path(QStringLiteral("src")), QStringLiteral("notes"));
            // Free pages to compact away, written in one transaction rather than 200 synced ones.
            M.DataModule().BeginTransaction();
            M.DataModule().ExecQuery(QStringLiteral("Create Table Scratch (Data Text)"));
            for (int I = 0; I < 200; ++I)
                M.DataModule().ExecQuery(QStringLiteral("Insert Into Scratch Values (?)"), {QString(4000, u'x')});
            M.DataModule().Commit();
            M.DataModule().ExecQuery(QStringLiteral("Drop Table Scratch"));
        }
        const qint64 Before = QFileInfo(Database).size();
        QCOMPARE(Run(Program + QStringLiteral("/Bramlet"), &Err), 0);
        QVERIFY2(Err.isEmpty(), Err.constData());
        QVERIFY2(QFileInfo(Database).size() < Before / 4, qPrintable(QString::number(QFileInfo(Database).size())));
        QCOMPARE(ProjectNames(), QStringList{u"Kept"_s});

        // Something that is not our database is left exactly as it is.
        QFile::remove(Database);
        QFile Foreign(Database);
        QVERIFY(Foreign.open(QIODevice::WriteOnly));
        Foreign.write(QByteArray(8192, 'z'));
        Foreign.close();
        const QByteArray ForeignHash = Hash(Database);
        QCOMPARE(Run(Program + QStringLiteral("/Bramlet"), &Err), 0);
        QVERIFY(!Err.isEmpty());
        QCOMPARE(Hash(Database), ForeignHash);
    }
};

QTEST_GUILESS_MAIN(TestInstallation)
#include "tst_Installation.moc"
