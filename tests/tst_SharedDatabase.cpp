// The desktop program and the real quillmark executable on one database file: what the command
// line stores shows in the window once it is activated or runs a command, the user's selection
// stays, the completion dialog proposes a name after the command line's, and a name the command
// line takes meanwhile is refused without closing the dialog.
#include "CodeLineReportSectionFrm.h"
#include "CountCompleteFrm.h"
#include "CountingFrm.h"
#include "FirstProjectSectionFrm.h"
#include "GridViewClasses.h"
#include "GuiTestUtils.h"
#include "MainDM.h"
#include "MainFrm.h"
#include "PieChartSectionFrm.h"
#include "ProjectVersionEditFrm.h"
#include "TestCliUtils.h"
#include "VersionCommentsSectionFrm.h"
#include "VersionCompareReportSectionFrm.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// A dialog whose name another program takes right after the dialog has looked it up, as if it
// had stored a version between the look and the store.
template <typename TForm> class TRacedForm : public TForm
{
public:
    mutable std::function<void()> TakeName;

protected:
    bool NameIsUsed() const override
    {
        const bool Used = TForm::NameIsUsed();
        if (TakeName)
            std::exchange(TakeName, nullptr)();
        return Used;
    }
};

// What a report shows of the versions and which one the user has selected there.
struct TShownVersions
{
    QStringList Names;
    QString Selected;
};

} // namespace

class TestSharedDatabase : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FTemp;
    std::unique_ptr<TGuiTestEnvironment> FEnv;
    std::unique_ptr<TDialogAnswers> FAnswers;
    QString FRoot;

    // The real command line on the window's database.
    bool Cli(const QStringList &AArguments)
    {
        return Ok(RunProgram(QStringLiteral(QMK_QUILLMARK),
                             QStringList{u"--data-folder"_s, FEnv->DataFolder()} + AArguments, FTemp.path()));
    }
    bool CliStores(const QString &AName) { return Cli({u"recount"_s, u"--force"_s, u"--name"_s, AName}); }

    // Project "Demo" with version "1" of two files and "2" of three.
    void MakeTwoVersions()
    {
        FRoot = FEnv->MakeTree(u"src"_s, {{u"a.py"_s, "x = 1\n# c\n\n"}, {u"b.js"_s, "var y;\n"}});
        FEnv->Manager().NewProject(u"Demo"_s, FRoot, QString());
        CountVersion(u"1"_s);
        FEnv->WriteFile(FRoot + u"/c.py"_s, "z = 3\n");
        CountVersion(u"2"_s);
    }

    QStringList StoredNames()
    {
        TProjectVersionList Stored;
        FEnv->Manager().RefreshProjectVersionList(Stored, 0, 0, QString(), QString());
        QStringList Names;
        for (const auto &V : Stored)
            Names << V->Name();
        return Names;
    }

    static QStringList Column(TGridView *AGrid, int AColumn)
    {
        QStringList Names;
        for (int Row = 0; Row < AGrid->RowCount(); ++Row)
            Names << AGrid->DisplayText(Row, AColumn);
        return Names;
    }

    // The grid of the report where the user picks a version, and its column of names.
    static std::pair<TGridView *, int> VersionGrid(TSectionBaseForm *ASection)
    {
        if (auto *S = qobject_cast<TCodeLineReportSectionForm *>(ASection))
            return {S->VersionTable, 0};
        if (auto *S = qobject_cast<TPieChartSectionForm *>(ASection))
            return {S->VersionTable, 0};
        if (auto *S = qobject_cast<TVersionCommentsSectionForm *>(ASection))
            return {S->MainGrid, 1};
        if (auto *S = qobject_cast<TVersionCompareReportSectionForm *>(ASection))
            return {S->HistoryVersionTable, 0};
        return {nullptr, 0};
    }

    static const TProjectVersion *SelectedIn(TSectionBaseForm *ASection)
    {
        if (auto *S = qobject_cast<TCodeLineReportSectionForm *>(ASection))
            return S->SelectedVersion();
        if (auto *S = qobject_cast<TPieChartSectionForm *>(ASection))
            return S->SelectedVersion();
        if (auto *S = qobject_cast<TVersionCommentsSectionForm *>(ASection))
            return S->SelectedVersion();
        if (auto *S = qobject_cast<TVersionCompareReportSectionForm *>(ASection))
            return S->HistoryVersion();
        return nullptr;
    }

    static TShownVersions Shown(TSectionBaseForm *ASection)
    {
        const auto [Grid, NameColumn] = VersionGrid(ASection);
        const TProjectVersion *Selected = SelectedIn(ASection);
        return {Grid ? Column(Grid, NameColumn) : QStringList(), Selected ? Selected->Name() : QString()};
    }

    // Presses OK; a name refused there gives way to one nobody has, so that the test goes on.
    static void CloseWithOK(TCountCompleteForm *AForm)
    {
        AForm->btnOK->click();
        if (AForm->isVisible()) {
            AForm->edtVersion->setText(u"refused "_s + AForm->edtVersion->text());
            AForm->btnOK->click();
        }
    }

    // Runs Count It! on a changed project; AAnswer answers the completion dialog (by default OK
    // with the proposed name). Returns the proposed name.
    QString CountThroughWindow(TMainForm *AForm, const std::function<void(TCountCompleteForm *)> &AAnswer = CloseWithOK)
    {
        FEnv->WriteFile(FRoot + u"/d%1.py"_s.arg(FEnv->Manager().ProjectVersionList().Count()), "w = 4\n");
        QString Proposed;
        WhenModal<TCountCompleteForm>([&](TCountCompleteForm *Form) {
            Proposed = Form->edtVersion->text();
            AAnswer(Form);
        });
        QSignalSpy Done(AForm, &TMainForm::ModificationCheckDone);
        AForm->CountItAction->trigger();
        if (Done.isEmpty() && !Done.wait(20000))
            qWarning("the count did not end");
        return Proposed;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(FTemp.isValid());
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

    void versionStoredElsewhereShows_data();
    void versionStoredElsewhereShows();
    void countWhileAnotherProgramStores();
    void nameTakenWhileCompletionDialogIsOpen();
    void storeRefusesNameTakenAfterTheLook_data();
    void storeRefusesNameTakenAfterTheLook();
    void projectChangedElsewhere_data();
    void projectChangedElsewhere();
};

// The user has picked the older version "1"; the command line stores "3". Only after the window
// was activated or ran a command does the report list "3", with "1" still selected.
void TestSharedDatabase::versionStoredElsewhereShows_data()
{
    QTest::addColumn<int>("report");
    QTest::addColumn<bool>("activate"); // else a command runs
    QTest::newRow("code line report, window activated") << int(TMainForm::skCodeLineReport) << true;
    QTest::newRow("code line report, a command runs") << int(TMainForm::skCodeLineReport) << false;
    QTest::newRow("pie chart, window activated") << int(TMainForm::skPieChart) << true;
    QTest::newRow("version comments, window activated") << int(TMainForm::skVersionComments) << true;
    QTest::newRow("version comparison, a command runs") << int(TMainForm::skVersionCompare) << false;
}

void TestSharedDatabase::versionStoredElsewhereShows()
{
    QFETCH(int, report);
    QFETCH(bool, activate);
    MakeTwoVersions();
    auto Form = StartMainWindow();
    const QList<QAction *> Reports = {nullptr, Form->CodeLineReportAction, Form->PieChartAction,
                                      Form->VersionCompareReportAction, Form->VersionCommentsAction};
    Reports[report]->trigger();
    TSectionBaseForm *Section = Form->ActiveSection();
    QCOMPARE(Section, Form->Section(TMainForm::TSectionKind(report)));
    TGridView *Grid = VersionGrid(Section).first;
    Grid->FocusRow(int(Shown(Section).Names.indexOf(u"1"_s)));
    QCOMPARE(Shown(Section).Selected, QString(u"1"_s));

    QVERIFY(CliStores(u"3"_s));
    QCoreApplication::processEvents();
    QCOMPARE(Shown(Section).Names.size(), 2); // nothing has looked yet
    if (activate) {
        Reactivate(Form.get());
    } else {
        QTest::keyClick(Form.get(), Qt::Key_F1); // Help: reloads nothing itself
        QCOMPARE(FEnv->VisitedLinks.size(), 1);
    }
    QTRY_COMPARE(Shown(Section).Names.size(), 3);
    QCOMPARE(Form->ActiveSection(), Section);
    QCOMPARE(Shown(Section).Selected, QString(u"1"_s));
    if (auto *Code = qobject_cast<TCodeLineReportSectionForm *>(Section))
        QCOMPARE(Code->SourceFileTable->RowCount(), 2); // the files of "1"
    if (auto *Compare = qobject_cast<TVersionCompareReportSectionForm *>(Section)) {
        QCOMPARE(Compare->CurrentVersion()->Name(), QString(u"2"_s));
        QCOMPARE(Compare->lblCompare->text(), QString(u"2 <-> 1"_s));
    }
    QCOMPARE(FEnv->Manager().Project().LastVersion(), QString(u"3"_s));

    QCOMPARE(CountThroughWindow(Form.get()), QString(u"4"_s));
    QCOMPARE(StoredNames(), QStringList({u"4"_s, u"3"_s, u"2"_s, u"1"_s}));
    QVERIFY(FAnswers->Requests.isEmpty());
}

// The command line stores "3" while the window counts: the dialog proposes "4" and names the
// version the window counted, also when the command line's is the newer one.
void TestSharedDatabase::countWhileAnotherProgramStores()
{
    MakeTwoVersions();
    auto Form = StartMainWindow();
    bool Stored = false;
    WhenModal<TCountingForm>([&](TCountingForm *) { Stored = CliStores(u"3"_s); });
    const QString Proposed = CountThroughWindow(Form.get(), [](TCountCompleteForm *Complete) {
        Complete->memComment->setPlainText(u"counted here"_s);
        CloseWithOK(Complete);
    });
    QVERIFY(Stored);
    QCOMPARE(Proposed, QString(u"4"_s));

    TProjectVersionList Versions;
    FEnv->Manager().RefreshProjectVersionList(Versions, 0, 0, QString(), QString());
    QStringList Names;
    for (const auto &V : Versions)
        Names << V->Name() + u':' + V->Comment();
    Names.sort();
    QCOMPARE(Names, QStringList({u"1:"_s, u"2:"_s, u"3:"_s, u"4:counted here"_s}));
    QVERIFY(FAnswers->Requests.isEmpty());
}

// The command line takes the name the completion dialog proposes while it is open: OK refuses
// it, the dialog stays open, and another name is accepted.
void TestSharedDatabase::nameTakenWhileCompletionDialogIsOpen()
{
    MakeTwoVersions();
    auto Form = StartMainWindow();
    QStringList Steps;
    CountThroughWindow(Form.get(), [&](TCountCompleteForm *Complete) {
        const QString Proposed = Complete->edtVersion->text();
        Steps << Proposed;
        if (!CliStores(Proposed))
            Steps << u"command line failed"_s;
        Complete->btnOK->click();
        Steps << QString(u"open %1"_s).arg(Complete->isVisible());
        Complete->edtVersion->setText(u"mine"_s);
        Complete->btnOK->click();
        Steps << QString(u"open %1"_s).arg(Complete->isVisible());
        if (Complete->isVisible())
            CloseWithOK(Complete); // lets a failing test end
    });
    QCOMPARE(Steps, QStringList({u"3"_s, u"open 1"_s, u"open 0"_s}));
    QCOMPARE(FAnswers->Texts(), QStringList{u"This version exists"_s});
    QCOMPARE(StoredNames(), QStringList({u"3"_s, u"mine"_s, u"2"_s, u"1"_s}));
}

// The command line takes the name between the dialog's look and its store: the store refuses,
// the dialog shows "This version exists" and stays open, and another name is accepted.
void TestSharedDatabase::storeRefusesNameTakenAfterTheLook_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("completion dialog, OK") << u"completion ok"_s;
    QTest::newRow("completion dialog, closed") << u"completion close"_s;
    QTest::newRow("version edit dialog") << u"edit"_s;
}

void TestSharedDatabase::storeRefusesNameTakenAfterTheLook()
{
    QFETCH(QString, dialog);
    MakeTwoVersions();
    bool Taken = false;
    if (dialog != u"edit") {
        TCountThread Count(FEnv->Manager(), nullptr); // stored without a name
        Count.Execute();
        const QString CountedID = FEnv->Manager().LastVersion()->ID();
        TRacedForm<TCountCompleteForm> Complete;
        Complete.InitialInstance();
        QCOMPARE(Complete.edtVersion->text(), QString(u"3"_s));
        Complete.TakeName = [&] { Taken = CliStores(u"3"_s); };
        Complete.show();
        const auto Close = [&] {
            if (dialog == u"completion ok")
                Complete.btnOK->click();
            else
                Complete.close();
        };
        Close();
        QVERIFY(Taken);
        QVERIFY(Complete.isVisible());
        Complete.edtVersion->setText(u"mine"_s);
        Close();
        QVERIFY(!Complete.isVisible());
        QCOMPARE(FEnv->Manager().ProjectVersionList().FindItemByID(CountedID)->Name(), QString(u"mine"_s));
        QCOMPARE(StoredNames(), QStringList({u"3"_s, u"mine"_s, u"2"_s, u"1"_s}));
    } else {
        TProjectVersion Version;
        Version.Clone(*FEnv->Manager().ProjectVersionList().Items(1));
        TRacedForm<TProjectVersionEditForm> Edit;
        Edit.InitialInstance(Version);
        Edit.TakeName = [&] { Taken = CliStores(u"x"_s); };
        Edit.edtName->setText(u"x"_s);
        Edit.btnOK->click();
        QVERIFY(Taken);
        QVERIFY(Edit.result() != QDialog::Accepted);
        QCOMPARE(Version.Name(), QString(u"1"_s)); // the caller's copy changes only once stored
        Edit.edtName->setText(u"y"_s);
        Edit.btnOK->click();
        QCOMPARE(Edit.result(), int(QDialog::Accepted));
        QCOMPARE(Version.Name(), QString(u"y"_s));
        QCOMPARE(StoredNames(), QStringList({u"x"_s, u"2"_s, u"y"_s}));
    }
    QCOMPARE(FAnswers->Texts(), QStringList{u"This version exists"_s});
}

// The window keeps its project while it is there, whatever is opened elsewhere; once it is
// deleted elsewhere the window shows the project a start would open, or the first-run section.
void TestSharedDatabase::projectChangedElsewhere_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("versions"); // shown in the code line report
    const QString Program = u" - Quillmark Pro - Python Version 7.5"_s;
    QTest::newRow("renamed") << u"rename"_s << u"Renamed"_s + Program << QStringList{u"2"_s, u"1"_s};
    QTest::newRow("another opened") << u"open other"_s << u"Demo"_s + Program << QStringList{u"2"_s, u"1"_s};
    QTest::newRow("deleted") << u"delete"_s << u"Other"_s + Program << QStringList{};
    QTest::newRow("all deleted") << u"delete all"_s << u"Quillmark Pro - Python Version 7.5"_s << QStringList{};
}

void TestSharedDatabase::projectChangedElsewhere()
{
    QFETCH(QString, change);
    QFETCH(QString, title);
    QFETCH(QStringList, versions);
    MakeTwoVersions();
    auto Form = StartMainWindow();
    auto *Report = qobject_cast<TCodeLineReportSectionForm *>(Form->ActiveSection());
    QVERIFY(Report);
    const QString Other = FEnv->MakeTree(u"other"_s, {{u"x.css"_s, "a { }\n"}});
    if (change == u"rename") {
        QVERIFY(Cli({u"project"_s, u"edit"_s, u"Demo"_s, u"--name"_s, u"Renamed"_s}));
    } else if (change == u"open other") {
        QVERIFY(Cli({u"project"_s, u"new"_s, u"Other"_s, Other}));
    } else if (change == u"delete") {
        QVERIFY(Cli({u"project"_s, u"new"_s, u"Other"_s, Other}));
        QVERIFY(Cli({u"project"_s, u"delete"_s, u"Demo"_s}));
    } else {
        // The command line never deletes the opened project; another program might.
        TMainDataModule Elsewhere;
        QVERIFY(Elsewhere.InitialInstance());
        Elsewhere.ExecQuery(u"Update Project Set IsDelete = 1"_s);
    }
    Reactivate(Form.get());
    QCoreApplication::processEvents(); // the reload waits in the event loop
    QVERIFY(!FEnv->Manager().ReloadIfChangedElsewhere()); // the window has looked
    QCOMPARE(Form->windowTitle(), title);
    const bool FirstRun = change == u"delete all";
    QCOMPARE(qobject_cast<TFirstProjectSectionForm *>(Form->ActiveSection()) != nullptr, FirstRun);
    QCOMPARE(Form->CountItAction->isEnabled(), !FirstRun);
    if (!FirstRun) {
        QCOMPARE(Form->ActiveSection(), Report);
        QCOMPARE(Column(Report->VersionTable, 0), versions);
    }
    QVERIFY(FAnswers->Requests.isEmpty());
}

QTEST_MAIN(TestSharedDatabase)
#include "tst_SharedDatabase.moc"
