// The desktop program when its database cannot take what it stores: it says why, keeps running
// and loses nothing; and when the server its settings name cannot be reached at start: it says
// why and where the setting is, and lets the user mend it, use the database file for that start,
// or quit, touching nothing.
#include "CountCompleteFrm.h"
#include "DatabaseOptionFrm.h"
#include "GuiTestUtils.h"
#include "MainFrm.h"
#include "OptionFrm.h"
#include "QMKApplicationClasses.h"
#include "SettingsUtils.h"
#include "StoreFailureFrm.h"
#include "TestPostgresUtils.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Files may not grow beyond ABytes while the object lives; a write that would fails instead of
// ending the program.
class TFileSizeLimit
{
public:
    explicit TFileSizeLimit(qint64 ABytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &FBefore);
        FHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit Limit{rlim_t(ABytes), FBefore.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &Limit);
    }
    ~TFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &FBefore);
        std::signal(SIGXFSZ, FHandler);
    }
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;

private:
    rlimit FBefore{};
    void (*FHandler)(int) = nullptr;
};

} // namespace

class TestDatabaseFaults : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TGuiTestEnvironment> FEnv;
    std::unique_ptr<TDialogAnswers> FAnswers;

    // Count It! through its check, the progress window and, when the count is stored, the
    // completion dialog (closed with the proposed name).
    void CountIt(TMainForm &AForm)
    {
        WhenModal<TCountCompleteForm>([](TCountCompleteForm *Form) { Form->btnOK->click(); });
        QSignalSpy Done(&AForm, &TMainForm::ModificationCheckDone);
        AForm.CountItAction->trigger();
        QVERIFY(Done.count() > 0 || Done.wait(20000));
    }

    QStringList VersionNames()
    {
        QStringList Names;
        for (const auto &V : FEnv->Manager().ProjectVersionList())
            Names << V->Name();
        return Names;
    }

private Q_SLOTS:
    void init()
    {
        FEnv = std::make_unique<TGuiTestEnvironment>();
        FAnswers = std::make_unique<TDialogAnswers>();
        TMainForm::StartCompaction = nullptr;
    }

    void cleanup()
    {
        QVERIFY2(FAnswers->Unexpected.isEmpty(), qPrintable(FAnswers->Unexpected.join(u" | "_s)));
        FAnswers.reset();
        FEnv.reset();
    }

    // A count that cannot be stored (a full disk, here a file-size limit) is reported with the
    // reason; the versions stay as they were and the next count, with room again, is stored.
    void fullDiskWhileStoringACount()
    {
        QList<QPair<QString, QByteArray>> Files;
        for (int I = 0; I < 100; ++I)
            Files.append({u"m%1.py"_s.arg(I), "x = 1\n"});
        const QString Root = FEnv->MakeTree(u"src"_s, Files);
        FEnv->Manager().NewProject(u"Demo"_s, Root, QString());
        CountVersion(u"1"_s);
        auto Form = StartMainWindow();
        QVERIFY(FAnswers->Requests.isEmpty());
        for (int I = 100; I < 300; ++I)
            TGuiTestEnvironment::WriteFile(Root + u"/m%1.py"_s.arg(I), "y = 2\n");

        const QString Database = FEnv->DataFolder() + GetDBName();
        {
            const TFileSizeLimit Limit(QFileInfo(Database).size());
            CountIt(*Form);
            QTRY_COMPARE_WITH_TIMEOUT(FAnswers->Texts().size(), 1, 20000);
        }
        const QString Shown = FAnswers->Texts().constFirst();
        QVERIFY2(Shown.startsWith(u"The counting failed and nothing has been stored: The database \""_s + Database
                                  + u"\" could not be written: "_s),
                 qPrintable(Shown));
        QCOMPARE(VersionNames(), QStringList{u"1"_s});
        QVERIFY(Form->isVisible());

        FAnswers->Clear();
        CountIt(*Form);
        QTRY_COMPARE_WITH_TIMEOUT(VersionNames(), (QStringList{u"2"_s, u"1"_s}), 20000);
        QVERIFY2(FAnswers->Texts().isEmpty(), qPrintable(FAnswers->Texts().join(u" | "_s)));
        auto Check = FEnv->Manager().DataModule().OpenQuery(u"Pragma integrity_check"_s);
        QVERIFY(Check->Next());
        QCOMPARE(Check->AsString("integrity_check"), u"ok"_s);
        QCOMPARE(FEnv->Manager().SourceFileList().Count(), 300);
    }

    // The database file deleted, cut short or overwritten while the window is open: the user is
    // told once, naming the file; the program keeps running and never writes to it.
    void databaseFileChangedWhileRunning_data()
    {
        QTest::addColumn<int>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("deleted") << int(TFileDamage::fdDeleted) << u"has been deleted or replaced"_s;
        QTest::newRow("cut short") << int(TFileDamage::fdCutShort) << u"is damaged"_s;
        QTest::newRow("overwritten") << int(TFileDamage::fdOverwritten) << u"is damaged"_s;
    }

    void databaseFileChangedWhileRunning()
    {
        QFETCH(int, damage);
        QFETCH(QString, message);
        const QString Root = FEnv->MakeTree(u"src"_s, {{u"a.py"_s, "x = 1\n"}});
        FEnv->Manager().NewProject(u"Demo"_s, Root, QString());
        for (int I = 1; I <= 20; ++I)
            CountVersion(QString::number(I), QString(300, u'c'));
        auto Form = StartMainWindow();
        QVERIFY(FAnswers->Requests.isEmpty());

        const QString Database = FEnv->DataFolder() + GetDBName();
        DamageFile(Database, TFileDamage(damage));
        TGuiTestEnvironment::WriteFile(Root + u"/b.py"_s, "y = 2\n"); // something to count
        const QByteArray Found = FolderDigest(FEnv->DataFolder());

        Reactivate(Form.get());
        QTRY_COMPARE_WITH_TIMEOUT(FAnswers->Texts().size(), 1, 10000);
        const QString Shown = FAnswers->Texts().constFirst();
        QVERIFY2(Shown.startsWith(u"The database \""_s + Database + u"\" "_s + message), qPrintable(Shown));
        // Told once: coming back to the window does not say it again.
        Reactivate(Form.get());
        QTest::qWait(100);
        QCOMPARE(FAnswers->Texts().size(), 1);

        // Commands that write meet the same error; nothing reaches the file.
        FAnswers->Clear();
        CountIt(*Form);
        QTRY_VERIFY_WITH_TIMEOUT(!FAnswers->Texts().isEmpty(), 10000);
        for (const QString &Text : FAnswers->Texts())
            QVERIFY2(Text.contains(Database), qPrintable(Text));
        Form->RefreshAction->trigger();
        QVERIFY(Form->isVisible());
        QCOMPARE(FolderDigest(FEnv->DataFolder()), Found);
    }

    // A data folder that takes no files: the start's one message names it and says why, instead
    // of SQLite's "unable to open database file"; nothing is made.
    void unwritableDataFolderAtStart_data()
    {
        QTest::addColumn<QString>("folder"); // in the environment's data folder
        QTest::addColumn<QString>("cause");
        QTest::newRow("below a file") << u"plain/data"_s << u"cannot be created: Not a directory"_s;
        QTest::newRow("read-only") << u"locked"_s << u"cannot be written: Permission denied"_s;
    }

    void unwritableDataFolderAtStart()
    {
        QFETCH(QString, folder);
        QFETCH(QString, cause);
        FEnv->ReleaseManager();
        const QString Folder = FEnv->DataFolder() + folder;
        TGuiTestEnvironment::WriteFile(FEnv->DataFolder() + u"plain"_s, "x\n");
        QVERIFY(QDir().mkpath(FEnv->DataFolder() + u"locked"_s));
        if (folder == u"locked") {
            if (::geteuid() == 0)
                QSKIP("The superuser writes into any folder; the command line's tests cover this case as another "
                      "user");
            QVERIFY(QFile::setPermissions(Folder, QFile::ReadOwner | QFile::ExeOwner));
        }
        const auto Restore = qScopeGuard([&] {
            QFile::setPermissions(FEnv->DataFolder() + u"locked"_s,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            SetDataFolderOverride(FEnv->DataFolder());
        });
        SetDataFolderOverride(Folder);
        const QByteArray Before = FolderDigest(FEnv->DataFolder());

        QVERIFY(!TQMKApplication::OpenManager());
        QCOMPARE(FAnswers->Texts(),
                 QStringList{u"Cannot create the database \""_s + Folder + u"/QMK.mdb\": the folder \""_s + Folder
                             + u"\" "_s + cause});
        QCOMPARE(FolderDigest(FEnv->DataFolder()), Before);
    }

    // The server the settings name, on a port where nothing listens; the settings file as it is then.
    QString SetUnreachableServer()
    {
        const int Port = FreePort();
        if (Port <= 0)
            return QString();
        const QString Url = u"postgresql://quillmark:s3cret@127.0.0.1:%1/counts"_s.arg(Port);
        return SetDBServer(Url) ? Url : QString();
    }

    // The start's box names the server, the reason, the settings file and the key, never the
    // password; quitting leaves no manager, and nothing in the data folder changes.
    void unreachableServerAtStart()
    {
        FEnv->ReleaseManager();
        const QString Url = SetUnreachableServer();
        QVERIFY(!Url.isEmpty());
        const QByteArray Before = FolderDigest(FEnv->DataFolder());

        QString Shown;
        QStringList Buttons;
        WhenModal<TStoreFailureForm>([&](TStoreFailureForm *Box) {
            Shown = Box->lblInfo->text();
            Buttons = {Box->btnSettings->text(), Box->btnDatabaseFile->text(), Box->btnQuit->text()};
            Box->btnQuit->click();
        });
        QVERIFY(!TQMKApplication::OpenManager());
        QCOMPARE(Buttons, (QStringList{u"Open &Settings"_s, u"Use the &Database File"_s, u"&Quit"_s}));
        QVERIFY2(Shown.startsWith(u"Cannot open the database: the server at 127.0.0.1 port %1 refused or did "
                                  u"not answer: "_s.arg(QUrl(Url).port())),
                 qPrintable(Shown));
        QVERIFY2(Shown.contains(u"\nThe database is named by the key DBServer in the section [Config] of "_s
                                + FEnv->DataFolder() + u"QMK.ini.\n"_s),
                 qPrintable(Shown));
        QVERIFY2(!Shown.contains(u"s3cret"_s), qPrintable(Shown));
        QVERIFY2(FAnswers->Requests.isEmpty(), qPrintable(FAnswers->Texts().join(u" | "_s)));
        QCOMPARE(FolderDigest(FEnv->DataFolder()), Before);
    }

    // "Open Settings" shows the settings alone, on the database page; Cancel brings the box back,
    // and OK with the address emptied opens the database file, after which the setting is mended
    // for good and the main window has nothing to mark.
    void startMendedInTheSettings()
    {
        FEnv->ReleaseManager();
        const QString Url = SetUnreachableServer();
        QVERIFY(!Url.isEmpty());
        int Boxes = 0;
        QStringList Seen;
        // The page shown, with what the dialog alone offers.
        const auto Look = [&](TOptionForm *Form) {
            auto *Page = qobject_cast<TDatabaseOptionFrame *>(Form->ActiveFrame());
            Seen << (Page ? Page->edtAddress->text() : u"another page"_s);
            if (!Page || Form->parentWidget() || Page->btnCopy->isEnabled()) // nothing is open to copy from
                Seen << u"not alone"_s;
            return Page;
        };
        const auto Mend = [&](TOptionForm *Form) {
            if (TDatabaseOptionFrame *Page = Look(Form))
                Page->edtAddress->clear();
            Form->btnOK->click();
        };
        const auto Again = [&](TStoreFailureForm *Box) {
            ++Boxes;
            WhenModal<TOptionForm>(Mend);
            Box->btnSettings->click();
        };
        WhenModal<TStoreFailureForm>([&](TStoreFailureForm *Box) {
            ++Boxes;
            WhenModal<TOptionForm>([&](TOptionForm *Form) {
                Look(Form);
                WhenModal<TStoreFailureForm>(Again);
                Form->btnCancel->click();
            });
            Box->btnSettings->click();
        });
        std::unique_ptr<TQMKManager> Manager = TQMKApplication::OpenManager();
        QVERIFY(Manager);
        QCOMPARE(Boxes, 2);
        // Both times the address as set, its password in the other field.
        const QString Shown = u"postgresql://quillmark@127.0.0.1:%1/counts"_s.arg(QUrl(Url).port());
        QCOMPARE(Seen, (QStringList{Shown, Shown}));
        QVERIFY(!Manager->DataModule().IsServer());
        QCOMPARE(Manager->DataModule().StoreName(), FEnv->DataFolder() + GetDBName());
        QCOMPARE(GetDBServerSetting(), QString());
        QVERIFY(!DatabaseFileOverride());
        QVERIFY2(FAnswers->Requests.isEmpty(), qPrintable(FAnswers->Texts().join(u" | "_s)));

        SetQMKManager(Manager.get());
        const auto Release = qScopeGuard([] { SetQMKManager(nullptr); });
        auto Form = StartMainWindow();
        QVERIFY(Form->StoreMark()->isHidden());
        QVERIFY(!Form->windowTitle().contains(u"team database"_s));
    }

    // "Use the Database File" opens the data folder's file for this start only: the setting stays,
    // and the main window says in its title and status bar that the team's history is not in use.
    void startOnTheDatabaseFile()
    {
        FEnv->ReleaseManager();
        const QString Url = SetUnreachableServer();
        QVERIFY(!Url.isEmpty());
        const auto Reset = qScopeGuard([] { SetDatabaseFileOverride(false); });
        WhenModal<TStoreFailureForm>([](TStoreFailureForm *Box) { Box->btnDatabaseFile->click(); });
        std::unique_ptr<TQMKManager> Manager = TQMKApplication::OpenManager();
        QVERIFY(Manager);
        QVERIFY(!Manager->DataModule().IsServer());
        QCOMPARE(Manager->DataModule().StoreName(), FEnv->DataFolder() + GetDBName());
        QCOMPARE(GetDBServerSetting(), Url);
        QVERIFY(DatabaseFileOverride());
        QVERIFY2(FAnswers->Requests.isEmpty(), qPrintable(FAnswers->Texts().join(u" | "_s)));

        SetQMKManager(Manager.get());
        const auto Release = qScopeGuard([] { SetQMKManager(nullptr); });
        auto Form = StartMainWindow();
        QVERIFY2(Form->windowTitle().contains(u"[Database File - the team database is not in use]"_s),
                 qPrintable(Form->windowTitle()));
        QVERIFY(Form->StoreMark()->isVisible());
        QCOMPARE(Form->StoreMark()->text(),
                 u"Team database not in use: versions counted now stay out of the team's history"_s);
        // What is counted now goes to the file; the setting is still the server's.
        const QString Root = FEnv->MakeTree(u"src"_s, {{u"a.py"_s, "x = 1\n"}});
        Manager->NewProject(u"Demo"_s, Root, QString());
        CountVersion(u"1"_s);
        QCOMPARE(Manager->ProjectVersionList().Count(), 1);
        QCOMPARE(GetDBServerSetting(), Url);
    }
};

QTEST_MAIN(TestDatabaseFaults)
#include "tst_DatabaseFaults.moc"
