// The main window as a user meets it: the first start, counting through the checks, the hint,
// sections, project commands, backup and restore, help and shut-down.
#include "AboutFrm.h"
#include "ChangePathFrm.h"
#include "CodeLineReportSectionFrm.h"
#include "CommonOptionFrm.h"
#include "ConfirmDialogFrm.h"
#include "CountCompleteFrm.h"
#include "CountThreadClasses.h"
#include "CounterDSClasses.h"
#include "CountingFrm.h"
#include "DateEditClasses.h"
#include "DirectorySelectFrm.h"
#include "FirstProjectSectionFrm.h"
#include "GridViewClasses.h"
#include "GuiTestUtils.h"
#include "HistoryImportFrm.h"
#include "MainFrm.h"
#include "OptionFrm.h"
#include "ProjectEditFrm.h"
#include "RenameFrm.h"
#include "RibbonClasses.h"
#include "SettingsUtils.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QtTest>

#include <utime.h>

using namespace Qt::StringLiterals;

namespace {

// Names the version in the completion dialog and closes it with OK.
void AcceptCompletion(const QString &AName = QString())
{
    WhenModal<TCountCompleteForm>([AName](TCountCompleteForm *Form) {
        if (!AName.isEmpty())
            Form->edtVersion->setText(AName);
        Form->btnOK->click();
    });
}

// A new write time for a file whose content stays the same.
void Touch(const QString &AFileName)
{
    const QFileInfo Info(AFileName);
    utimbuf Times{};
    Times.actime = Times.modtime = Info.lastModified().toSecsSinceEpoch() + 60;
    QCOMPARE(utime(QFile::encodeName(AFileName).constData(), &Times), 0);
}

// An hour back: a count takes a file written more than two seconds before it for unchanged unread.
void Age(const QString &AFileName)
{
    utimbuf Times{};
    Times.actime = Times.modtime = QDateTime::currentSecsSinceEpoch() - 3600;
    QCOMPARE(utime(QFile::encodeName(AFileName).constData(), &Times), 0);
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TGuiTestEnvironment> FEnv;
    std::unique_ptr<TDialogAnswers> FAnswers;
    int FCompactions = 0;

    // A project with one counted version "1" over a small tree.
    QString MakeCountedProject()
    {
        const QString Root = FEnv->MakeTree(u"src"_s, {{u"a.py"_s, "x = 1\n# c\n\n"}, {u"b.js"_s, "var y;\n"}});
        Age(Root + u"/a.py"_s);
        Age(Root + u"/b.js"_s);
        FEnv->Manager().NewProject(u"Demo"_s, Root, u""_s);
        CountVersion(u"1"_s);
        return Root;
    }

    // Starts the main window and answers its start-up question with "Re-count It": ANote is the
    // note the completion window showed for the second version.
    void RecountAtStart(QString &ANote)
    {
        FAnswers->Answer(true); // "&Re-count It"
        WhenModal<TCountCompleteForm>([&ANote](TCountCompleteForm *Form) {
            ANote = Form->lblNote->isVisible() ? Form->lblNote->text() : QString();
            Form->btnOK->click();
        });
        auto Form = StartMainWindow();
        QTRY_COMPARE(FEnv->Manager().ProjectVersionList().Count(), 2);
    }

    static bool WaitCheck(TMainForm *AForm, const std::function<void()> &AStart)
    {
        QSignalSpy Done(AForm, &TMainForm::ModificationCheckDone);
        AStart();
        return Done.count() > 0 || Done.wait(20000);
    }

private Q_SLOTS:
    void init()
    {
        FEnv = std::make_unique<TGuiTestEnvironment>();
        FAnswers = std::make_unique<TDialogAnswers>();
        FCompactions = 0;
        TMainForm::StartCompaction = [this] { ++FCompactions; };
    }
    void cleanup()
    {
        QVERIFY2(FAnswers->Unexpected.isEmpty(), qPrintable(FAnswers->Unexpected.join(u" | "_s)));
        TDirectorySelectForm::ChooseHook = nullptr;
        FAnswers.reset();
        FEnv.reset();
    }

    void firstStartWithEmptyDatabase();
    void firstRunCountsTheDemoProject();
    void countItOnUnchangedProjectStoresNothing();
    void editedRulesShowTheHint();
    void olderRulesAreCountedAgain();
    void newLanguagesAreNamed();
    void changedMarkersShowTheHint();
    void laterShowsHintAndClickingItCounts();
    void startQuestionStaysCentred();
    void failedCountIsReported();
    void failedCheckIsNotTakenForNoChange();
    void missingProjectFolderIsReported();
    void pressedReportButtonDoesNotReopen();
    void switchingSectionsCreatesEachOnce();
    void codeLineReportExportsSelectedVersion();
    void deletingNewestVersionStartsCheck();
    void newProjectCountsAndSetsTitle();
    void backupAndRestoreMessages();
    void backupOfAServerStoreIsRefused();
    void failingCommandsAreShownAndTheWindowGoesOn();
    void importHistoryFromTheProjectTab();
    void importCanBeStopped();
    void helpAboutAndShutDown();
};

void TestMainWindow::firstStartWithEmptyDatabase()
{
    auto Form = StartMainWindow();
    QCOMPARE(Form->windowTitle(), QString(u"Quillmark Pro - Python Version 7.5"_s));
    QVERIFY(qobject_cast<TFirstProjectSectionForm *>(Form->ActiveSection()));
    for (QAction *A :
         {Form->NewProjectAction, Form->OpenProjectAction, Form->EditProjectInfoAction, Form->ChangePathAction,
          Form->CheckModificationsAction, Form->CountItAction, Form->CodeLineReportAction, Form->PieChartAction,
          Form->VersionCompareReportAction, Form->VersionCommentsAction, Form->VersionChangeLineChartAction,
          Form->VersionIncrementalReportAction}) {
        QVERIFY2(!A->isEnabled(), qPrintable(A->text()));
        QVERIFY2(!A->isChecked(), qPrintable(A->text()));
    }
    for (QAction *A : {Form->BackupDBAction, Form->RestoreDBAction, Form->SettingsAction, Form->HelpAction,
                       Form->AboutAction, Form->RefreshAction})
        QVERIFY2(A->isEnabled(), qPrintable(A->text()));
    QCOMPARE(Form->Ribbon()->tabText(0), QString(u"Project"_s));
    QCOMPARE(Form->Ribbon()->tabText(1), QString(u"Start"_s));
    QCOMPARE(Form->Ribbon()->currentIndex(), 1);
    // Buttons with an accelerator take Alt with its letter.
    QCOMPARE(Form->ButtonOf(Form->CodeLineReportAction)->text(), QString(u"&Code Line\nReport"_s));
    QCOMPARE(Form->ButtonOf(Form->CodeLineReportAction)->shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));
    QCOMPARE(Form->ButtonOf(Form->AboutAction)->shortcut(), QKeySequence(Qt::ALT | Qt::Key_A));
    QCOMPARE(Form->ButtonOf(Form->EditProjectInfoAction)->ScreenTipHeader(),
             QString(u"Edit Current Project Information"_s));
    QCOMPARE(Form->ButtonOf(Form->CodeLineReportAction)->ScreenTipDescription(),
             QString(u"You can get all code line reports of your source code files"_s));
    QVERIFY(Form->ButtonOf(Form->PieChartAction)->HasScreenTipPicture());
    QCOMPARE(Form->HelpAction->shortcut(), QKeySequence(Qt::Key_F1));
    QCOMPARE(Form->RefreshAction->shortcut(), QKeySequence(Qt::Key_F5));
    // No project, no versions: nothing to tell.
    QVERIFY(!Form->HintVisible());
    QVERIFY(FAnswers->Requests.isEmpty());
}

void TestMainWindow::firstRunCountsTheDemoProject()
{
    const QString Root = FEnv->MakeTree(u"demo"_s, {{u"main.py"_s, "import os\n# TODO: more\n\nx = 1  # one\n"}});
    auto Form = StartMainWindow();
    auto *FirstRun = qobject_cast<TFirstProjectSectionForm *>(Form->ActiveSection());
    QVERIFY(FirstRun);
    TDirectorySelectForm::ChooseHook = [Root] { return Root; };
    AcceptCompletion();
    FirstRun->btnBrowse->click();

    QCOMPARE(FAnswers->Texts(),
             QStringList({u"Now, Quillmark Pro will count all source files of your DEMO Project, "_s
                          u"it will take some time to complete the counting processing, please "_s
                          u"wait a while."_s}));
    TProjectList Projects;
    FEnv->Manager().RefreshProjectList(Projects);
    QCOMPARE(Projects.Count(), 1);
    QCOMPARE(Projects.Items(0)->Name(), QString(u"DEMO Project"_s));
    QCOMPARE(FEnv->Manager().ProjectVersionList().Count(), 1);
    QCOMPARE(FEnv->Manager().LastVersion()->Name(), QString(u"1"_s));
    auto *Report = qobject_cast<TCodeLineReportSectionForm *>(Form->ActiveSection());
    QVERIFY(Report);
    QVERIFY(Form->CodeLineReportAction->isChecked());
    QVERIFY(Form->CountItAction->isEnabled() && Form->NewProjectAction->isEnabled());
    QCOMPARE(Report->SourceFileTable->RowCount(), 1);
    QCOMPARE(Report->SourceFileTable->DisplayText(0, 0), QString(u"/main.py"_s));
    QVERIFY(!Form->HintVisible());
}

void TestMainWindow::countItOnUnchangedProjectStoresNothing()
{
    MakeCountedProject();
    auto Form = StartMainWindow();
    QVERIFY(FAnswers->Requests.isEmpty());
    QVERIFY(!Form->HintVisible());
    QVERIFY(WaitCheck(Form.get(), [&] { Form->CountItAction->trigger(); }));
    QCOMPARE(FAnswers->Texts(), QStringList({u"The current project has no changes."_s}));
    QVERIFY(WaitCheck(Form.get(), [&] { Form->CheckModificationsAction->trigger(); }));
    QCOMPARE(FAnswers->Texts().size(), 2);
    QCOMPARE(FEnv->Manager().ProjectVersionList().Count(), 1);
}

// Excluding files of the counted project changes what a count would store: the hint says so.
void TestMainWindow::editedRulesShowTheHint()
{
    MakeCountedProject();
    auto Form = StartMainWindow();
    QVERIFY(!Form->HintVisible());
    WhenModal<TProjectEditForm>([](TProjectEditForm *AEdit) {
        AEdit->memExcludes->setPlainText(u"*.js"_s);
        AEdit->btnOK->click();
    });
    QVERIFY(WaitCheck(Form.get(), [&] { Form->EditProjectInfoAction->trigger(); }));
    QCOMPARE(FEnv->Manager().Project().Excludes(), QStringList{u"*.js"_s});
    QVERIFY(Form->HintVisible());
}

// A file counted by rules its counter no longer has makes the project changed; the count that
// follows reads it again, and the completion dialog says so.
void TestMainWindow::olderRulesAreCountedAgain()
{
    MakeCountedProject();
    for (const auto &F : FEnv->Manager().SourceFileList())
        if (F->FileName().endsWith(u"a.py"))
            F->SetCountRules(u"0"_s);
    QString Note;
    RecountAtStart(Note);
    QCOMPARE(Note, u"1 unchanged file was counted again because the counting rules of its language changed."_s);
}

// A count that takes in files of a language the version before had none of names it.
void TestMainWindow::newLanguagesAreNamed()
{
    const QString Root = MakeCountedProject();
    WriteTestFile(Root + u"/Main.java"_s, "class Main {}\n");
    Age(Root + u"/Main.java"_s);
    QString Note;
    RecountAtStart(Note);
    QCOMPARE(Note, u"Counted for the first time in this project: Java."_s);
}

// Other TODO markers give other figures: after Settings the hint says so.
void TestMainWindow::changedMarkersShowTheHint()
{
    MakeCountedProject();
    auto Form = StartMainWindow();
    QVERIFY(!Form->HintVisible());
    WhenModal<TOptionForm>([](TOptionForm *Options) {
        auto *Page = Options->findChild<TCommonOptionFrame *>();
        QVERIFY(Page);
        Page->CounterList()->Items(0)->SetToDos(u"# TODO;#TODO"_s);
        Options->btnOK->click();
    });
    QVERIFY(WaitCheck(Form.get(), [&] { Form->SettingsAction->trigger(); }));
    QVERIFY(Form->HintVisible());
}

void TestMainWindow::laterShowsHintAndClickingItCounts()
{
    const QString Root = MakeCountedProject();
    Touch(Root + u"/a.py"_s);
    FAnswers->Answer(false); // "&Later"
    auto Form = StartMainWindow();
    QCOMPARE(FAnswers->Requests.size(), 1);
    QCOMPARE(FAnswers->Requests[0].OKCaption, QString(u"&Re-count It"_s));
    QCOMPARE(FAnswers->Requests[0].CancelCaption, QString(u"&Later"_s));
    QVERIFY(Form->HintVisible());
    QCOMPARE(Form->HintText(), QString(u"The current project has been modified, please click here to re-count it."_s));
    QCOMPARE(Form->statusBar()->cursor().shape(), Qt::PointingHandCursor);

    AcceptCompletion();
    QTest::mouseClick(Form->StatusPanel(), Qt::LeftButton);
    QVERIFY(!Form->HintVisible());
    QCOMPARE(FEnv->Manager().ProjectVersionList().Count(), 2);
    // Same content: the new version has the same totals.
    QCOMPARE(FEnv->Manager().ProjectVersionList().Items(0)->NominalLines(),
             FEnv->Manager().ProjectVersionList().Items(1)->NominalLines());
    QCOMPARE(FEnv->Manager().LastVersion()->Name(), QString(u"2"_s));
}

// The window manager may give the window its final (maximised) geometry only after the start-up
// question came: the question is centred on the window as shown.
void TestMainWindow::startQuestionStaysCentred()
{
    const QString Root = MakeCountedProject();
    Touch(Root + u"/a.py"_s);
    const auto Hook = std::exchange(DialogAnswerHook, nullptr);
    const auto RestoreHook = qScopeGuard([&] { DialogAnswerHook = Hook; });
    QPoint Before, After;
    WhenModal<TConfirmDialogForm>([&](TConfirmDialogForm *Question) {
        QWidget *Window = Question->parentWidget();
        const auto Offset = [&] {
            return Question->frameGeometry().center() - Window->mapToGlobal(Window->rect().center());
        };
        Before = Offset();
        Window->setGeometry(Window->geometry().adjusted(30, 20, 230, 120));
        QCoreApplication::processEvents();
        After = Offset();
        Question->btnCancel->click();
    });
    auto Form = StartMainWindow();
    QVERIFY(Form->HintVisible());
    QVERIFY2(Before.manhattanLength() <= 2, qPrintable(u"%1,%2"_s.arg(Before.x()).arg(Before.y())));
    QVERIFY2(After.manhattanLength() <= 2, qPrintable(u"%1,%2"_s.arg(After.x()).arg(After.y())));
}

void TestMainWindow::failedCountIsReported()
{
    const QString Root = MakeCountedProject();
    QVERIFY(QFile::link(Root + u"/gone.py"_s, Root + u"/broken.py"_s));
    FAnswers->Answer(true); // "&Re-count It"
    auto Form = StartMainWindow();
    QCOMPARE(FAnswers->Requests.size(), 2);
    QVERIFY2(FAnswers->Requests[1].Info.startsWith(u"The counting failed and nothing has been stored"_s),
             qPrintable(FAnswers->Requests[1].Info));
    QVERIFY(FAnswers->Requests[1].Info.contains(u"broken.py"_s));
    QCOMPARE(FEnv->Manager().ProjectVersionList().Count(), 1);
}

// A check that fails offers nothing when it ran unasked, and tells why when the user asked for a
// count; it never says that nothing changed. The program goes on.
void TestMainWindow::failedCheckIsNotTakenForNoChange()
{
    const QString Root = MakeCountedProject();
    auto Deep = std::make_unique<TTooDeepFolder>(Root);
    auto Form = StartMainWindow();
    QVERIFY(FAnswers->Requests.isEmpty());
    QVERIFY(!Form->HintVisible());

    QVERIFY(WaitCheck(Form.get(), [&] { Form->CountItAction->trigger(); }));
    QCOMPARE(FAnswers->Texts().size(), 1);
    const QString Shown = FAnswers->Texts()[0];
    QVERIFY2(Shown.startsWith(u"The current project could not be checked for changes: Cannot list folder \""_s
                              + Deep->Root()),
             qPrintable(Shown));
    QCOMPARE(FEnv->Manager().ProjectVersionList().Count(), 1);

    Deep.reset();
    Touch(Root + u"/a.py"_s);
    AcceptCompletion();
    QVERIFY(WaitCheck(Form.get(), [&] { Form->CountItAction->trigger(); }));
    QCOMPARE(FEnv->Manager().ProjectVersionList().Count(), 2);
}

// A project whose folder has gone is not one without files: both ways to count say which folder
// cannot be read, and nothing is stored.
void TestMainWindow::missingProjectFolderIsReported()
{
    const QString Root = MakeCountedProject();
    Touch(Root + u"/a.py"_s);
    FAnswers->Answer(false); // "&Later"
    auto Form = StartMainWindow();
    QVERIFY(Form->HintVisible());
    QVERIFY(QDir().rename(Root, Root + u".moved"_s));
    const QString Reason = u"Cannot read the folder \""_s + Root + u"\": No such file or directory"_s;

    QTest::mouseClick(Form->StatusPanel(), Qt::LeftButton);
    QCOMPARE(FAnswers->Texts().size(), 2);
    QCOMPARE(FAnswers->Texts()[1], u"The counting failed and nothing has been stored: "_s + Reason);

    QVERIFY(WaitCheck(Form.get(), [&] { Form->CountItAction->trigger(); }));
    QCOMPARE(FAnswers->Texts().size(), 3);
    QCOMPARE(FAnswers->Texts()[2], u"The current project could not be checked for changes: "_s + Reason);
    QCOMPARE(FEnv->Manager().ProjectVersionList().Count(), 1);
}

void TestMainWindow::pressedReportButtonDoesNotReopen()
{
    MakeCountedProject();
    auto Form = StartMainWindow();
    auto *Report = qobject_cast<TCodeLineReportSectionForm *>(Form->ActiveSection());
    QVERIFY(Report);
    QVERIFY(Form->CodeLineReportAction->isChecked());
    // Renamed behind the section's back: only a reopen would show the new name.
    TProjectVersion Renamed;
    Renamed.Clone(*FEnv->Manager().LastVersion());
    Renamed.SetName(u"renamed"_s);
    FEnv->Manager().UpdateProjectVersionName(Renamed);
    Form->ButtonOf(Form->CodeLineReportAction)->click();
    QCOMPARE(Form->ActiveSection(), Report);
    QVERIFY(Form->CodeLineReportAction->isChecked());
    QCOMPARE(Report->VersionTable->DisplayText(0, 0), QString(u"1"_s));
    // F5 reloads the shown section.
    QTest::keyClick(Form.get(), Qt::Key_F5);
    QCOMPARE(Report->VersionTable->DisplayText(0, 0), QString(u"renamed"_s));
    QCOMPARE(Form->Section(TMainForm::skCodeLineReport), Report);
}

void TestMainWindow::switchingSectionsCreatesEachOnce()
{
    MakeCountedProject();
    auto Form = StartMainWindow();
    auto *Report = Form->ActiveSection();
    QVERIFY(qobject_cast<TCodeLineReportSectionForm *>(Report));
    QVERIFY(!Form->Section(TMainForm::skPieChart));
    const QList<QAction *> Reports = {Form->PieChartAction,
                                      Form->VersionCompareReportAction,
                                      Form->VersionCommentsAction,
                                      Form->VersionChangeLineChartAction,
                                      Form->VersionIncrementalReportAction,
                                      Form->CodeLineReportAction};
    QList<TSectionBaseForm *> Shown;
    for (int Round = 0; Round < 2; ++Round)
        for (QAction *Action : Reports) {
            Form->ButtonOf(Action)->click();
            TSectionBaseForm *Section = Form->ActiveSection();
            QVERIFY(Section && Section->isVisible());
            for (QAction *Other : Reports)
                QCOMPARE(Other->isChecked(), Other == Action);
            if (Round == 0) {
                Shown << Section;
                // Every grid shows the plain face of its section, a bold pane caption around it
                // or not.
                for (const TGridView *Grid : Section->findChildren<TGridView *>())
                    for (const QWidget *Part : {static_cast<QWidget *>(Grid->Table()),
                                                static_cast<QWidget *>(Grid->Table()->horizontalHeader())}) {
                        const QString Where = QLatin1StringView(Section->metaObject()->className()) + u' '
                            + Grid->objectName();
                        QCOMPARE(Part->font().families(), Section->font().families());
                        QCOMPARE(Part->font().pointSize(), Section->font().pointSize());
                        QVERIFY2(!Part->font().bold(), qPrintable(Where));
                    }
            } else
                QCOMPARE(Section, Shown[Reports.indexOf(Action)]);
        }
    // Only the shown section is visible; the others were closed and hidden.
    for (TSectionBaseForm *Section : Shown)
        QCOMPARE(Section->isVisible(), Section == Report);
    QCOMPARE(QSet<TSectionBaseForm *>(Shown.begin(), Shown.end()).size(), 6);
}

void TestMainWindow::codeLineReportExportsSelectedVersion()
{
    MakeCountedProject();
    auto Form = StartMainWindow();
    auto *Report = qobject_cast<TCodeLineReportSectionForm *>(Form->ActiveSection());
    QVERIFY(Report);
    QTemporaryDir Out;
    FAnswers->ChooseFile(Out.filePath(u"files"_s));
    FAnswers->Answer(false);
    Report->ExportTXTAction->trigger();
    QCOMPARE(FAnswers->FileRequests[0].DefaultName, QString(u"1"_s));
    QFile Text(Out.filePath(u"files.txt"_s));
    QVERIFY(Text.open(QIODevice::ReadOnly));
    const QStringList Lines = QString::fromUtf8(Text.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(Lines.size(), 4); // captions, two files, footer
    QVERIFY(Lines[0].startsWith(u"File Name"_s));
    QVERIFY(Lines[3].contains(u"2 files"_s));
}

void TestMainWindow::deletingNewestVersionStartsCheck()
{
    const QString Root = MakeCountedProject();
    FEnv->WriteFile(Root + u"/c.py"_s, "z = 3\n");
    CountVersion(u"2"_s);
    auto Form = StartMainWindow();
    QVERIFY(!Form->HintVisible());
    auto *Report = qobject_cast<TCodeLineReportSectionForm *>(Form->ActiveSection());
    QVERIFY(Report);
    Report->VersionTable->FocusRow(0);
    FAnswers->Answer(true); // delete "2"
    // The files on disk now differ from those of version "1".
    QVERIFY(WaitCheck(Form.get(), [&] { Report->DeleteAction->trigger(); }));
    QVERIFY(Form->HintVisible());
    QCOMPARE(FEnv->Manager().ProjectVersionList().Count(), 1);
}

void TestMainWindow::newProjectCountsAndSetsTitle()
{
    MakeCountedProject();
    const QString Other = FEnv->MakeTree(u"other"_s, {{u"x.css"_s, "a { }\n"}});
    auto Form = StartMainWindow();
    const QString Title = Form->windowTitle();
    QCOMPARE(Title, QString(u"Demo - Quillmark Pro - Python Version 7.5"_s));

    WhenModal<TProjectEditForm>([](TProjectEditForm *Edit) { Edit->reject(); });
    Form->NewProjectAction->trigger();
    QCOMPARE(Form->windowTitle(), Title);
    TProjectList Projects;
    FEnv->Manager().RefreshProjectList(Projects);
    QCOMPARE(Projects.Count(), 1);

    TDirectorySelectForm::ChooseHook = [Other] { return Other; };
    WhenModal<TProjectEditForm>([](TProjectEditForm *Edit) {
        Edit->edtName->setText(u"  Styles  "_s);
        Edit->btnBrowse->click();
        Edit->btnOK->click();
    });
    AcceptCompletion(u"first"_s);
    Form->NewProjectAction->trigger();
    QCOMPARE(Form->windowTitle(), QString(u"Styles - Quillmark Pro - Python Version 7.5"_s));
    QCOMPARE(FEnv->Manager().Project().Name(), QString(u"Styles"_s));
    QCOMPARE(FEnv->Manager().ProjectVersionList().Count(), 1);
    QCOMPARE(FEnv->Manager().LastVersion()->Name(), QString(u"first"_s));
}

void TestMainWindow::backupAndRestoreMessages()
{
    MakeCountedProject();
    auto Form = StartMainWindow();
    QTemporaryDir Out;
    const QString Backup = Out.filePath(u"copy.bak"_s);
    FAnswers->ChooseFile(Backup);
    Form->BackupDBAction->trigger();
    FAnswers->ChooseFile(Backup);
    Form->BackupDBAction->trigger();
    FAnswers->ChooseFile(QString());
    Form->BackupDBAction->trigger();
    QCOMPARE(FAnswers->Texts(),
             QStringList({u"The backup operation has been completed successfully."_s,
                          u"Failed to backup, Please try again."_s}));
    QCOMPARE(FAnswers->FileRequests[0].Filter, QString(u"QMK Database Backup Files(*.bak)|*.bak"_s));
    QCOMPARE(FAnswers->FileRequests[0].DefaultExt, QString(u"bak"_s));
    QVERIFY(FAnswers->FileRequests[0].DefaultName.startsWith(u"QMK"_s));
    QVERIFY(QFile::exists(Backup));

    FAnswers->Clear();
    const QString Text = Out.filePath(u"notes.bak"_s);
    FEnv->WriteFile(Text, "not a database");
    FAnswers->ChooseFile(Text);
    Form->RestoreDBAction->trigger();
    QCOMPARE(GetDBName(), QString(u"QMK.mdb"_s));
    FAnswers->ChooseFile(Backup);
    Form->RestoreDBAction->trigger();
    QCOMPARE(FAnswers->Texts(),
             QStringList({u"Failed to restore, Please try again."_s,
                          u"The restore operation has been completed successfully, please restart "_s
                          u"the application."_s}));
    QVERIFY(!FAnswers->FileRequests[0].Save);
    QVERIFY(GetDBName() != u"QMK.mdb"_s);
    QVERIFY(QFile::exists(FEnv->DataFolder() + GetDBName()));
}

// A server store is backed up with the server's tools: no file is asked for, and the message says
// where to turn, without the password.
void TestMainWindow::backupOfAServerStoreIsRefused()
{
    auto Form = StartMainWindow();
    QVERIFY(SetDBServer(u"postgresql://team:s3cret@db.example.org/history"_s));
    Form->BackupDBAction->trigger();
    Form->RestoreDBAction->trigger();
    QCOMPARE(FAnswers->FileRequests.size(), 0);
    const QStringList Texts = FAnswers->Texts();
    QCOMPARE(Texts.size(), 2);
    const QString Start =
        u"The history is kept on the database server postgresql://team@db.example.org:5432/history, "_s
        u"not in a file: "_s;
    QVERIFY2(Texts[0].startsWith(Start + u"back it up with the server's own tools"_s), qPrintable(Texts[0]));
    QVERIFY2(Texts[1].startsWith(Start + u"restore it with the server's own tools"_s), qPrintable(Texts[1]));
    for (const QString &Text : Texts) {
        QVERIFY(Text.contains(u"quillmark store copy"_s));
        QVERIFY(!Text.contains(u"s3cret"_s));
    }
    QCOMPARE(GetDBName(), QString(u"QMK.mdb"_s));
}

// A command that fails (here: the database has gone away) ends with its error shown through the
// program's message dialog and leaves everything as it was; the window goes on working.
void TestMainWindow::failingCommandsAreShownAndTheWindowGoesOn()
{
    const QString Root = MakeCountedProject();
    FEnv->WriteFile(Root + u"/c.py"_s, "z = 3\n");
    CountVersion(u"2"_s);
    const QString Other = FEnv->MakeTree(u"other"_s, {{u"x.css"_s, "a { }\n"}});
    TDirectorySelectForm::ChooseHook = [Other] { return Other; };
    auto Form = StartMainWindow();
    auto *Report = qobject_cast<TCodeLineReportSectionForm *>(Form->ActiveSection());
    QVERIFY(Report);
    const auto ShownVersions = [Report] {
        QStringList Names;
        for (int Row = 0; Row < Report->VersionTable->RowCount(); ++Row)
            Names << Report->VersionTable->Value(Row, 0).toString();
        return Names;
    };
    const QStringList Versions = ShownVersions();
    QCOMPARE(Versions, QStringList({u"2"_s, u"1"_s}));
    const QString Title = Form->windowTitle();

    const auto EditProjectDialog = [](const QString &AName) {
        WhenModal<TProjectEditForm>([AName](TProjectEditForm *Edit) {
            Edit->edtName->setText(AName);
            Edit->btnBrowse->click();
            Edit->btnOK->click();
        });
    };
    const QList<QPair<const char *, std::function<void()>>> Commands = {
        {"edit project",
         [&] {
             EditProjectDialog(u"Renamed"_s);
             Form->EditProjectInfoAction->trigger();
         }},
        {"new project",
         [&] {
             EditProjectDialog(u"New"_s);
             Form->NewProjectAction->trigger();
         }},
        {"change directory",
         [&] {
             WhenModal<TChangePathForm>([](TChangePathForm *Change) {
                 Change->btnBrowse->click();
                 Change->btnOK->click();
             });
             Form->ChangePathAction->trigger();
         }},
        {"rename version",
         [&] {
             Report->VersionTable->FocusRow(0);
             WhenModal<TRenameForm>([](TRenameForm *Rename) {
                 Rename->edtNewName->setText(u"renamed"_s);
                 Rename->btnOK->click();
             });
             Report->RenameAction->trigger();
         }},
        {"delete version",
         [&] {
             FAnswers->Answer(true);
             Report->DeleteAction->trigger();
         }},
    };
    FEnv->Manager().DataModule().DestroyInstance();
    for (const auto &[Name, Run] : Commands) {
        FAnswers->Clear();
        Run();
        QStringList Shown;
        for (const TDialogRequest &R : std::as_const(FAnswers->Requests))
            if (R.Kind == TDialogKind::dkInfo)
                Shown << R.Info;
        QVERIFY2(Shown == QStringList{u"The database is not open"_s},
                 qPrintable(QString::fromLatin1(Name) + u": "_s + Shown.join(u" | "_s)));
        QCOMPARE(ShownVersions(), Versions);
        QCOMPARE(Form->windowTitle(), Title);
        QCOMPARE(FEnv->Manager().Project().Path(), Root);
    }

    QVERIFY(FEnv->Manager().DataModule().InitialInstance());
    FAnswers->Clear();
    QVERIFY(WaitCheck(Form.get(), [&] { Form->CountItAction->trigger(); }));
    QCOMPARE(FAnswers->Texts(), QStringList({u"The current project has no changes."_s}));
    QCOMPARE(FEnv->Manager().ProjectVersionList().Count(), 2);
}

// The project's Git history comes in from the Project tab; the command is there only for a
// project inside a Git work tree.
void TestMainWindow::importHistoryFromTheProjectTab()
{
    const QString Root = FEnv->MakeTree(u"repo"_s, {{u"a.py"_s, "x = 1\n"}});
    RunGit(Root, {u"init"_s, u"-q"_s, u"-b"_s, u"main"_s});
    CommitAll(Root, u"first"_s, 1600000000);
    FEnv->WriteFile(Root + u"/b.js"_s, "var b;\n");
    CommitAll(Root, u"second"_s, 1600000100);
    RunGit(Root, {u"tag"_s, u"v1"_s});
    FEnv->Manager().NewProject(u"Demo"_s, Root, u""_s);
    CountVersion(u"now"_s);
    auto Form = StartMainWindow();
    QVERIFY(Form->ImportHistoryAction->isEnabled());
    QVERIFY(Form->ButtonOf(Form->ImportHistoryAction)->ScreenTipDescription().isEmpty());

    // A start date that cannot be read is refused, not taken for "from the first commit"; the
    // dialog stays open with the text, also after the focus has left the field.
    bool StayedOpen = false;
    QString Kept;
    WhenModal<THistoryImportForm>([&](THistoryImportForm *Import) {
        Import->edtSince->setFocus();
        QTest::keyClicks(Import->edtSince, u"last week"_s);
        QTest::mouseClick(Import->btnOK, Qt::LeftButton);
        StayedOpen = Import->isVisible();
        Kept = Import->edtSince->text();
        Import->btnCancel->click();
    });
    Form->ImportHistoryAction->trigger();
    QCOMPARE(Kept, u"last week"_s);
    QVERIFY(StayedOpen);
    QCOMPARE(FAnswers->Texts().size(), 1);
    QVERIFY2(FAnswers->Texts()[0].startsWith(u"The start date \"last week\" is not a date."_s),
             qPrintable(FAnswers->Texts()[0]));
    QCOMPARE(FEnv->Manager().ProjectVersionList().Count(), 1);
    FAnswers->Clear();

    WhenModal<THistoryImportForm>([](THistoryImportForm *Import) {
        Import->rbTaggedCommits->setChecked(true);
        Import->btnOK->click();
    });
    Form->ImportHistoryAction->trigger();
    QCOMPARE(FAnswers->Texts(), QStringList{u"Imported 1 version (0 commits skipped)."_s});
    QStringList Names;
    for (const auto &V : FEnv->Manager().ProjectVersionList())
        Names << V->Name();
    QCOMPARE(Names, (QStringList{u"now"_s, u"v1"_s}));
    auto *Versions = Form->findChild<TCodeLineReportSectionForm *>();
    QVERIFY(Versions);
    QCOMPARE(Versions->ProjectVersionList().Count(), 2); // the report shows them

    // Ticked, the commits imported before are counted again.
    FAnswers->Clear();
    WhenModal<THistoryImportForm>([](THistoryImportForm *Import) {
        QVERIFY(!Import->cbRecount->isChecked());
        Import->rbTaggedCommits->setChecked(true);
        Import->cbRecount->setChecked(true);
        Import->btnOK->click();
    });
    Form->ImportHistoryAction->trigger();
    QCOMPARE(FAnswers->Texts(), QStringList{u"Imported 0 versions and counted 1 again (0 commits skipped)."_s});

    // All commits: the first comes in, the tagged one was imported before; the summary says so.
    FAnswers->Clear();
    WhenModal<THistoryImportForm>([](THistoryImportForm *Import) { Import->btnOK->click(); });
    Form->ImportHistoryAction->trigger();
    QCOMPARE(
        FAnswers->Texts(),
        QStringList{u"Imported 1 version (1 commit skipped: it changed no counted file or was imported before)."_s});

    const QString Plain = FEnv->MakeTree(u"plain"_s, {{u"a.py"_s, "x = 1\n"}});
    WhenModal<TChangePathForm>([Plain](TChangePathForm *Change) {
        Change->edtNewPath->setText(Plain);
        Change->btnOK->click();
    });
    FAnswers->Answer(false); // count later
    Form->ChangePathAction->trigger();
    QVERIFY(!Form->ImportHistoryAction->isEnabled());
    // The disabled command says why.
    const QString Why = u"Not available: the project's folder is not in a Git repository."_s;
    QCOMPARE(Form->ButtonOf(Form->ImportHistoryAction)->ScreenTipDescription(), Why);
    QCOMPARE(Form->ImportHistoryAction->toolTip(), Why);
}

// An import's progress window has a Cancel button, which stops it after the version being stored;
// a count's window keeps its look.
void TestMainWindow::importCanBeStopped()
{
    const QString Root = FEnv->MakeTree(u"repo"_s, {{u"a.py"_s, "x = 1\n"}});
    RunGit(Root, {u"init"_s, u"-q"_s, u"-b"_s, u"main"_s});
    CommitAll(Root, u"first"_s, 1600000000);
    FEnv->Manager().NewProject(u"Demo"_s, Root, u""_s);
    CountVersion(u"now"_s);
    auto Form = StartMainWindow();
    {
        TCountingForm Count(Form.get());
        Count.InitialInstance();
        QVERIFY(Count.btnCancel->isHidden());
        QCOMPARE(Count.size(), QSize(417, 107));
    }
    TCountingForm Import(Form.get());
    Import.InitialInstance();
    Import.SetHistoryImport({});
    QVERIFY(!Import.btnCancel->isHidden());
    QCOMPARE(Import.btnCancel->text(), u"&Cancel"_s);
    // Stopped before its first commit: nothing is stored.
    Import.btnCancel->click();
    QVERIFY(!Import.btnCancel->isEnabled());
    QCOMPARE(Import.lblCounting->text(), u"Stopping..."_s);
    Import.exec();
    QVERIFY(Import.Error().isEmpty());
    QVERIFY(Import.ImportResult().Stopped);
    QCOMPARE(ImportSummary(Import.ImportResult()),
             u"The import was stopped. Imported 0 versions (0 commits skipped)."_s);
    QCOMPARE(FEnv->Manager().ProjectVersionList().Count(), 1);
}

void TestMainWindow::helpAboutAndShutDown()
{
    MakeCountedProject();
    auto Form = StartMainWindow();
    const QString HelpPage = GetProgramFolder() + u"pythonscreenshot.htm"_s;
    QTest::keyClick(Form.get(), Qt::Key_F1);
    QCOMPARE(FEnv->VisitedLinks, QStringList({HelpPage}));
    QVERIFY(FAnswers->Requests.isEmpty());
    // Without a browser the user learns where the page is, instead of nothing happening.
    FEnv->LinksOpen = false;
    QTest::keyClick(Form.get(), Qt::Key_F1);
    QCOMPARE(FEnv->VisitedLinks.size(), 2);
    QCOMPARE(FAnswers->Texts(),
             QStringList({u"No program could be started to open the file. Please open it by hand:\n"_s + HelpPage}));
    QVERIFY(QFileInfo(HelpPage).isAbsolute());
    QString AboutCaption;
    WhenModal<TAboutForm>([&](TAboutForm *About) {
        AboutCaption = About->windowTitle();
        About->accept();
    });
    Form->AboutAction->trigger();
    QCOMPARE(AboutCaption, QString(u"About Quillmark Pro - Python Version"_s));
    QCOMPARE(FCompactions, 0);
    Form.reset();
    QCOMPARE(FCompactions, 1);
}

QTEST_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"
