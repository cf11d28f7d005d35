// The project explorer, the project dialogs, the directory chooser and the first-run section.

#include "GuiTestUtils.h"

#include "ChangePathFrm.h"
#include "CommandListenerClasses.h"
#include "DirectorySelectFrm.h"
#include "FirstProjectSectionFrm.h"
#include "FormUtils.h"
#include "GridViewClasses.h"
#include "ProjectDataSource.h"
#include "ProjectEditFrm.h"
#include "ProjectFrm.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QFileSystemModel>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

// Counts the CountIt() calls that reach it, so the first-run tests can tell whether choosing a
// directory asked for a count: 0 after a cancelled chooser, 1 after a chosen folder.
class TFakeCommandListener : public ICommandListener
{
public:
    void CountIt() override { ++Count; }
    int Count = 0;
};

// Answers the directory chooser with the given paths in turn (empty = cancelled).
class TDirectoryAnswers
{
public:
    // Replaces the static ChooseHook, so one instance at a time: a second would overwrite the
    // hook, and whichever is destroyed first would clear it for both.
    explicit TDirectoryAnswers(QStringList APaths) : FPaths(std::move(APaths))
    {
        // The lambda keeps a raw pointer to this object, which must therefore stay in scope for as
        // long as a chooser may be asked.
        TDirectorySelectForm::ChooseHook = [this] {
            ++Asked;
            // takeFirst() must not be called on an empty list, so a chooser asked more often than
            // there are paths gets an empty string, the same answer as a cancel.
            return FPaths.isEmpty() ? QString() : FPaths.takeFirst();
        };
    }
    // Without this the hook would keep pointing at a destroyed object, and the next chooser to be
    // asked would call into it.
    ~TDirectoryAnswers() { TDirectorySelectForm::ChooseHook = nullptr; }
    // Cancelled and surplus requests count too, because the counter rises before an answer is
    // picked.
    int Asked = 0;

private:
    QStringList FPaths;
};

// The projects as stored, by name.
QStringList StoredNames(TQMKManager &AManager)
{
    // Reads a fresh list through the manager instead of a form's grid, so a test can compare what
    // is stored with what is shown. The names keep the order in which RefreshProjectList delivers
    // them.
    TProjectList List;
    AManager.RefreshProjectList(List);
    QStringList Result;
    for (const auto &Project : List)
        Result << Project->Name();
    return Result;
}

// Joins the names of the projects marked as opened. A comparison with a single name thus also
// checks that no second one is open: with Alpha and Beta both open the result would be
// "AlphaBeta". With none open it is empty.
QString OpenedName(TQMKManager &AManager)
{
    TProjectList List;
    AManager.RefreshProjectList(List);
    QString Result;
    for (const auto &Project : List)
        if (Project->IsOpened() == 1)
            Result += Project->Name();
    return Result;
}

// Compares with column 1, the name column of TProjectDataSource, and returns the first match or
// -1. Looking rows up by name keeps the tests independent of the sort order.
int RowOfName(TGridView *AGrid, const QString &AName)
{
    for (int Row = 0; Row < AGrid->RowCount(); ++Row)
        if (AGrid->DisplayText(Row, 1) == AName)
            return Row;
    return -1;
}

// A negative focused row means that no row has the focus. It gives an empty name, and the grid is
// not asked for the text of a row that does not exist.
QString FocusedName(TGridView *AGrid)
{
    return AGrid->FocusedRow() < 0 ? QString() : AGrid->DisplayText(AGrid->FocusedRow(), 1);
}

} // namespace

// Qt Test runs the private slots, and a slot ending in _data fills the table of rows for its
// namesake. MakeProjects stands in the plain private section so that it is not taken for a test.
// Tests that need a store build their own TGuiTestEnvironment and usually call MakeProjects next;
// forms come after that, since they read the projects in InitialInstance().
class TestProjectDialogs : public QObject
{
    Q_OBJECT

private:
    // Alpha and Gamma stored, Beta created last and therefore opened and current.
    void MakeProjects(TGuiTestEnvironment &AEnv)
    {
        // Gamma goes in before Alpha on purpose: the tests expect Alpha, Beta, Gamma, which then
        // can't be mere insertion order. These two get no notes and are only stored, not opened.
        for (const char *Name : {"Gamma", "Alpha"}) {
            TProject Project;
            Project.SetName(QString::fromLatin1(Name));
            Project.SetPath(AEnv.DataFolder() + QString::fromLatin1(Name));
            AEnv.Manager().InsertOrUpdateProject(Project);
        }
        // Must stay the last call, because NewProject also makes its project the opened and
        // current one. The text "notes" is what explorerEdits expects to find when Beta was not
        // changed.
        AEnv.Manager().NewProject(QStringLiteral("Beta"), AEnv.DataFolder() + QStringLiteral("Beta"),
                                  QStringLiteral("notes"));
    }

private Q_SLOTS:
    // Checks the column order that the other tests rely on by number: 0 opened, 1 name, 2 path, 3
    // last version, 4 file count, 5 count time, 6 notes. Rows are added to and deleted from the
    // list itself, and the data source has to follow without being told by the test.
    void dataSourceValues()
    {
        TProjectList List;
        TProjectDataSource DataSource(List);
        // Seven captions, one for each of the columns 0 to 6.
        DataSource.SetCaptions(QStringList(7, QStringLiteral("c")));
        // Attached while the list is still empty, so that it watches the two additions and the
        // deletion below and reports a model that announces its row changes wrongly.
        QAbstractItemModelTester Tester(&DataSource, QAbstractItemModelTester::FailureReportingMode::QtTest);

        auto Counted = std::make_unique<TProject>();
        Counted->SetName(QStringLiteral("P"));
        Counted->SetPath(QStringLiteral("/src/p"));
        Counted->SetLastVersion(QStringLiteral("v2"));
        Counted->SetLastFileNumber(12);
        Counted->SetLastCountTime(EncodeDateTime(2024, 3, 5, 14, 30, 15));
        Counted->SetNotes(QStringLiteral("n"));
        Counted->SetIsOpened(1);
        List.Add(std::move(Counted));
        // A project with nothing set stands for one that was never counted; row 1 below shows how
        // its missing values come out.
        List.Add(std::make_unique<TProject>());
        QCOMPARE(DataSource.rowCount(), 2);

        QCOMPARE(DataSource.GetValue(0, 0), QVariant(1));
        QCOMPARE(DataSource.GetValue(0, 1), QVariant(QStringLiteral("P")));
        QCOMPARE(DataSource.GetValue(0, 2), QVariant(QStringLiteral("/src/p")));
        QCOMPARE(DataSource.GetValue(0, 3), QVariant(QStringLiteral("v2")));
        QCOMPARE(DataSource.GetValue(0, 4), QVariant(12));
        // The type is checked apart from the value because toDateTime() would also convert a
        // suitable string, so the next comparison alone would not prove that the variant holds a
        // real date and time.
        QCOMPARE(DataSource.GetValue(0, 5).typeId(), QMetaType::QDateTime);
        QCOMPARE(DataSource.GetValue(0, 5).toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15)));
        QCOMPARE(DataSource.GetValue(0, 6), QVariant(QStringLiteral("n")));
        // Column 7 is one past the last column and must give an invalid variant, not an empty
        // text.
        QVERIFY(!DataSource.GetValue(0, 7).isValid());
        // Never counted: no time rather than 1899-12-30.
        QVERIFY(!DataSource.GetValue(1, 5).isValid());
        // Unlike the missing count time, "not opened" is a value of its own: a valid 0, not an
        // invalid variant.
        QCOMPARE(DataSource.GetValue(1, 0), QVariant(0));

        // Removes the first of the two rows, so the remaining one moves from row 1 to row 0 while
        // the tester looks on.
        List.Delete(0);
        QCOMPARE(DataSource.rowCount(), 1);
    }

    // Opens the explorer on the three stored projects and checks that the focus goes to the
    // current project instead of the first row, and that the buttons depend on the focused row.
    void explorerStartsOnCurrentProject()
    {
        TGuiTestEnvironment Env;
        MakeProjects(Env);
        TProjectForm Form;
        Form.InitialInstance();
        QAbstractItemModelTester Tester(Form.ProjectGrid->DataSource(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);

        QCOMPARE(Form.windowTitle(), QStringLiteral("Project Explorer"));
        QCOMPARE(Form.ProjectGrid->RowCount(), 3);
        // Alpha was stored second but is shown first, so the grid's rows are in order of name.
        QCOMPARE(Form.ProjectGrid->DisplayText(0, 1), QStringLiteral("Alpha"));
        // Beta sits in row 1, so this can't pass by the focus simply resting on the first row.
        QCOMPARE(FocusedName(Form.ProjectGrid), QStringLiteral("Beta"));
        // The opened project can be neither opened again nor deleted through the buttons.
        QVERIFY(!Form.btnOpen->isEnabled());
        QVERIFY(!Form.btnDelete->isEnabled());
        QVERIFY(Form.btnAdd->isEnabled() && Form.btnEdit->isEnabled() && Form.btnCancel->isEnabled());

        // Moving the focus from code must update the buttons just as a click does; no mouse event
        // is sent here.
        Form.ProjectGrid->FocusRow(RowOfName(Form.ProjectGrid, QStringLiteral("Gamma")));
        QVERIFY(Form.btnOpen->isEnabled());
        QVERIFY(Form.btnDelete->isEnabled());
    }

    // The grid shows the window's face; every caption, and the count time of the opened project
    // in bold, fits its column in it.
    void explorerColumnsFitTheirTexts()
    {
        TGuiTestEnvironment Env;
        MakeProjects(Env);
        // The project needs a real folder with a file in it, so that the count below has something
        // to work on and leaves a count time behind.
        const QString Tree = Env.MakeTree(u"delta"_s, {{u"a.py"_s, "x = 1\n"}});
        // Makes Delta the current project before the count. It takes over from Beta as the opened
        // one, which is why its row is the bold one measured below.
        Env.Manager().NewProject(u"Delta"_s, Tree, QString());
        CountVersion(u"Release 2026.12"_s);
        TProjectForm Form;
        Form.InitialInstance();
        // The form is shown and exposed first, so that fonts and column widths are those the user
        // sees and not those of a window that was never laid out.
        Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Form));

        const QHeaderView *Header = Form.ProjectGrid->Table()->horizontalHeader();
        QCOMPARE(QFontInfo(Header->font()).family(), QFontInfo(Form.font()).family());
        QCOMPARE(Header->font().pointSize(), Form.font().pointSize());
        QCOMPARE(Form.ProjectGrid->Table()->font().pointSize(), Form.font().pointSize());
        const QFontMetrics Caption(Header->font());
        // The 8 is twice the margin of 4: a caption 60 pixels wide needs a column of at least 68.
        // On failure the message names the caption that does not fit.
        for (int Column = 0; Column < Header->count(); ++Column) {
            const QString Text = Form.ProjectGrid->Column(Column).Caption;
            // The header keeps a margin of 4 pixels on either side.
            QVERIFY2(Caption.horizontalAdvance(Text) + 8 <= Header->sectionSize(Column), qPrintable(Text));
        }
        const int CountTimeColumn = 5;
        const QString Time = Form.ProjectGrid->DisplayText(RowOfName(Form.ProjectGrid, u"Delta"_s), CountTimeColumn);
        // An empty text has no width and would fit any column, so without this check the
        // comparison below could pass without proving anything.
        QVERIFY(!Time.isEmpty());
        // Measured in bold because the opened project's row is drawn that way, and bold digits may
        // be wider than the plain ones.
        const QFontMetrics Bold(BoldFont(Form.ProjectGrid->Table()->font()));
        QVERIFY2(Bold.horizontalAdvance(Time) + 6 <= Header->sectionSize(CountTimeColumn), qPrintable(Time));
    }

    // With an empty store the explorer must still open, with no row to act on. The dialog answers
    // are in place only to record requests; none is queued, because none should be needed.
    void explorerWithoutProjects()
    {
        TGuiTestEnvironment Env;
        TDialogAnswers Answers;
        TProjectForm Form;
        Form.InitialInstance();
        QCOMPARE(Form.ProjectGrid->RowCount(), 0);
        QVERIFY(!Form.btnOpen->isEnabled());
        QVERIFY(!Form.btnDelete->isEnabled());
        // Without a row, Edit shows nothing (a dialog would block here) and Delete asks nothing.
        Form.btnEdit->click();
        // click() does nothing on a disabled button, so this also holds Delete to the disabled
        // state checked above.
        Form.btnDelete->click();
        QVERIFY(Answers.Requests.isEmpty());
        // Rejected is also what a dialog reports before it is closed, so this shows that neither
        // click ended the explorer with another result.
        QCOMPARE(Form.result(), int(QDialog::Rejected));
    }

    // Selects a row with the mouse and opens it with the button, then checks the dialog's result,
    // the manager's current project and the stored opened mark, which have to agree.
    void explorerOpensProject()
    {
        TGuiTestEnvironment Env;
        MakeProjects(Env);
        TProjectForm Form;
        Form.InitialInstance();
        // Needed before the click: the cell rectangles used as mouse targets are only meaningful
        // once the table has been laid out in a window.
        Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Form));

        // A click on another row enables Open (the click focuses before it selects).
        QTableView *Table = Form.ProjectGrid->Table();
        const int AlphaRow = RowOfName(Form.ProjectGrid, QStringLiteral("Alpha"));
        // Mouse events go to the viewport, not to the table itself, because visualRect() gives its
        // rectangle in viewport coordinates.
        QTest::mouseClick(Table->viewport(), Qt::LeftButton, {},
                          Table->visualRect(Table->model()->index(AlphaRow, 1)).center());
        QCOMPARE(FocusedName(Form.ProjectGrid), QStringLiteral("Alpha"));
        QVERIFY(Form.btnOpen->isEnabled());

        Form.btnOpen->click();
        // Opening ends the explorer with mrYes, while adding a project ends it with Accepted (see
        // explorerAdds), so a caller can tell the two apart.
        QCOMPARE(Form.result(), mrYes);
        QCOMPARE(Env.Manager().Project().Name(), QStringLiteral("Alpha"));
        QCOMPARE(OpenedName(Env.Manager()), QStringLiteral("Alpha"));
    }

    // A double click takes a way of its own past the disabled Open button: on the project already
    // open it still closes the explorer with mrYes, and Beta stays the opened one.
    void explorerDoubleClickReopensOpenedProject()
    {
        TGuiTestEnvironment Env;
        MakeProjects(Env);
        TProjectForm Form;
        Form.InitialInstance();
        Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Form));
        QTableView *Table = Form.ProjectGrid->Table();
        const int BetaRow = RowOfName(Form.ProjectGrid, QStringLiteral("Beta"));
        QVERIFY(!Form.btnOpen->isEnabled());
        // Aims at the path column, so a double click must work outside the name as well.
        const QPoint Cell = Table->visualRect(Table->model()->index(BetaRow, 2)).center();
        QTest::mouseClick(Table->viewport(), Qt::LeftButton, {}, Cell);
        QTest::mouseDClick(Table->viewport(), Qt::LeftButton, {}, Cell);
        QCOMPARE(Form.result(), mrYes);
        QCOMPARE(Env.Manager().Project().Name(), QStringLiteral("Beta"));
        QCOMPARE(OpenedName(Env.Manager()), QStringLiteral("Beta"));
    }

    // Runs the Add button twice, cancelled and confirmed. The confirmed run goes through the edit
    // form and the directory chooser, and the new project then has to be stored, opened and
    // current.
    void explorerAdds()
    {
        TGuiTestEnvironment Env;
        MakeProjects(Env);
        // One path is enough: the cancelled run closes the edit form without pressing Browse, so
        // the answer is still there for the second run.
        TDirectoryAnswers Directories({Env.DataFolder() + QStringLiteral("Delta")});
        TProjectForm Form;
        Form.InitialInstance();

        // Cancelled: nothing stored, the explorer stays.
        WhenModal<TProjectEditForm>([](TProjectEditForm *AEdit) {
            AEdit->edtName->setText(QStringLiteral("Never"));
            AEdit->btnCancel->click();
        });
        // The action for the edit form has to be registered before this click, which does not
        // return until that form is closed.
        Form.btnAdd->click();
        QCOMPARE(Form.result(), int(QDialog::Rejected));
        QCOMPARE(StoredNames(Env.Manager()), QStringList({u"Alpha"_s, u"Beta"_s, u"Gamma"_s}));

        // Filled from inside the edit form and read after the click has returned. Capturing it by
        // reference works because this variable outlives the form.
        QString Caption;
        WhenModal<TProjectEditForm>([&Caption](TProjectEditForm *AEdit) {
            Caption = AEdit->windowTitle();
            AEdit->edtName->setText(QStringLiteral("Delta"));
            // Browse has to come before OK, because OK stays disabled until there is both a name
            // and a directory, and a click on it would then do nothing.
            AEdit->btnBrowse->click();
            AEdit->btnOK->click();
        });
        Form.btnAdd->click();
        QCOMPARE(Caption, QStringLiteral("New Project"));
        QCOMPARE(Form.result(), int(QDialog::Accepted));
        QCOMPARE(StoredNames(Env.Manager()), QStringList({u"Alpha"_s, u"Beta"_s, u"Delta"_s, u"Gamma"_s}));
        QCOMPARE(OpenedName(Env.Manager()), QStringLiteral("Delta"));
        QCOMPARE(Env.Manager().Project().Name(), QStringLiteral("Delta"));
        QCOMPARE(Env.Manager().Project().Path(), Env.DataFolder() + QStringLiteral("Delta"));
        // The ID comes from storing the project, not from the dialog:
        // projectDialogStoresTrimmedName shows that an accepted form leaves it empty.
        QVERIFY(!Env.Manager().Project().ID().isEmpty());
    }

    // CurrentName is the name expected for the manager's current project afterwards, not for the
    // edited row: editing Gamma leaves Beta current, while editing Beta makes it "Beta 2".
    void explorerEdits_data()
    {
        QTest::addColumn<QString>("Row");
        QTest::addColumn<bool>("Confirm");
        QTest::addColumn<QString>("CurrentName");
        QTest::newRow("opened project") << "Beta" << true << "Beta 2";
        QTest::newRow("other project") << "Gamma" << true << "Beta";
        QTest::newRow("cancelled") << "Beta" << false << "Beta";
    }

    void explorerEdits()
    {
        QFETCH(QString, Row);
        QFETCH(bool, Confirm);
        QFETCH(QString, CurrentName);
        TGuiTestEnvironment Env;
        MakeProjects(Env);
        TProjectForm Form;
        Form.InitialInstance();
        QAbstractItemModelTester Tester(Form.ProjectGrid->DataSource(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Edit works on the focused row, so the focus is moved from Beta, where the explorer
        // starts, to the row under test.
        Form.ProjectGrid->FocusRow(RowOfName(Form.ProjectGrid, Row));

        QString Caption, ShownName;
        WhenModal<TProjectEditForm>([&](TProjectEditForm *AEdit) {
            Caption = AEdit->windowTitle();
            ShownName = AEdit->edtName->text();
            // The changes are typed in before the cancel as well, so the cancelled row proves that
            // they are thrown away and not that there were none.
            AEdit->edtName->setText(Row + QStringLiteral(" 2"));
            AEdit->memNotes->setPlainText(QStringLiteral("changed"));
            (Confirm ? AEdit->btnOK : AEdit->btnCancel)->click();
        });
        Form.btnEdit->click();
        QCOMPARE(Caption, QStringLiteral("Edit Project Information"));
        // The form must show the focused project, which for the Gamma row is not the current one.
        QCOMPARE(ShownName, Row);

        const QString Expected = Confirm ? Row + QStringLiteral(" 2") : Row;
        // The manager's current project follows at once when it is the edited one.
        QCOMPARE(Env.Manager().Project().Name(), CurrentName);
        // Only the first data row changes the current project, so only there are its notes
        // "changed"; in the other two Beta keeps the "notes" from MakeProjects.
        QCOMPARE(Env.Manager().Project().Notes(),
                 CurrentName == QStringLiteral("Beta 2") ? QStringLiteral("changed") : QStringLiteral("notes"));
        QVERIFY(StoredNames(Env.Manager()).contains(Expected));
        // The focus has to stay on the edited project under its new name, for example on "Gamma 2"
        // after Gamma was renamed.
        QCOMPARE(FocusedName(Form.ProjectGrid), Expected);
        QCOMPARE(Form.ProjectGrid->DisplayText(Form.ProjectGrid->FocusedRow(), 6),
                 Confirm                             ? QStringLiteral("changed")
                     : Row == QStringLiteral("Beta") ? QStringLiteral("notes")
                                                     : QString());
        // Editing neither opens nor closes anything.
        QCOMPARE(OpenedName(Env.Manager()), CurrentName);
        QVERIFY(!Form.isVisible());
        // Compares the name from before the edit: "Beta 2" is still the opened project, so Open
        // stays disabled for it, while it is enabled for the renamed Gamma.
        QCOMPARE(Form.btnOpen->isEnabled(), Row != QStringLiteral("Beta"));
    }

    // Focused is the row expected to have the focus afterwards. Deleting row 0 of Alpha, Beta,
    // Gamma moves Beta up into row 0; deleting row 2 leaves rows 0 and 1, so the focus falls back
    // to row 1, again Beta.
    void explorerDeletes_data()
    {
        QTest::addColumn<QString>("Row");
        QTest::addColumn<bool>("Confirm");
        QTest::addColumn<QStringList>("Remaining");
        QTest::addColumn<QString>("Focused");
        QTest::newRow("first row: the next takes its place")
            << u"Alpha"_s << true << QStringList{u"Beta"_s, u"Gamma"_s} << u"Beta"_s;
        QTest::newRow("last row: the new last row")
            << u"Gamma"_s << true << QStringList{u"Alpha"_s, u"Beta"_s} << u"Beta"_s;
        QTest::newRow("refused") << u"Gamma"_s << false << QStringList{u"Alpha"_s, u"Beta"_s, u"Gamma"_s} << u"Gamma"_s;
    }

    void explorerDeletes()
    {
        QFETCH(QString, Row);
        QFETCH(bool, Confirm);
        QFETCH(QStringList, Remaining);
        QFETCH(QString, Focused);
        TGuiTestEnvironment Env;
        MakeProjects(Env);
        TDialogAnswers Answers;
        // The answer has to be queued before Delete is clicked, since the question is asked and
        // answered within that click.
        Answers.Answer(Confirm);
        TProjectForm Form;
        Form.InitialInstance();
        QAbstractItemModelTester Tester(Form.ProjectGrid->DataSource(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        Form.ProjectGrid->FocusRow(RowOfName(Form.ProjectGrid, Row));

        Form.btnDelete->click();
        // Exactly one question, whether it is then confirmed or refused.
        QCOMPARE(Answers.Requests.size(), 1);
        QCOMPARE(Answers.Requests.at(0).Info, QStringLiteral("Are you sure you want to delete this project?"));
        QCOMPARE(Answers.Requests.at(0).OKCaption, QStringLiteral("&Yes"));
        QCOMPARE(Answers.Requests.at(0).CancelCaption, QStringLiteral("&No"));
        QCOMPARE(StoredNames(Env.Manager()), Remaining);
        // The rows on screen are compared as well as the store, so a grid left out of date after
        // the deletion would be noticed.
        QStringList Shown;
        for (int R = 0; R < Form.ProjectGrid->RowCount(); ++R)
            Shown << Form.ProjectGrid->DisplayText(R, 1);
        QCOMPARE(Shown, Remaining);
        QCOMPARE(FocusedName(Form.ProjectGrid), Focused);
        // Focus on the opened project disables Delete again.
        QCOMPARE(Form.btnDelete->isEnabled(), Focused != QStringLiteral("Beta"));
        // Deleting must not close the explorer with a result, unlike opening or adding a project.
        QCOMPARE(Form.result(), int(QDialog::Rejected));
    }

    // Chosen is the chooser's answer, where an empty text means cancelled. The names cover a
    // normal one, an empty one, blanks, and control characters, which must count as blank too.
    void projectDialogValidity_data()
    {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QString>("Chosen");
        QTest::addColumn<bool>("Valid");
        QTest::newRow("name and directory") << "A"
                                            << "/src/a" << true;
        QTest::newRow("blank name") << ""
                                    << "/src/a" << false;
        QTest::newRow("blanks only") << "   "
                                     << "/src/a" << false;
        QTest::newRow("control characters only") << "\t\r\n"
                                                 << "/src/a" << false;
        QTest::newRow("no directory (chooser cancelled)") << "A"
                                                          << "" << false;
    }

    void projectDialogValidity()
    {
        QFETCH(QString, Name);
        QFETCH(QString, Chosen);
        QFETCH(bool, Valid);
        TGuiTestEnvironment Env;
        TDirectoryAnswers Directories({Chosen});
        TProject Project;
        TProjectEditForm Form;
        Form.InitialInstance(Project);
        // A new project starts without name and directory, so OK has to be disabled before
        // anything is entered.
        QVERIFY(!Form.btnOK->isEnabled());
        // The directory is chosen before the name is set, so in the last data row the valid name
        // "A" arrives with no directory and must not enable OK.
        Form.btnBrowse->click();
        QCOMPARE(Directories.Asked, 1);
        Form.edtName->setText(Name);
        QCOMPARE(Form.btnOK->isEnabled(), Valid);
        // In the invalid rows the button is disabled and the click does nothing, so the result
        // stays Rejected.
        Form.btnOK->click();
        QCOMPARE(Form.result(), Valid ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // The record gets its name only from an accepted form; in the invalid rows it must still
        // be empty although a text was set in the field.
        QCOMPARE(Project.Name().isEmpty(), !Valid);
    }

    void projectDialogStoresTrimmedName()
    {
        TGuiTestEnvironment Env;
        // Deeper than a typed field's 255 characters: a chosen path is kept whole.
        const QString LongPath = QStringLiteral("/src/") + QString(300, u'd');
        TDirectoryAnswers Directories({LongPath});
        TProject Project;
        TProjectEditForm Form;
        Form.InitialInstance(Project);
        QCOMPARE(Form.windowTitle(), QStringLiteral("New Project"));
        // The labels of the two required entries, name and directory, are bold; the notes are
        // optional and their label is not.
        QVERIFY(DrawnBold(Form.lblName));
        QVERIFY(DrawnBold(Form.lblPath));
        QVERIFY(!DrawnBold(Form.lblNotes));
        QCOMPARE(Form.edtName->maxLength(), 255);
        QVERIFY(Form.edtPath->isReadOnly());

        // Blanks at both ends, a tab among them, are removed from the name, while the one inside
        // "My Project" stays. The notes below keep theirs.
        Form.edtName->setText(QStringLiteral("  My Project \t"));
        Form.btnBrowse->click();
        Form.memNotes->setPlainText(QStringLiteral(" line 1\nline 2 "));
        Form.btnOK->click();
        QCOMPARE(Form.result(), int(QDialog::Accepted));
        QCOMPARE(Project.Name(), QStringLiteral("My Project"));
        QCOMPARE(Project.Path(), LongPath);
        QCOMPARE(Project.Notes(), QStringLiteral(" line 1\nline 2 "));
        // The form fills in the record but gives it no ID; a project gets that when it is stored.
        QVERIFY(Project.ID().isEmpty());
    }

    // What a project skips: shown from the record, written back on OK with blank lines dropped;
    // a new project from the ribbon skips what Git ignores unless the box is cleared.
    void projectDialogIgnoreSettings()
    {
        TGuiTestEnvironment Env;
        TProject Project;
        // The ID marks the record as an existing project, so the form must show its own setting,
        // an unchecked box, and not the default for a new one.
        Project.SetID(u"{X}"_s);
        Project.SetName(u"P"_s);
        Project.SetPath(u"/p"_s);
        Project.SetExcludes({u"build/"_s, u"*.min.js"_s});
        TProjectEditForm Form;
        Form.InitialInstance(Project);
        QCOMPARE(Form.chkIgnoreFiles->text(), u"&Skip files ignored by Git"_s);
        QVERIFY(!Form.chkIgnoreFiles->isChecked());
        QCOMPARE(Form.memExcludes->toPlainText(), u"build/\n*.min.js"_s);
        Form.chkIgnoreFiles->setChecked(true);
        // Five lines by their breaks: "build/", an empty one, one of two blanks, "!build/keep.py"
        // and an empty last one. Three are blank and dropped, so two patterns remain, in their
        // order.
        Form.memExcludes->setPlainText(u"build/\n\n  \n!build/keep.py\n"_s);
        Form.btnOK->click();
        QVERIFY(Project.UseIgnoreFiles());
        // The list stands in parentheses of its own because the macro would otherwise take the
        // comma between the braces for the start of another argument.
        QCOMPARE(Project.Excludes(), (QStringList{u"build/"_s, u"!build/keep.py"_s}));

        // Needed only from here on: the existing project above keeps its path, whereas the new one
        // has to browse for a folder before OK is enabled.
        TDirectoryAnswers Directories({u"/src/new"_s});
        WhenModal<TProjectEditForm>([](TProjectEditForm *AEdit) {
            QVERIFY(AEdit->chkIgnoreFiles->isChecked());
            QVERIFY(AEdit->memExcludes->toPlainText().isEmpty());
            AEdit->edtName->setText(u"Fresh"_s);
            AEdit->btnBrowse->click();
            AEdit->btnOK->click();
        });
        // Goes through the ribbon's entry point instead of the explorer. It returns true for a
        // confirmed form, and the project is current by then.
        QVERIFY(AddNewProject(nullptr));
        QCOMPARE(Env.Manager().Project().Name(), u"Fresh"_s);
        QVERIFY(Env.Manager().Project().UseIgnoreFiles());
    }

    // A keyboard user gets from the notes through the rest of the dialog to OK; the boxes keep
    // their text.
    void projectDialogTabLeavesTheBoxes()
    {
        TGuiTestEnvironment Env;
        TDirectoryAnswers Directories({u"/src/a"_s});
        TProject Project;
        TProjectEditForm Form;
        Form.InitialInstance(Project);
        // Name and directory are filled in first because a disabled button is left out of the Tab
        // order: without them OK could never receive the focus as the last stop.
        Form.edtName->setText(u"A"_s);
        Form.btnBrowse->click();
        Form.memNotes->setPlainText(u"notes"_s);
        Form.memExcludes->setPlainText(u"build/"_s);
        Form.show();
        // Waits for an active window, not just an exposed one, since there is no focus widget to
        // send the keys to until the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&Form));
        Form.memNotes->setFocus();
        // The stops expected after the notes, in order. The casts give the list one common element
        // type, which the loop needs.
        for (QWidget *Next : {static_cast<QWidget *>(Form.chkIgnoreFiles), static_cast<QWidget *>(Form.memExcludes),
                              static_cast<QWidget *>(Form.btnOK)}) {
            // The key goes to whatever has the focus at that moment, so each step starts where the
            // previous one ended.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), Next);
        }
        // A plain text box normally puts a tab character into its text on this key; unchanged
        // texts show that both boxes pass it on as a move of the focus.
        QCOMPARE(Form.memNotes->toPlainText(), u"notes"_s);
        QCOMPARE(Form.memExcludes->toPlainText(), u"build/"_s);
    }

    void projectDialogCancelLeavesRecord()
    {
        TGuiTestEnvironment Env;
        // First a folder, then a cancelled chooser, for the two Browse clicks below.
        TDirectoryAnswers Directories({QStringLiteral("/elsewhere"), QString()});
        TProject Project;
        // With an ID the form takes the record for an existing project, which shows in its title.
        // Name and path are already filled in, so OK is enabled from the start.
        Project.SetID(QStringLiteral("{X}"));
        Project.SetName(QStringLiteral("Old"));
        Project.SetPath(QStringLiteral("/old"));
        Project.SetNotes(QStringLiteral("old notes"));
        TProjectEditForm Form;
        Form.InitialInstance(Project);
        QCOMPARE(Form.windowTitle(), QStringLiteral("Edit Project Information"));
        QCOMPARE(Form.edtPath->text(), QStringLiteral("/old"));
        QCOMPARE(Form.memNotes->toPlainText(), QStringLiteral("old notes"));
        QVERIFY(Form.btnOK->isEnabled());

        Form.btnBrowse->click();
        QCOMPARE(Form.edtPath->text(), QStringLiteral("/elsewhere"));
        // A cancelled chooser keeps the directory shown.
        Form.btnBrowse->click();
        QCOMPARE(Form.edtPath->text(), QStringLiteral("/elsewhere"));
        Form.edtName->setText(QStringLiteral("New"));
        Form.btnCancel->click();
        QCOMPARE(Form.result(), int(QDialog::Rejected));
        // Name and directory were both changed in the form, but the record is written only on OK,
        // so after Cancel it holds its old values.
        QCOMPARE(Project.Name(), QStringLiteral("Old"));
        QCOMPARE(Project.Path(), QStringLiteral("/old"));
        QCOMPARE(Project.Notes(), QStringLiteral("old notes"));
    }

    void changePathEnablesOK()
    {
        TGuiTestEnvironment Env;
        Env.Manager().NewProject(QStringLiteral("P"), QStringLiteral("/src/old"), QString());
        // The first Browse is cancelled and must leave OK disabled; only the second one, which
        // brings a path, may enable it.
        TDirectoryAnswers Directories({QString(), QStringLiteral("/src/new")});
        TChangePathForm Form;
        Form.InitialInstance();
        QCOMPARE(Form.windowTitle(), QStringLiteral("Change Directory"));
        QCOMPARE(Form.edtCurrentPath->text(), QStringLiteral("/src/old"));
        QVERIFY(Form.edtCurrentPath->isReadOnly() && Form.edtNewPath->isReadOnly());
        QVERIFY(Form.edtNewPath->text().isEmpty());
        QVERIFY(!Form.btnOK->isEnabled());
        Form.btnBrowse->click();
        QVERIFY(!Form.btnOK->isEnabled());
        Form.btnBrowse->click();
        QVERIFY(Form.btnOK->isEnabled());
        QCOMPARE(Form.NewPath(), QStringLiteral("/src/new"));
        Form.btnOK->click();
        QCOMPARE(Form.result(), int(QDialog::Accepted));
        // The dialog only chooses; the caller changes the project.
        QCOMPARE(Env.Manager().Project().Path(), QStringLiteral("/src/old"));
    }

    // The chooser starts at the current project's folder (one in a folder whose name begins with
    // "." too), else at the user's home, and follows the node chosen.
    void directoryChooserFollowsSelection()
    {
        QTemporaryDir Dir;
        QVERIFY(QDir(Dir.path()).mkpath(QStringLiteral("sub/deeper")));
        const QString Project = Dir.path() + QStringLiteral("/.hidden/project");
        QVERIFY(QDir().mkpath(Project));
        {
            // Built while no project is current, so the chooser falls back to the home folder. The
            // block ends its life before the environment and its project are set up.
            TDirectorySelectForm Home;
            Home.InitialInstance();
            QCOMPARE(Home.Path(), QDir::homePath());
            QVERIFY(Home.btnOK->isEnabled());
        }
        TGuiTestEnvironment Env;
        Env.Manager().NewProject(QStringLiteral("P"), Project, QString());
        TDirectorySelectForm Form;
        Form.InitialInstance();
        QCOMPARE(Form.windowTitle(), QStringLiteral("Select A Directory"));
        auto *Model = qobject_cast<QFileSystemModel *>(Form.tvFolders->model());
        QVERIFY(Model);
        QCOMPARE(Form.Path(), Project);
        QCOMPARE(Form.tvFolders->currentIndex(), Model->index(Project));
        // The parent has to be expanded, or the chosen folder would be selected in the tree
        // without being reachable by eye.
        QVERIFY(Form.tvFolders->isExpanded(Model->index(Dir.path() + QStringLiteral("/.hidden"))));
        QVERIFY(Form.btnOK->isEnabled());
        // The tree offers folders only: a file could be selected otherwise, and a project needs a
        // directory.
        QVERIFY(Model->filter().testFlag(QDir::AllDirs) && !Model->filter().testFlag(QDir::Files));
        // Shown, the chosen folder is in sight, below many others.
        for (int I = 0; I < 60; ++I)
            QVERIFY(QDir(Dir.path()).mkpath(QStringLiteral(".hidden/a%1").arg(I, 2, 10, QChar(u'0'))));
        QVERIFY(QDir(Project).removeRecursively());
        // The folder "z" sorts after the sixty from "a00" to "a59", so the tree must really scroll
        // to bring it into sight.
        const QString Deep = Dir.path() + QStringLiteral("/.hidden/z/project");
        QVERIFY(QDir().mkpath(Deep));
        // Changes the current project in memory only. That is enough, because a chooser built
        // afterwards reads the path from the manager when it is initialised.
        Env.Manager().Project().SetPath(Deep);
        TDirectorySelectForm Shown;
        Shown.InitialInstance();
        Shown.show();
        // Polled instead of checked once, because QFileSystemModel reads folders in the
        // background: rows arriving late push the chosen one down, and the tree has to bring it
        // back into view.
        QTRY_VERIFY_WITH_TIMEOUT(
            Shown.tvFolders->viewport()->rect().contains(Shown.tvFolders->visualRect(Shown.tvFolders->currentIndex())),
            5000);
        QCOMPARE(Shown.Path(), Deep);
        const QString Target = Dir.path() + QStringLiteral("/sub/deeper");
        Form.tvFolders->selectionModel()->setCurrentIndex(Model->index(Target), QItemSelectionModel::ClearAndSelect);
        QCOMPARE(Form.edtPath->text(), Target);
        QVERIFY(Form.btnOK->isEnabled());
        QCOMPARE(Form.Path(), Target);
        // The file system's root is a node of its own.
        Form.tvFolders->selectionModel()->setCurrentIndex(Model->index(QStringLiteral("/")),
                                                          QItemSelectionModel::ClearAndSelect);
        QCOMPARE(Form.Path(), QStringLiteral("/"));
        // No node: no path.
        Form.tvFolders->selectionModel()->clearSelection();
        // clearSelection() leaves the tree's current index where it was, so the empty path shows
        // that the form follows the selection and not the current index.
        QVERIFY(Form.edtPath->text().isEmpty());
        QVERIFY(!Form.btnOK->isEnabled());
    }

    void firstRunBrowseCancelled()
    {
        TGuiTestEnvironment Env;
        TDialogAnswers Answers;
        TDirectoryAnswers Directories({QString()});
        // Declared before the section, and so destroyed after it, because the section is given a
        // plain pointer to the listener.
        TFakeCommandListener Listener;
        std::unique_ptr<TFirstProjectSectionForm> Section(CreateSection<TFirstProjectSectionForm>());
        Section->SetCommandListener(&Listener);
        Section->btnBrowse->click();
        // Shows that the button really reached the chooser; otherwise the checks below, which all
        // expect nothing to happen, would also pass for a dead button.
        QCOMPARE(Directories.Asked, 1);
        QVERIFY(StoredNames(Env.Manager()).isEmpty());
        QVERIFY(Env.Manager().Project().ID().isEmpty());
        QVERIFY(Answers.Requests.isEmpty());
        QCOMPARE(Listener.Count, 0);
        // isHidden() and not isVisible(): the section is never shown here, so isVisible() would be
        // false for the label in any case.
        QVERIFY(Section->lblDirectory->isHidden());
    }

    // One click on Browse has to do the whole first run: store a project with a fixed name for the
    // chosen folder, open it, tell the user about the wait, and ask the listener for one count.
    void firstRunBrowseCreatesDemoProject()
    {
        TGuiTestEnvironment Env;
        TDialogAnswers Answers;
        const QString Tree = Env.MakeTree(QStringLiteral("demo"), {{QStringLiteral("a.py"), "x = 1\n"}});
        TDirectoryAnswers Directories({Tree});
        TFakeCommandListener Listener;
        std::unique_ptr<TFirstProjectSectionForm> Section(CreateSection<TFirstProjectSectionForm>());
        Section->SetCommandListener(&Listener);
        Section->btnBrowse->click();

        QCOMPARE(StoredNames(Env.Manager()), QStringList{QStringLiteral("DEMO Project")});
        QCOMPARE(OpenedName(Env.Manager()), QStringLiteral("DEMO Project"));
        QCOMPARE(Env.Manager().Project().Name(), QStringLiteral("DEMO Project"));
        QCOMPARE(Env.Manager().Project().Path(), Tree);
        QVERIFY(Env.Manager().Project().Notes().isEmpty());
        // Comparing the whole list also checks that this was the only message.
        QCOMPARE(Answers.Texts(),
                 QStringList{QStringLiteral("Now, Quillmark Pro will count all source files of your DEMO Project, it "
                                            "will take some time to complete "
                                            "the counting processing, please wait a while.")});
        QCOMPARE(Answers.Requests.at(0).Kind, TDialogKind::dkInfo);
        QCOMPARE(Listener.Count, 1);
        QVERIFY(!Section->lblDirectory->isHidden());
        QCOMPARE(Section->lblDirectory->text(), QStringLiteral("Directory: ") + Tree);
        // The bold path shows no gap after its slashes: the bold face leaves no more room after
        // "/" than the plain one.
        QFont Plain = Section->lblDirectory->font();
        // A copy of the label's font that differs in weight alone, so family and size play no part
        // in the comparison below. One pixel of difference is allowed.
        Plain.setWeight(QFont::Normal);
        QVERIFY(QFontMetrics(Section->lblDirectory->font()).rightBearing(u'/')
                <= QFontMetrics(Plain).rightBearing(u'/') + 1);
    }

    // The block is 424 wide (button 80, gap 16, texts 328) and 180 high. At 800 by 600 that gives
    // (800 - 424) / 2 = 188 and (600 - 180) / 2 = 210; at 801 by 601 the halves are cut off and
    // the result is the same.
    void firstRunLayout_data()
    {
        QTest::addColumn<QSize>("SectionSize");
        QTest::addColumn<QPoint>("Button");
        QTest::newRow("roomy") << QSize(800, 600) << QPoint(188, 210);
        QTest::newRow("odd sizes") << QSize(801, 601) << QPoint(188, 210);
        // Narrower than the block: the division rounds towards zero, not down.
        QTest::newRow("too narrow, odd") << QSize(401, 179) << QPoint(-11, 0);
        // Even differences leave nothing to round: (400 - 424) / 2 = -12 and (100 - 180) / 2 =
        // -40. In the row above, -23 / 2 gives -11 and -1 / 2 gives 0, where rounding down would
        // give -12 and -1.
        QTest::newRow("too narrow, even") << QSize(400, 100) << QPoint(-12, -40);
    }

    void firstRunLayout()
    {
        QFETCH(QSize, SectionSize);
        QFETCH(QPoint, Button);
        TGuiTestEnvironment Env;
        std::unique_ptr<TFirstProjectSectionForm> Section(CreateSection<TFirstProjectSectionForm>());
        // Sized before it is shown, so the positions read below belong to the section size of the
        // data row.
        Section->resize(SectionSize);
        Section->show();
        QVERIFY(QTest::qWaitForWindowExposed(Section.get()));
        QCOMPARE(Section->btnBrowse->size(), QSize(80, 90));
        QCOMPARE(Section->lblDescription->size(), QSize(328, 38));
        QCOMPARE(Section->lblDirectory->size(), QSize(328, 18));
        QCOMPARE(Section->btnBrowse->pos(), Button);
        // The other positions are derived from the button's: the texts start to the right of its
        // width of 80 and a gap of 16, which for the roomy section is 188 + 96 = 284.
        const int TitleLeft = Button.x() + 80 + 16;
        QCOMPARE(Section->lblTitle->pos(), QPoint(TitleLeft, Button.y()));
        // Uses the title's real height, which depends on the font, instead of a fixed number; the
        // description follows 10 pixels below it, and the directory 8 below the description's 38.
        const int DescriptionTop = Button.y() + Section->lblTitle->height() + 10;
        QCOMPARE(Section->lblDescription->pos(), QPoint(TitleLeft, DescriptionTop));
        QCOMPARE(Section->lblDirectory->pos(), QPoint(TitleLeft, DescriptionTop + 38 + 8));
        // The title has no fixed width to compare with, so it is enough that its text is not cut
        // off.
        QVERIFY(Section->lblTitle->width() >= Section->lblTitle->sizeHint().width());
    }
};

// Creates the QApplication that widgets require before it runs the tests. The include below it
// brings in the meta-object code for the Q_OBJECT class, which is needed because that class is
// declared in a source file and not in a header.
QTEST_MAIN(TestProjectDialogs)
#include "tst_ProjectDialogs.moc"
