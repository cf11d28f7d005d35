// The version comments and version incremental reports: the shared filter (periods, dates, name
// and comment parts, Enter and refresh), the increments and footers, exporting, and editing a
// version's name and comment.
#include "CountThreadClasses.h"
#include "DateEditClasses.h"
#include "GridViewClasses.h"
#include "GuiTestUtils.h"
#include "ProjectVersionEditFrm.h"
#include "VersionCommentsSectionFrm.h"
#include "VersionFilterFrm.h"
#include "VersionIncrementalDataSource.h"
#include "VersionIncrementalReportSectionFrm.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Looks a version up by its exact name, letter case included, in the manager's loaded list. An
// unknown name gives an empty string.
QString VersionID(const QString &AName)
{
    for (const auto &V : QMKManager().ProjectVersionList())
        if (V->Name() == AName)
            return V->ID();
    return QString();
}

// As if the version had been counted at ATime; the manager reloads its versions.
void SetCountTime(const QString &AName, const QDateTime &ATime)
{
    // Writes straight to the database, past the manager. The ID is taken from the loaded list
    // while the statement is being prepared, and the time is passed as text with milliseconds.
    QMKManager().DataModule().ExecQuery(QStringLiteral("Update ProjectVersion Set CountTime = ? Where ID = ?"),
                                        {ATime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")), VersionID(AName)});
    // The manager still holds the old time after the update; opening the same project again makes
    // it read the new one.
    QMKManager().OpenProjectByID(QMKManager().Project().ID());
}

// Project "P": "Beta 1" (100 lines, 1 file), "alpha" (150 lines, 2 files), "beta 2" (120 lines,
// 1 file), counted in this order.
void ThreeVersions(TGuiTestEnvironment &AEnv)
{
    // One statement per line makes line counts equal to the repeat counts: 100 now, then 140 + 10
    // = 150, then 120. The expected increments of +50 and -30 in the tests follow from these
    // numbers.
    const QString Root = AEnv.MakeTree(u"p"_s, {{u"a.py"_s, QByteArray("x = 1\n").repeated(100)}});
    QMKManager().NewProject(u"P"_s, Root, QString());
    CountVersion(u"Beta 1"_s, u"first cut"_s);
    TGuiTestEnvironment::WriteFile(Root + u"/a.py"_s, QByteArray("x = 1\n").repeated(140));
    TGuiTestEnvironment::WriteFile(Root + u"/b.py"_s, QByteArray("y = 2\n").repeated(10));
    CountVersion(u"alpha"_s, u"fix parser"_s);
    // Removing b.py before the third count is what makes the file number fall from 2 to 1.
    QFile::remove(Root + u"/b.py"_s);
    TGuiTestEnvironment::WriteFile(Root + u"/a.py"_s, QByteArray("x = 1\n").repeated(120));
    CountVersion(u"beta 2"_s, u"bugfix"_s);
}

// Both sections, set up as the main window does, with model checks on their grids.
struct TSections
{
    // The sections are created before the testers, which need their grids' data sources. That
    // order comes from the member declarations, not from this list, so the members must stay in
    // their present order.
    TSections()
        : Comments(CreateSection<TVersionCommentsSectionForm>()),
          Incremental(CreateSection<TVersionIncrementalReportSectionForm>()),
          CommentsTester(Comments->MainGrid->DataSource(), QAbstractItemModelTester::FailureReportingMode::QtTest),
          IncrementalTester(Incremental->MainGrid->DataSource(), QAbstractItemModelTester::FailureReportingMode::QtTest)
    {
        Comments->resize(917, 548);
        Incremental->resize(917, 548);
        // Opening a section already fills its grid; tests can read the unfiltered rows without a
        // search.
        Comments->OpenSection();
        Incremental->OpenSection();
    }

    // The versions the comments grid lists, as shown.
    QStringList CommentNames() const
    {
        QStringList Names;
        // Goes by shown rows and shown text, so sorting and formatting are part of what is
        // compared.
        for (int Row = 0; Row < Comments->MainGrid->RowCount(); ++Row)
            Names << Comments->MainGrid->DisplayText(Row, 1);
        return Names;
    }
    // "name nominal-increment" per row of the incremental grid, as shown.
    QStringList Increments() const
    {
        QStringList Rows;
        // Column 0 is the version and column 1 the increment of nominal lines with its sign,
        // giving texts such as "alpha +50".
        for (int Row = 0; Row < Incremental->MainGrid->RowCount(); ++Row)
            Rows << Incremental->MainGrid->DisplayText(Row, 0) + u' ' + Incremental->MainGrid->DisplayText(Row, 1);
        return Rows;
    }
    // Sets the same filter in both sections and searches.
    void Filter(const QString &AVersion, const QString &AComments)
    {
        // Each section has its own panel and its own search button, so setting one does not touch
        // the other.
        for (TVersionFilterFrame *F : {Comments->FilterPanel, Incremental->FilterPanel}) {
            F->edtVersion->setText(AVersion);
            F->edtComments->setText(AComments);
            F->btnSearch->click();
        }
    }

    // Declared before the testers, these are also destroyed after them, so a tester does not
    // outlive the model it watches.
    std::unique_ptr<TVersionCommentsSectionForm> Comments;
    std::unique_ptr<TVersionIncrementalReportSectionForm> Incremental;
    QAbstractItemModelTester CommentsTester;
    QAbstractItemModelTester IncrementalTester;
};

// Returns the first shown row with this text in the column, or -1. The result counts rows as
// displayed and is outdated once the grid is sorted or reloaded.
int RowOf(TGridView *AGrid, int AColumn, const QString &AText)
{
    for (int Row = 0; Row < AGrid->RowCount(); ++Row)
        if (AGrid->DisplayText(Row, AColumn) == AText)
            return Row;
    return -1;
}

} // namespace

// Tests with data build the environment first, then the versions, then the sections, because a
// section reads the project that is open when it opens. Leaving a test undoes this in reverse
// order.
class TVersionReportsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void incrementalDataSource()
    {
        TVersionIncrementalList List;
        // The first record has values in the columns checked below, and the second is left as
        // constructed to show what unset values give.
        auto Row = std::make_unique<TVersionIncremental>();
        Row->SetName(u"v"_s);
        Row->SetNominalLines(-3);
        Row->SetFileNumber(2);
        Row->SetCountTime(EncodeDateTime(2024, 3, 9, 14, 5, 7));
        Row->SetComment(u"c"_s);
        List.Add(std::move(Row));
        List.Add(std::make_unique<TVersionIncremental>());
        {
            // The inner block ends the data source's life while the list goes on, so that the list
            // can be changed without it afterwards.
            TVersionIncrementalDataSource DS(List);
            QAbstractItemModelTester Tester(&DS, QAbstractItemModelTester::FailureReportingMode::QtTest);
            QCOMPARE(DS.GetRecordCount(), 2);
            // The source gives the bare number; the plus sign seen in the grid is added when the
            // value is displayed.
            QCOMPARE(DS.GetValue(0, 1), QVariant(-3));
            QCOMPARE(DS.GetValue(0, 7), QVariant(2));
            QCOMPARE(DS.GetValue(0, 8), QVariant(QDateTime(QDate(2024, 3, 9), QTime(14, 5, 7))));
            QCOMPARE(DS.GetValue(0, 9), QVariant(u"c"_s));
            // Columns run from 0 to 9, so 10 is the first one past the end and has no value.
            QVERIFY(!DS.GetValue(0, 10).isValid());
            QVERIFY(!DS.GetValue(1, 8).isValid()); // a time never set stays empty
            // The deletion is made on the list alone, and the model has to follow through the
            // list's notice.
            List.Delete(1);
            QCOMPARE(DS.rowCount(), 1);
        }
        List.Clear(); // the destroyed data source no longer listens
        QCOMPARE(List.Count(), 0);
    }

    // The filter is the same in both sections; the version list matches letter case loosely, the
    // increments exactly, and each increment is against the previous listed version.
    void filters_data()
    {
        // "listed" is in the order of the comments grid, newest first, while "increments" runs
        // from the oldest. The same versions therefore appear in opposite order.
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("comments");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("increments");
        // 150 - 100 gives +50 and 120 - 150 gives -30; the oldest has nothing before it and shows
        // +0.
        QTest::newRow("none") << QString() << QString() << QStringList{u"beta 2"_s, u"alpha"_s, u"Beta 1"_s}
                              << QStringList{u"Beta 1 +0"_s, u"alpha +50"_s, u"beta 2 -30"_s};
        // "Beta 1" is found only when letter case is ignored. The increments leave it out, so
        // "beta 2" becomes the first row there and shows +0.
        QTest::newRow("beta") << u"beta"_s << QString() << QStringList{u"beta 2"_s, u"Beta 1"_s}
                              << QStringList{u"beta 2 +0"_s};
        // Trimmed to "eta", the text occurs in both names in the same case. With alpha not listed,
        // "beta 2" is measured against "Beta 1": 120 - 100 = +20.
        QTest::newRow("blanks around") << u"  eta\t"_s << QString() << QStringList{u"beta 2"_s, u"Beta 1"_s}
                                       << QStringList{u"Beta 1 +0"_s, u"beta 2 +20"_s};
        // The part may stand anywhere in the comment: "fix" is found in "fix parser" and at the
        // end of "bugfix".
        QTest::newRow("comment") << QString() << u" fix "_s << QStringList{u"beta 2"_s, u"alpha"_s}
                                 << QStringList{u"alpha +0"_s, u"beta 2 -30"_s};
        // Both conditions must hold. Each of the three names contains an "a", so it is the comment
        // that rules out "Beta 1".
        QTest::newRow("both") << u"a"_s << u"fix"_s << QStringList{u"beta 2"_s, u"alpha"_s}
                              << QStringList{u"alpha +0"_s, u"beta 2 -30"_s};
        QTest::newRow("no match") << "zzz" << QString() << QStringList{} << QStringList{};
    }
    void filters()
    {
        QFETCH(QString, version);
        QFETCH(QString, comments);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, increments);
        TGuiTestEnvironment Env;
        ThreeVersions(Env);
        TSections S;
        // Both sections get the same texts, so differences between the two results come from the
        // sections themselves.
        S.Filter(version, comments);
        QCOMPARE(S.CommentNames(), listed);
        QCOMPARE(S.Increments(), increments);
        const QString Footer = QString::number(listed.size()) + QStringLiteral(" Version(s)");
        // The footer counts the listed rows, not the project's versions, so with no match it reads
        // "0 Version(s)".
        QCOMPARE(S.Comments->MainGrid->Footer(0).Text, Footer);
        QCOMPARE(S.Incremental->MainGrid->Footer(0).Text, QString::number(increments.size()) + u" Version(s)"_s);
        // The first row is focused whenever there is one.
        QCOMPARE(S.Comments->MainGrid->FocusedRow(), listed.isEmpty() ? -1 : 0);
        // Editing needs a focused version, so the command must be disabled as soon as a search
        // finds nothing.
        QCOMPARE(S.Comments->EditAction->isEnabled(), !listed.isEmpty());
        QCOMPARE(S.Incremental->MainGrid->FocusedRow(), increments.isEmpty() ? -1 : 0);
    }

    // A total past 2^31, as an import of a large history gives, shows whole in the increments.
    void largeIncrements()
    {
        TGuiTestEnvironment Env;
        ThreeVersions(Env);
        {
            // A second data module stands in for the other program. The block ends its life before
            // the manager is asked to look for changes.
            TMainDataModule Other; // another program's change, as the report reads it
            QVERIFY(Other.InitialInstance());
            // ExecQuery gives the number of rows changed; 1 proves that the name matched exactly
            // one version.
            QCOMPARE(Other.ExecQuery(u"Update ProjectVersion Set NominalLines = 2200000150 Where Name = 'beta 2'"_s),
                     1);
        }
        // True means that the change was noticed and the project loaded again; the sections built
        // next therefore read the new total.
        QVERIFY(QMKManager().ReloadIfChangedElsewhere());
        TSections S;
        // 2200000150 - 150 is 2200000000, above the 32-bit limit of 2147483647, so a difference
        // kept in an int would come out wrong.
        QCOMPARE(S.Incremental->MainGrid->DisplayText(2, 1), u"+2200000000"_s);
        // The row before is untouched by the change and still shows 150 - 100.
        QCOMPARE(S.Incremental->MainGrid->DisplayText(1, 1), u"+50"_s);
    }

    void incrementalColumns()
    {
        TGuiTestEnvironment Env;
        ThreeVersions(Env);
        TSections S;
        TGridView *Grid = S.Incremental->MainGrid;
        QCOMPARE(Grid->ColumnCount(), 10);
        const QStringList Captions{u"Version"_s,      u"Nominal Lines"_s, u"Source Lines"_s, u"Comment Lines"_s,
                                   u"#TODO: Lines"_s, u"Blank Lines"_s,   u"Mixed Lines"_s,  u"File Number"_s,
                                   u"Count Time"_s,   u"Comments"_s};
        for (int Column = 0; Column < 10; ++Column)
            QCOMPARE(Grid->Column(Column).Caption, Captions[Column]);
        // The oldest listed version shows +0 in every increment column.
        for (int Column = 1; Column <= 7; ++Column)
            QCOMPARE(Grid->DisplayText(0, Column), QStringLiteral("+0"));
        // The 50 lines come from two files: a.py grew by 40 and b.py brought 10. They are all
        // statements, so source lines rise by as much as nominal lines.
        QCOMPARE(Grid->DisplayText(1, 2), QStringLiteral("+50")); // source lines
        QCOMPARE(Grid->DisplayText(1, 7), QStringLiteral("+1")); // a file added
        QCOMPARE(Grid->DisplayText(2, 7), QStringLiteral("-1")); // and removed
        QCOMPARE(Grid->DisplayText(2, 9), QStringLiteral("bugfix"));
        // Row 2 is the last version counted. The time is shown to the second, without the
        // milliseconds that are stored.
        QCOMPARE(Grid->DisplayText(2, 8),
                 DateTimeToQDateTime(QMKManager().LastVersion()->CountTime()).toString(u"yyyy-MM-dd hh:mm:ss"_s));

        TGridView *Comments = S.Comments->MainGrid;
        QCOMPARE(Comments->Column(0).Caption, QStringLiteral("Time"));
        QCOMPARE(Comments->Column(1).Caption, QStringLiteral("Version"));
        QCOMPARE(Comments->Column(2).Caption, QStringLiteral("Comments"));
        QCOMPARE(Comments->DisplayText(0, 2), QStringLiteral("bugfix"));

        // The entries are checked by position, so a command added in between shifts the indices
        // used here.
        const QList<QAction *> Menu = S.Comments->MainPopupMenu->actions();
        QCOMPARE(Menu.size(), 6);
        QCOMPARE(Menu[0]->text(), QStringLiteral("&Edit this Version"));
        QVERIFY(Menu[1]->isSeparator());
        QCOMPARE(Menu[4]->text(), QStringLiteral("Export to Plain &Text..."));
        QCOMPARE(Menu[5]->text(), QStringLiteral("Export to &CSV..."));
        // This menu is two entries shorter than the comments section's, which also has the edit
        // command and a separator.
        QCOMPARE(S.Incremental->MainPopupMenu->actions().size(), 4);
    }

    void periods()
    {
        TGuiTestEnvironment Env;
        ThreeVersions(Env);
        // Read once, so the dates stored and the dates expected agree.
        const QDate Today = QDate::currentDate();
        // One version lies years back and two lie one second apart today, which keeps alpha before
        // "beta 2" in counting order. The sections are created only after these changes.
        SetCountTime(u"Beta 1"_s, QDateTime(QDate(2020, 1, 15), QTime(12, 0)));
        SetCountTime(u"alpha"_s, QDateTime(Today, QTime(0, 0, 1)));
        SetCountTime(u"beta 2"_s, QDateTime(Today, QTime(0, 0, 2)));
        TSections S;
        TVersionFilterFrame *F = S.Comments->FilterPanel;
        QCOMPARE(F->cbbPeriod->currentText(), QStringLiteral("[All]"));
        QVERIFY(F->edtFrom->text().isEmpty() && F->edtTo->text().isEmpty());
        QCOMPARE(S.CommentNames().size(), 3);

        // Today, with two counts: both listed, the first of them without increments.
        for (TVersionFilterFrame *Each : {S.Comments->FilterPanel, S.Incremental->FilterPanel}) {
            // Choosing a period fills both date fields but does not search; the button does that.
            Each->cbbPeriod->setCurrentIndex(1);
            QCOMPARE(Each->cbbPeriod->currentText(), QStringLiteral("Today"));
            QCOMPARE(Each->edtFrom->Date(), Today);
            QCOMPARE(Each->edtTo->Date(), Today);
            Each->btnSearch->click();
        }
        QCOMPARE(S.CommentNames(), (QStringList{u"beta 2"_s, u"alpha"_s}));
        // alpha shows +0 although "Beta 1" was counted before it: a version outside the period
        // does not serve as the base.
        QCOMPARE(S.Increments(), (QStringList{u"alpha +0"_s, u"beta 2 -30"_s}));

        F->cbbPeriod->setCurrentText(u"This month"_s);
        // The period covers the whole calendar month, including days still to come, so the end is
        // the month's last day and not today.
        QCOMPARE(F->edtFrom->Date(), QDate(Today.year(), Today.month(), 1));
        QCOMPARE(F->edtTo->Date(), QDate(Today.year(), Today.month(), Today.daysInMonth()));
        // Filling the dates from a period must not be taken for typing, or the choice would jump
        // to "Customized" at once.
        QCOMPARE(F->cbbPeriod->currentText(), QStringLiteral("This month"));

        // A date typed by hand makes the period "Customized"; Enter searches with it.
        F->edtFrom->setFocus();
        // The field is emptied first because the typed characters would otherwise be added to the
        // date already there.
        F->edtFrom->clear();
        QTest::keyClicks(F->edtFrom, u"2020-01-01"_s);
        F->edtTo->setText(u"2020-01-31"_s);
        QTest::keyClick(F->edtFrom, Qt::Key_Return);
        QCOMPARE(F->cbbPeriod->currentText(), QStringLiteral("Customized"));
        // Only the version moved to 15 January 2020 lies between the two bounds.
        QCOMPARE(S.CommentNames(), QStringList{u"Beta 1"_s});

        // Text that is no date is no bound; choosing "Customized" itself changes nothing.
        F->edtTo->setText(u"soon"_s);
        F->btnSearch->click();
        // The search removes the unreadable text, so the field shows what was really used: a lower
        // bound of 2020-01-01 and no upper one, which lets the three versions through.
        QVERIFY(F->edtTo->text().isEmpty());
        QCOMPARE(F->edtFrom->Date(), QDate(2020, 1, 1));
        QCOMPARE(S.CommentNames().size(), 3);
        F->cbbPeriod->setCurrentText(u"Customized"_s);
        QCOMPARE(F->edtFrom->Date(), QDate(2020, 1, 1));

        F->cbbPeriod->setCurrentText(u"[All]"_s);
        // "[All]" empties both fields, unlike "Customized", which leaves them as they are.
        QVERIFY(F->edtFrom->text().isEmpty() && F->edtTo->text().isEmpty());
        QCOMPARE(F->cbbPeriod->currentText(), QStringLiteral("[All]"));
    }

    void filterPanel()
    {
        // No project is created here, so this also shows that the sections open without one.
        TGuiTestEnvironment Env;
        TSections S;
        TVersionFilterFrame *F = S.Incremental->FilterPanel;
        QCOMPARE(F->cbbPeriod->count(), 8);
        QCOMPARE(F->cbbPeriod->itemText(7), QStringLiteral("Customized"));
        QVERIFY(!F->cbbPeriod->isEditable());
        // The casts give the list one element type, as the two date fields are of a class derived
        // from QLineEdit.
        for (QLineEdit *Edit :
             {static_cast<QLineEdit *>(F->edtFrom), static_cast<QLineEdit *>(F->edtTo), F->edtVersion, F->edtComments})
            QCOMPARE(Edit->maxLength(), 255);
        const QStringList Labels{F->lblPeriod->text(), F->lblFrom->text(), F->lblTo->text(), F->lblVersion->text(),
                                 F->lblComments->text()};
        // The letters after the ampersands differ from label to label, so each shortcut leads to
        // one field.
        QCOMPARE(Labels, (QStringList{u"&Period"_s, u"&From"_s, u"&To"_s, u"&Version"_s, u"&Comments"_s}));
        QCOMPARE(F->btnSearch->text(), QStringLiteral("Search(F5)"));
        // No project, no versions: empty grids, zero footers, nothing to edit.
        QCOMPARE(S.Comments->MainGrid->Footer(0).Text, QStringLiteral("0 Version(s)"));
        QCOMPARE(S.Incremental->MainGrid->Footer(0).Text, QStringLiteral("0 Version(s)"));
        QVERIFY(!S.Comments->EditAction->isEnabled());
        // No callback is waiting to close a dialog here, so the trigger must not open one.
        S.Comments->EditAction->trigger(); // nothing to open
    }

    // Enter in any filter field searches, and so does the main window's refresh (F5).
    void searchTriggers_data()
    {
        QTest::addColumn<QString>("control");
        // Five of the names are the object names by which the test finds the controls. "F5" is no
        // control and selects the refresh call instead.
        for (const char *Name : {"cbbPeriod", "edtFrom", "edtTo", "edtVersion", "edtComments", "F5"})
            QTest::newRow(Name) << QString::fromLatin1(Name);
    }
    void searchTriggers()
    {
        QFETCH(QString, control);
        TGuiTestEnvironment Env;
        ThreeVersions(Env);
        TSections S;
        // Both sections are handled through their common base, which has RefreshSection; the casts
        // are needed because the list must have one element type.
        for (TSectionBaseForm *Section : {static_cast<TSectionBaseForm *>(S.Comments.get()),
                                          static_cast<TSectionBaseForm *>(S.Incremental.get())}) {
            auto *F = Section->findChild<TVersionFilterFrame *>();
            F->edtVersion->setText(u"alpha"_s);
            if (control == u"F5"_s)
                Section->RefreshSection();
            else
                QTest::keyClick(F->findChild<QWidget *>(control), Qt::Key_Enter);
        }
        QCOMPARE(S.CommentNames(), QStringList{u"alpha"_s});
        // Listed alone, alpha has no earlier version to be compared with and shows +0.
        QCOMPARE(S.Increments(), QStringList{u"alpha +0"_s});
    }

    // What the dialog accepts, by the name typed; "alpha" is the version being edited.
    void editDialog_data()
    {
        // The two flags separate the two checks: a blank name disables the button, while a name
        // taken by another version is refused only after the click.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("okEnabled");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("new name") << "gamma" << true << true;
        QTest::newRow("own name") << "alpha" << true << true;
        // The version being edited is left out of the search for duplicates, so changing only the
        // case of its own name is allowed.
        QTest::newRow("own name, other case") << "ALPHA" << true << true;
        QTest::newRow("kept as typed") << " gamma " << true << true;
        QTest::newRow("another's name") << "beta 2" << true << false;
        // " BETA 1 " equals "Beta 1" once case and outer blanks are ignored, although the name
        // above is stored with its blanks.
        QTest::newRow("another's, other case and blanks") << " BETA 1 " << true << false;
        QTest::newRow("blank") << " \t " << false << false;
    }
    void editDialog()
    {
        QFETCH(QString, name);
        QFETCH(bool, okEnabled);
        QFETCH(bool, accepted);
        TGuiTestEnvironment Env;
        ThreeVersions(Env);
        TDialogAnswers Answers;
        TProjectVersion Version;
        // The dialog is given a copy, so the manager's own version cannot change merely because
        // the form is filled in.
        Version.Clone(*QMKManager().ProjectVersionList().Items(1));
        QCOMPARE(Version.Name(), QStringLiteral("alpha"));
        TProjectVersionEditForm Form;
        Form.InitialInstance(Version);
        QCOMPARE(Form.windowTitle(), QStringLiteral("Edit Version Comments"));
        QCOMPARE(Form.size(), QSize(292, 301));
        QVERIFY(DrawnBold(Form.lblName));
        QVERIFY(Form.btnOK->font().bold());
        QCOMPARE(Form.edtName->text(), QStringLiteral("alpha"));
        QCOMPARE(Form.memComments->toPlainText(), QStringLiteral("fix parser"));
        QVERIFY(Form.btnOK->isEnabled());

        Form.edtName->setText(name);
        Form.memComments->setPlainText(u"line one\nline two"_s);
        QCOMPARE(Form.btnOK->isEnabled(), okEnabled);
        // Clicking a disabled button does nothing, so the blank name leaves the form's result at
        // its initial value, which equals Rejected.
        Form.btnOK->click();
        QCOMPARE(Form.result() == QDialog::Accepted, accepted);
        // A message is expected only where the button could be pressed and the name was refused; a
        // blank name is turned away silently.
        QCOMPARE(Answers.Texts(), okEnabled && !accepted ? QStringList{u"This version exists"_s} : QStringList{});

        TProjectVersionList Stored;
        // Read back from the store into a fresh list, so that what was saved is checked apart from
        // what the form holds.
        QMKManager().RefreshProjectVersionList(Stored, 0, 0, QString(), QString());
        const TProjectVersion *Row = Stored.FindItemByID(Version.ID());
        QCOMPARE(Row->Name(), accepted ? name : QStringLiteral("alpha"));
        QCOMPARE(Row->Comment(), accepted ? QStringLiteral("line one\nline two") : QStringLiteral("fix parser"));
        // The version handed to the dialog takes the new name only after a successful save; a
        // refused name leaves it as it was.
        QCOMPARE(Version.Name(), accepted ? name : QStringLiteral("alpha"));
        if (okEnabled && !accepted) // the entered values stay for another try
            QCOMPARE(Form.edtName->text(), name);

        // Done last because it overwrites the result checked above.
        Form.btnCancel->click();
        QCOMPARE(Form.result(), int(QDialog::Rejected));
    }

    // The edit command works on a copy that reaches the section's and the manager's list only
    // when the dialog has stored it.
    void editFromSection_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("ok") << true;
        QTest::newRow("cancel") << false;
    }
    void editFromSection()
    {
        QFETCH(bool, confirm);
        TGuiTestEnvironment Env;
        ThreeVersions(Env);
        TSections S;
        TGridView *Grid = S.Comments->MainGrid;
        // Sorted by name, the shown row and the edited version must still agree.
        Grid->Table()->sortByColumn(1, Qt::AscendingOrder);
        // The row is searched for after sorting, because its place is no longer the one in the
        // manager's list.
        const int Row = RowOf(Grid, 1, u"alpha"_s);
        QVERIFY(Row >= 0);
        Grid->FocusRow(Row);
        // The selected version comes from the record behind the focused row; using the row number
        // directly would give another version here.
        QCOMPARE(S.Comments->SelectedVersion()->Name(), QStringLiteral("alpha"));

        // Shows that the dialog really opened; without it the cancel case would pass even if the
        // double-click did nothing.
        bool Seen = false;
        WhenModal<TProjectVersionEditForm>([&](TProjectVersionEditForm *AForm) {
            Seen = true;
            QCOMPARE(AForm->edtName->text(), QStringLiteral("alpha"));
            AForm->edtName->setText(u"gamma"_s);
            AForm->memComments->setPlainText(u"renamed"_s);
            (confirm ? AForm->btnOK : AForm->btnCancel)->click();
        });
        // A double-click on the row opens the dialog.
        S.Comments->show();
        // The mouse events below are aimed at a cell's place on screen, which needs a window that
        // is shown and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(S.Comments.get()));
        QTableView *Table = Grid->Table();
        // visualRect gives viewport coordinates, so the events go to the viewport and not to the
        // table. The index is taken from the view's own model, where rows are in shown order.
        const QRect Cell = Table->visualRect(Table->model()->index(Row, 1));
        QTest::mouseClick(Table->viewport(), Qt::LeftButton, {}, Cell.center());
        QTest::mouseDClick(Table->viewport(), Qt::LeftButton, {}, Cell.center());
        // Keeps processing events until the callback has run, in case the dialog does not open
        // within the double-click itself.
        QTRY_VERIFY(Seen);

        const QString Expected = confirm ? u"gamma"_s : u"alpha"_s;
        // The row is found by its comment because the new name may have moved it: "gamma" sorts
        // after the two betas, "alpha" before them.
        QCOMPARE(Grid->DisplayText(RowOf(Grid, 2, confirm ? u"renamed"_s : u"fix parser"_s), 1), Expected);
        // The manager's list is in counting order, so the version stays at index 1 whatever it is
        // called.
        QCOMPARE(QMKManager().ProjectVersionList().Items(1)->Name(), Expected);
        QCOMPARE(QMKManager().ProjectVersionList().Items(1)->Comment(),
                 confirm ? QStringLiteral("renamed") : QStringLiteral("fix parser"));
        // The other section sees the new name at its next search.
        S.Incremental->RefreshSection();
        // Renaming does not affect the order or the differences; only the text in the middle row
        // changes.
        QCOMPARE(S.Increments(), (QStringList{u"Beta 1 +0"_s, Expected + u" +50"_s, u"beta 2 -30"_s}));
    }

    void exportText()
    {
        TGuiTestEnvironment Env;
        ThreeVersions(Env);
        TSections S;
        TDialogAnswers Answers;
        // The name is given without an ending; the export adds ".txt" itself, as the file opened
        // below shows.
        const QString Target = Env.DataFolder() + u"increments"_s;
        // Both answers must be in place before the action is triggered, as the export asks for the
        // file and then whether to open it.
        Answers.ChooseFile(Target);
        Answers.Answer(false); // do not open it
        S.Incremental->ExportTXTAction->trigger();
        // A question that had no answer prepared would be listed here.
        QCOMPARE(Answers.Unexpected, QStringList{});
        QCOMPARE(Answers.FileRequests.size(), 1);
        QCOMPARE(Answers.FileRequests[0].DefaultName, QStringLiteral("P"));
        QCOMPARE(Answers.FileRequests[0].Filter, QStringLiteral("Plain Text Files(*.txt)|*.txt"));
        QFile File(Target + u".txt"_s);
        QVERIFY(File.open(QIODevice::ReadOnly));
        // The file ends with a line break, which would otherwise give an empty last entry and a
        // count of six.
        const QStringList Lines = QString::fromUtf8(File.readAll()).split(u'\n', Qt::SkipEmptyParts);
        // One line of captions, three versions and one footer. Index 2 is therefore alpha and
        // index 3 "beta 2".
        QCOMPARE(Lines.size(), 5);
        QVERIFY(Lines[0].startsWith(u"Version"_s) && Lines[0].contains(u"Nominal Lines"_s));
        QVERIFY(Lines[2].startsWith(u"alpha"_s) && Lines[2].contains(u"+50"_s) && Lines[2].contains(u"fix parser"_s));
        QVERIFY(Lines[3].contains(u"-30"_s));
        // Trimmed because the text export may put blanks before the count, which it aligns to the
        // right as a number.
        QVERIFY(Lines[4].trimmed().startsWith(u"3 Version(s)"_s));
        // The offer to open the file was declined, so nothing may have been passed on for opening.
        QVERIFY(Env.VisitedLinks.isEmpty());

        // The comments section offers the project's name as well.
        Answers.ChooseFile(QString());
        S.Comments->ExportHTMLAction->trigger();
        // Requests add up over the test, so this one is the second. The empty file name stands for
        // a cancelled choice, and only the request itself is checked.
        QCOMPARE(Answers.FileRequests.size(), 2);
        QCOMPARE(Answers.FileRequests[1].DefaultName, QStringLiteral("P"));
        QCOMPARE(Answers.FileRequests[1].Filter, QStringLiteral("HTML Files(*.html)|*.html"));
    }
};

// Supplies main() with a QApplication and runs the slots, each with its data rows where a matching
// _data slot exists.
QTEST_MAIN(TVersionReportsTest)
#include "tst_VersionReports.moc"
