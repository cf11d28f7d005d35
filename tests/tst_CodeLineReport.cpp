// The code line report: versions newest first with the files of the selected one, the footer
// totals and ratios, renaming and deleting versions, opening a file, and the kept column widths.
#include "CodeLineReportSectionFrm.h"
#include "CountThreadClasses.h"
#include "CurrentVersionChangeListenerClasses.h"
#include "GridViewClasses.h"
#include "GuiTestUtils.h"
#include "IniFile.h"
#include "ProjectVersionDataSource.h"
#include "RenameFrm.h"
#include "SettingsUtils.h"
#include "SourceFileDataSource.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using TSection = std::unique_ptr<TCodeLineReportSectionForm>;

class TListener : public ICurrentVersionChangeListener
{
public:
    void CurrentVersionChanged() override { NewestAtCall << QMKManager().LastVersion()->Name(); }
    QStringList NewestAtCall; // the manager's newest version at each call
};

// Project "P" with v1 (a.py), v2 (+ b.py) and v3 (+ c.js); returns its folder.
QString ThreeVersions(TGuiTestEnvironment &AEnv)
{
    const QString Root = AEnv.MakeTree(u"p"_s, {{u"a.py"_s, "x = 1\n# note\n"}});
    QMKManager().NewProject(u"P"_s, Root, QString());
    CountVersion(u"v1"_s);
    TGuiTestEnvironment::WriteFile(Root + u"/b.py"_s, "y = 2\n\n");
    CountVersion(u"v2"_s);
    TGuiTestEnvironment::WriteFile(Root + u"/c.js"_s, "var z; // TODO: z\n");
    CountVersion(u"v3"_s);
    return Root;
}

// A set-up, opened section with model checks on both of its grids.
struct TOpenSection
{
    TOpenSection()
        : Section(CreateSection<TCodeLineReportSectionForm>()),
          VersionTester(Section->VersionTable->DataSource(), QAbstractItemModelTester::FailureReportingMode::QtTest),
          FileTester(Section->SourceFileTable->DataSource(), QAbstractItemModelTester::FailureReportingMode::QtTest)
    {
        Section->resize(917, 548);
        Section->OpenSection();
    }

    QStringList VersionNames() const
    {
        QStringList Names;
        for (int Row = 0; Row < Section->VersionTable->RowCount(); ++Row)
            Names << Section->VersionTable->DisplayText(Row, 0);
        return Names;
    }
    QString Footer(int AIndex) const { return Section->SourceFileTable->Footer(AIndex).Text; }
    QStringList RatioFooters() const { return {Footer(3), Footer(5), Footer(7), Footer(9), Footer(11)}; }

    TSection Section;
    QAbstractItemModelTester VersionTester;
    QAbstractItemModelTester FileTester;
};

QString StoredVersionName(const QString &AID)
{
    auto Q = QMKManager().DataModule().OpenQuery(u"Select Name From ProjectVersion Where ID = ?"_s, {AID});
    return Q->Next() ? Q->AsString("Name") : QString(u"<none>"_s);
}

} // namespace

class TestCodeLineReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sourceFileDataSource();
    void versionDataSources();
    void layoutAndCaptions();
    void renameDialog();
    void openShowsNewestAndRefreshReselectsIt();
    void versionWithoutFiles();
    void ratioFootersFromVersionTotals_data();
    void ratioFootersFromVersionTotals();
    void deleteVersion_data();
    void deleteVersion();
    void deleteRefusedOrDeclined();
    void rename_data();
    void rename();
    void columnWidthsKept();
    void doubleClickOpensFile();
    void versionMenuOnRightButton();
};

void TestCodeLineReport::sourceFileDataSource()
{
    TSourceFileList List;
    TSourceFileDataSource DS(List);
    DS.SetCaptions(QStringList(13, u"c"_s));
    QAbstractItemModelTester Tester(&DS, QAbstractItemModelTester::FailureReportingMode::QtTest);

    auto F = std::make_unique<TSourceFile>();
    F->SetDisplayName(u"sub/a.py"_s);
    F->SetLangName(u"Python"_s);
    F->SetNominalLines(100);
    F->SetSourceLines(11);
    F->SetSourceLinesRatio(11.5);
    F->SetCommentLines(12);
    F->SetCommentLinesRatio(12.5);
    F->SetToDoLines(13);
    F->SetToDoLinesRatio(13.5);
    F->SetBlankLines(14);
    F->SetBlankLinesRatio(14.5);
    F->SetMixedLines(15);
    F->SetMixedLinesRatio(15.5);
    List.Add(std::move(F));
    QCOMPARE(DS.rowCount(), 1);

    const QVariantList Expected = {
        QString(u"sub/a.py"_s), QString(u"Python"_s), 100, 11, 11.5, 12, 12.5, 13, 13.5, 14, 14.5, 15, 15.5};
    for (int Column = 0; Column < Expected.size(); ++Column) {
        const QVariant Value = DS.GetValue(0, Column);
        QCOMPARE(Value.typeId(), Expected[Column].typeId()); // counts stay integers, ratios doubles
        QCOMPARE(Value, Expected[Column]);
    }
    QVERIFY(!DS.GetValue(0, 13).isValid());

    List.Clear();
    QCOMPARE(DS.rowCount(), 0);
}

void TestCodeLineReport::versionDataSources()
{
    TProjectVersionList List;
    auto V = std::make_unique<TProjectVersion>();
    V->SetName(u"v7"_s);
    V->SetComment(u"first release"_s);
    V->SetCountTime(EncodeDateTime(2024, 2, 29, 13, 45, 30) + 0.25 / 86400); // 250 ms
    List.Add(std::move(V));
    {
        TProjectVersionDataSource Names(List);
        Names.SetCaptions({u"Version List"_s});
        QAbstractItemModelTester Tester(&Names, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(Names.GetValue(0, 0), QVariant(QString(u"v7"_s)));
        QVERIFY(!Names.GetValue(0, 1).isValid());
        List.Add(std::make_unique<TProjectVersion>());
        QCOMPARE(Names.rowCount(), 2);
        List.Delete(1);
    }
    // The destroyed data source no longer listens.
    List.Add(std::make_unique<TProjectVersion>());
    List.Delete(1);

    TVersionCommentsDataSource Comments(List);
    Comments.SetCaptions({u"Count Time"_s, u"Version"_s, u"Comment"_s});
    QAbstractItemModelTester Tester(&Comments, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QVariant Time = Comments.GetValue(0, 0);
    QCOMPARE(Time.typeId(), int(QMetaType::QDateTime));
    QCOMPARE(Time.toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30, 250)));
    QCOMPARE(Comments.GetValue(0, 1), QVariant(QString(u"v7"_s)));
    QCOMPARE(Comments.GetValue(0, 2), QVariant(QString(u"first release"_s)));
    QVERIFY(!Comments.GetValue(0, 3).isValid());
}

void TestCodeLineReport::layoutAndCaptions()
{
    TGuiTestEnvironment Env;
    TOpenSection S;
    TCodeLineReportSectionForm *F = S.Section.get();
    QCOMPARE(F->objectName(), QString(u"CodeLineReportSectionForm"_s));
    QCOMPARE(F->grpData->title(), QString(u"Quillmark"_s));
    QCOMPARE(F->grpData->minimumWidth(), 160);
    QCOMPARE(F->lblPath->text(), QString(u"Current &Directory: "_s));
    QCOMPARE(F->lblPath->buddy(), F->edtPath);
    QVERIFY(F->edtPath->isReadOnly());
    QVERIFY(F->edtPath->font().bold());

    QCOMPARE(F->VersionTable->ColumnCount(), 1);
    QCOMPARE(F->VersionTable->Column(0).Name, QString(u"colVersionName"_s));
    QCOMPARE(F->VersionTable->Column(0).Caption, QString(u"Version List"_s));
    QVERIFY(!F->VersionTable->Table()->isSortingEnabled());
    QVERIFY(F->SourceFileTable->Table()->isSortingEnabled());

    const QStringList Names = {u"colFileName"_s,
                               u"colLangName"_s,
                               u"colNominalLines"_s,
                               u"colSourceCodeLines"_s,
                               u"colSourceCodeLinesRatio"_s,
                               u"colCommentLines"_s,
                               u"colCommentLinesRatio"_s,
                               u"colToDoLines"_s,
                               u"colToDoLinesRatio"_s,
                               u"colBlankLines"_s,
                               u"colBlankLinesRatio"_s,
                               u"colMixedLines"_s,
                               u"colMixedLinesRatio"_s};
    const QStringList Captions = {u"File Name"_s,         u"Source Type"_s,           u"Nominal Lines"_s,
                                  u"Source Code Lines"_s, u"Source Code Lines (%)"_s, u"Comment Lines"_s,
                                  u"Comment Lines (%)"_s, u"#TODO: Lines"_s,          u"#TODO: Lines (%)"_s,
                                  u"Blank Lines"_s,       u"Blank Lines (%)"_s,       u"Mixed Lines"_s,
                                  u"Mixed Lines (%)"_s};
    const QStringList Formats = {u""_s,   u""_s,       u",0"_s, u",0"_s,     u",0.00%"_s, u",0"_s,    u",0.00%"_s,
                                 u",0"_s, u",0.00%"_s, u",0"_s, u",0.00%"_s, u",0"_s,     u",0.00%"_s};
    QCOMPARE(F->SourceFileTable->ColumnCount(), 13);
    for (int Column = 0; Column < 13; ++Column) {
        QCOMPARE(F->SourceFileTable->Column(Column).Name, Names[Column]);
        QCOMPARE(F->SourceFileTable->Column(Column).Caption, Captions[Column]);
        QCOMPARE(F->SourceFileTable->Column(Column).DisplayFormat, Formats[Column]);
        QCOMPARE(F->SourceFileTable->DataSource()->headerData(Column, Qt::Horizontal).toString(), Captions[Column]);
    }

    // Footers by number: the count, the six sums, and the five ratio cells in between.
    const QList<std::tuple<TFooterKind, QString, int>> Footers = {
        {TFooterKind::fkCount, u",0 files"_s, 0}, {TFooterKind::fkSum, u",0"_s, 2},  {TFooterKind::fkSum, u",0"_s, 3},
        {TFooterKind::fkNone, u""_s, 4},          {TFooterKind::fkSum, u",0"_s, 5},  {TFooterKind::fkNone, u""_s, 6},
        {TFooterKind::fkSum, u",0"_s, 7},         {TFooterKind::fkNone, u""_s, 8},   {TFooterKind::fkSum, u",0"_s, 9},
        {TFooterKind::fkNone, u""_s, 10},         {TFooterKind::fkSum, u",0"_s, 11}, {TFooterKind::fkNone, u""_s, 12}};
    QCOMPARE(F->SourceFileTable->FooterCount(), Footers.size());
    for (int I = 0; I < Footers.size(); ++I) {
        const TGridFooter &Footer = F->SourceFileTable->Footer(I);
        QCOMPARE(Footer.Kind, std::get<0>(Footers[I]));
        QCOMPARE(Footer.Format, std::get<1>(Footers[I]));
        QCOMPARE(Footer.Column, std::get<2>(Footers[I]));
    }

    QStringList Exports;
    for (QAction *Action : F->MainPopupMenu->actions()) {
        Exports << Action->text();
        QVERIFY(Action->isEnabled());
    }
    QCOMPARE(Exports,
             QStringList({u"Export to E&xcel..."_s, u"Export to &HTML..."_s, u"Export to Plain &Text..."_s,
                          u"Export to &CSV..."_s}));
    QCOMPARE(F->MainPopupMenu->font(), F->font());
    QCOMPARE(F->GroupPopupMenu->actions(), QList<QAction *>({F->RenameAction, F->DeleteAction}));
    QCOMPARE(F->RenameAction->text(), QString(u"&Rename..."_s));
    QCOMPARE(F->DeleteAction->text(), QString(u"&Delete"_s));
}

void TestCodeLineReport::renameDialog()
{
    TRenameForm Form;
    Form.InitialInstance(u"v1.0"_s);
    QCOMPARE(Form.size(), QSize(233, 99));
    QCOMPARE(Form.windowTitle(), QString(u"Rename Report"_s));
    QCOMPARE(Form.edtOldName->text(), QString(u"v1.0"_s));
    QVERIFY(!Form.edtOldName->isEnabled());
    QCOMPARE(Form.edtNewName->text(), QString(u"v1.0"_s));
    QCOMPARE(Form.edtOldName->width(), 150);
    QCOMPARE(Form.edtNewName->width(), 150);
    QCOMPARE(Form.lblNewName->text(), QString(u"&New Name"_s));
    QCOMPARE(Form.lblNewName->buddy(), Form.edtNewName);
    QCOMPARE(Form.btnOK->text(), QString(u"&OK"_s));
    QVERIFY(Form.btnOK->isDefault());
    QVERIFY(Form.btnOK->font().bold());
    QCOMPARE(Form.btnCancel->text(), QString(u"&Cancel"_s));

    // Enter takes the new name, Esc leaves it.
    WhenModal<TRenameForm>([](TRenameForm *F) {
        F->edtNewName->setText(u"\t v2 \t"_s);
        QTest::keyClick(F->edtNewName, Qt::Key_Return);
    });
    QCOMPARE(Form.exec(), int(QDialog::Accepted));
    QCOMPARE(Form.NewName(), QString(u"v2"_s));
    WhenModal<TRenameForm>([](TRenameForm *F) { QTest::keyClick(F, Qt::Key_Escape); });
    QCOMPARE(Form.exec(), int(QDialog::Rejected));
}

void TestCodeLineReport::openShowsNewestAndRefreshReselectsIt()
{
    TGuiTestEnvironment Env;
    const QString Root = ThreeVersions(Env);
    TOpenSection S;
    TCodeLineReportSectionForm *F = S.Section.get();
    QCOMPARE(S.VersionNames(), QStringList({u"v3"_s, u"v2"_s, u"v1"_s}));
    QCOMPARE(F->SelectedVersionIndex(), 0);
    QCOMPARE(F->SelectedVersion()->Name(), QString(u"v3"_s));
    QCOMPARE(F->ExportFileName(), QString(u"v3"_s));
    QCOMPARE(F->edtPath->text(), Root);
    QCOMPARE(F->SourceFileTable->RowCount(), 3);
    QCOMPARE(F->SourceFileTable->DisplayText(0, 0), QString(u"/a.py"_s));
    QCOMPARE(F->SourceFileTable->DisplayText(2, 1), QString(u"JavaScript"_s));
    QCOMPARE(S.Footer(0), QString(u"3 files"_s));
    QCOMPARE(S.Footer(1), QString(u"5"_s)); // nominal lines over the three files

    // Another version's files replace the shown ones; reopening keeps the selection.
    F->VersionTable->FocusRow(2);
    QCOMPARE(F->SelectedVersion()->Name(), QString(u"v1"_s));
    QCOMPARE(F->SourceFileList().Count(), 1);
    QCOMPARE(S.Footer(0), QString(u"1 files"_s));
    F->OpenSection();
    QCOMPARE(F->SelectedVersion()->Name(), QString(u"v1"_s));
    QCOMPARE(F->SourceFileTable->RowCount(), 1);

    // A count made meanwhile shows up first; F5 goes back to the newest.
    TGuiTestEnvironment::WriteFile(Root + u"/d.css"_s, "p {}\n");
    CountVersion(u"v4"_s);
    F->RefreshSection();
    QCOMPARE(S.VersionNames(), QStringList({u"v4"_s, u"v3"_s, u"v2"_s, u"v1"_s}));
    QCOMPARE(F->SelectedVersion()->Name(), QString(u"v4"_s));
    QCOMPARE(F->SourceFileTable->RowCount(), 4);
    QCOMPARE(S.Footer(0), QString(u"4 files"_s));
}

void TestCodeLineReport::versionWithoutFiles()
{
    TGuiTestEnvironment Env;
    const QString Root = Env.MakeTree(u"p"_s, {});
    QMKManager().NewProject(u"P"_s, Root, QString());
    CountVersion(u"empty"_s);
    TGuiTestEnvironment::WriteFile(Root + u"/a.py"_s, "x = 1\n\n");
    CountVersion(u"full"_s);
    TOpenSection S;
    QCOMPARE(S.RatioFooters(), QStringList({u"50.00%"_s, u"0.00%"_s, u"0.00%"_s, u"50.00%"_s, u"0.00%"_s}));

    S.Section->VersionTable->FocusRow(1);
    QCOMPARE(S.Section->SelectedVersion()->Name(), QString(u"empty"_s));
    QCOMPARE(S.Section->SourceFileTable->RowCount(), 0);
    QCOMPARE(S.Footer(0), QString(u"0 files"_s));
    for (int Sum : {1, 2, 4, 6, 8, 10})
        QCOMPARE(S.Footer(Sum), QString(u"0"_s));
    // The ratios of the version shown before are gone, and none are written.
    QCOMPARE(S.RatioFooters(), QStringList({u""_s, u""_s, u""_s, u""_s, u""_s}));
}

void TestCodeLineReport::ratioFootersFromVersionTotals_data()
{
    QTest::addColumn<QList<int>>("Totals"); // nominal, source, comment, TODO, blank, mixed
    QTest::addColumn<QStringList>("Expected");
    QTest::newRow("quarter") << QList<int>{1000, 250, 125, 1, 333, 0}
                             << QStringList{u"25.00%"_s, u"12.50%"_s, u"0.10%"_s, u"33.30%"_s, u"0.00%"_s};
    QTest::newRow("rounded") << QList<int>{3, 2, 1, 0, 0, 3}
                             << QStringList{u"66.67%"_s, u"33.33%"_s, u"0.00%"_s, u"0.00%"_s, u"100.00%"_s};
    QTest::newRow("no nominal lines") << QList<int>{0, 5, 5, 5, 5, 5} << QStringList{u""_s, u""_s, u""_s, u""_s, u""_s};
}

void TestCodeLineReport::ratioFootersFromVersionTotals()
{
    QFETCH(QList<int>, Totals);
    QFETCH(QStringList, Expected);
    TGuiTestEnvironment Env;
    ThreeVersions(Env);
    // The version's stored totals count, not the per-file ratios of its files.
    TProjectVersion *V = QMKManager().LastVersion();
    V->SetNominalLines(Totals[0]);
    V->SetSourceLines(Totals[1]);
    V->SetCommentLines(Totals[2]);
    V->SetToDoLines(Totals[3]);
    V->SetBlankLines(Totals[4]);
    V->SetMixedLines(Totals[5]);
    TOpenSection S;
    QCOMPARE(S.RatioFooters(), Expected);
    QCOMPARE(S.Footer(0), QString(u"3 files"_s));
}

void TestCodeLineReport::deleteVersion_data()
{
    QTest::addColumn<int>("Row");
    QTest::addColumn<QStringList>("Remaining");
    QTest::addColumn<QString>("Selected");
    QTest::addColumn<QStringList>("Notified"); // the newest version at each notification
    QTest::newRow("second of three") << 1 << QStringList{u"v3"_s, u"v1"_s} << u"v1"_s << QStringList();
    QTest::newRow("oldest") << 2 << QStringList{u"v3"_s, u"v2"_s} << u"v2"_s << QStringList();
    QTest::newRow("newest") << 0 << QStringList{u"v2"_s, u"v1"_s} << u"v2"_s << QStringList{u"v2"_s};
}

void TestCodeLineReport::deleteVersion()
{
    QFETCH(int, Row);
    QFETCH(QStringList, Remaining);
    QFETCH(QString, Selected);
    QFETCH(QStringList, Notified);
    TGuiTestEnvironment Env;
    ThreeVersions(Env);
    TOpenSection S;
    TListener Listener;
    S.Section->SetCurrentVersionChangeListener(&Listener);
    S.Section->VersionTable->FocusRow(Row);
    const QString Name = S.Section->SelectedVersion()->Name();
    const QString ID = S.Section->SelectedVersion()->ID();

    TDialogAnswers Answers;
    Answers.Answer(true);
    S.Section->DeleteAction->trigger();
    QCOMPARE(Answers.Texts(), QStringList(QString(u"Are you sure you want to delete the [%1] version?"_s).arg(Name)));
    QCOMPARE(Answers.Requests[0].OKCaption, QString(u"&Yes"_s));
    QCOMPARE(Answers.Requests[0].CancelCaption, QString(u"&No"_s));
    QCOMPARE(Listener.NewestAtCall, Notified);

    QCOMPARE(S.VersionNames(), Remaining);
    QCOMPARE(S.Section->SelectedVersion()->Name(), Selected);
    // The files shown are the selected version's: v1 has one file, v2 two.
    QCOMPARE(S.Section->SourceFileTable->RowCount(), Selected == u"v1"_s ? 1 : Selected == u"v2"_s ? 2 : 3);
    QCOMPARE(QMKManager().ProjectVersionList().Count(), 2);
    QCOMPARE(QMKManager().LastVersion()->Name(), Remaining[0]);
    auto Q = QMKManager().DataModule().OpenQuery(u"Select IsDelete From ProjectVersion Where ID = ?"_s, {ID});
    QVERIFY(Q->Next());
    QCOMPARE(Q->AsInteger("IsDelete"), 1);
}

void TestCodeLineReport::deleteRefusedOrDeclined()
{
    TGuiTestEnvironment Env;
    const QString Root = Env.MakeTree(u"p"_s, {{u"a.py"_s, "x = 1\n"}});
    QMKManager().NewProject(u"P"_s, Root, QString());
    CountVersion(u"only"_s);
    TOpenSection S;
    TListener Listener;
    S.Section->SetCurrentVersionChangeListener(&Listener);
    TDialogAnswers Answers;
    S.Section->DeleteAction->trigger();
    QCOMPARE(Answers.Texts(), QStringList(u"This is the last one version, it can't be deleted!"_s));
    QCOMPARE(Answers.Requests[0].Kind, TDialogKind::dkInfo);
    QCOMPARE(S.VersionNames(), QStringList(u"only"_s));
    QCOMPARE(QMKManager().ProjectVersionList().Count(), 1);

    // "&No" keeps the version.
    TGuiTestEnvironment::WriteFile(Root + u"/b.py"_s, "y = 1\n");
    CountVersion(u"second"_s);
    S.Section->OpenSection();
    Answers.Clear();
    Answers.Answer(false);
    S.Section->DeleteAction->trigger();
    QCOMPARE(Answers.Texts(), QStringList(u"Are you sure you want to delete the [second] version?"_s));
    QCOMPARE(S.VersionNames(), QStringList({u"second"_s, u"only"_s}));
    QCOMPARE(QMKManager().ProjectVersionList().Count(), 2);
    QVERIFY(Listener.NewestAtCall.isEmpty());
    QVERIFY(Answers.Unexpected.isEmpty());
}

void TestCodeLineReport::rename_data()
{
    QTest::addColumn<int>("Row");
    QTest::addColumn<QString>("Typed");
    QTest::addColumn<bool>("Accept");
    QTest::addColumn<bool>("Refused"); // the name is taken: the dialog says so and stays open
    QTest::addColumn<QString>("Stored");
    QTest::newRow("blanks around") << 1 << "  Beta  " << true << false << "Beta";
    QTest::newRow("only blanks") << 0 << "   " << true << false << "";
    QTest::newRow("own name, other case") << 1 << "V2" << true << false << "V2";
    QTest::newRow("name of another version") << 2 << "v3" << true << true << "v1";
    QTest::newRow("another's, other case and blanks") << 0 << " V1 " << true << true << "v3";
    QTest::newRow("cancelled") << 1 << "Beta" << false << false << "v2";
}

void TestCodeLineReport::rename()
{
    QFETCH(int, Row);
    QFETCH(QString, Typed);
    QFETCH(bool, Accept);
    QFETCH(bool, Refused);
    QFETCH(QString, Stored);
    TGuiTestEnvironment Env;
    ThreeVersions(Env);
    TDialogAnswers Answers;
    TOpenSection S;
    S.Section->VersionTable->FocusRow(Row);
    const QString OldName = S.Section->SelectedVersion()->Name();
    const QString ID = S.Section->SelectedVersion()->ID();

    QString ShownOld;
    bool StayedOpen = false;
    WhenModal<TRenameForm>([&](TRenameForm *F) {
        ShownOld = F->edtOldName->text();
        F->edtNewName->setText(Typed);
        (Accept ? F->btnOK : F->btnCancel)->click();
        StayedOpen = F->isVisible() && F->result() != QDialog::Accepted;
        if (StayedOpen) {
            QCOMPARE(F->edtNewName->text(), Typed);
            F->btnCancel->click();
        }
    });
    S.Section->RenameAction->trigger();
    QCOMPARE(ShownOld, OldName);
    QCOMPARE(StayedOpen, Refused);
    QCOMPARE(Answers.Texts(), Refused ? QStringList{u"This version exists"_s} : QStringList{});
    QCOMPARE(S.Section->VersionTable->DisplayText(Row, 0), Stored);
    QCOMPARE(S.Section->SelectedVersionIndex(), Row);
    QCOMPARE(QMKManager().ProjectVersionList().Items(Row)->Name(), Stored);
    QCOMPARE(StoredVersionName(ID), Stored);
}

void TestCodeLineReport::columnWidthsKept()
{
    TGuiTestEnvironment Env;
    ThreeVersions(Env);
    QList<int> Widths;
    {
        TOpenSection S;
        S.Section->show();
        QHeaderView *Header = S.Section->SourceFileTable->Table()->horizontalHeader();
        Header->resizeSection(0, Header->sectionSize(0) + 120); // the user widens the file names
        for (int Column = 0; Column < 13; ++Column)
            Widths << S.Section->SourceFileTable->ColumnWidth(Column);
    }
    QVERIFY(Widths[0] > 64);
    const QByteArray Ini = IniLoad(GetSettingsFileName());
    QCOMPARE(IniLookup(Ini, u"CodeLineReportSectionForm"_s, u"colFileName"_s, QString()), QString::number(Widths[0]));
    QCOMPARE(IniLookup(Ini, u"CodeLineReportSectionForm"_s, u"colMixedLinesRatio"_s, QString()),
             QString::number(Widths[12]));

    TOpenSection Next;
    for (int Column = 0; Column < 13; ++Column)
        QCOMPARE(Next.Section->SourceFileTable->ColumnWidth(Column), Widths[Column]);
}

void TestCodeLineReport::doubleClickOpensFile()
{
    TGuiTestEnvironment Env;
    const QString Root = ThreeVersions(Env);
    TOpenSection S;
    S.Section->show();
    QTableView *View = S.Section->SourceFileTable->Table();
    // Sorted by file name, newest last: the row maps back to the right file.
    View->sortByColumn(0, Qt::DescendingOrder);
    QCOMPARE(S.Section->SourceFileTable->DisplayText(0, 0), QString(u"/c.js"_s));
    const QPoint Cell = View->visualRect(View->model()->index(1, 0)).center();
    QTest::mouseClick(View->viewport(), Qt::LeftButton, {}, Cell);
    QTest::mouseDClick(View->viewport(), Qt::LeftButton, {}, Cell);
    QCOMPARE(Env.VisitedLinks, QStringList(Root + u"/b.py"_s));
}

void TestCodeLineReport::versionMenuOnRightButton()
{
    TGuiTestEnvironment Env;
    ThreeVersions(Env);
    TOpenSection S;
    S.Section->show();
    QTableView *View = S.Section->VersionTable->Table();
    const QPoint Cell = View->visualRect(View->model()->index(1, 0)).center();
    QTest::mousePress(View->viewport(), Qt::RightButton, {}, Cell);
    QVERIFY(!S.Section->GroupPopupMenu->isVisible());
    QTest::mouseRelease(View->viewport(), Qt::RightButton, {}, Cell);
    QVERIFY(S.Section->GroupPopupMenu->isVisible());
    // The menu's commands act on the version under the mouse.
    QCOMPARE(S.Section->SelectedVersion()->Name(), QString(u"v2"_s));
    S.Section->GroupPopupMenu->close();
}

QTEST_MAIN(TestCodeLineReport)
#include "tst_CodeLineReport.moc"
