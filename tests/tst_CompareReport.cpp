// The version comparison report: the comparison rows and their data source, choosing the current
// and the history version, the caption, footers, the colour rule and the exports.
#include "CountThreadClasses.h"
#include "GridViewClasses.h"
#include "GuiTestUtils.h"
#include "SourceCompareDataSource.h"
#include "VersionCompareReportSectionFrm.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTableView>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using TSection = std::unique_ptr<TVersionCompareReportSectionForm>;

// The colours of the rule under test. cellLook compares them exactly, paintedColours only through
// Near, because painted text is antialiased.
const QColor CGreen(0, 128, 0), CRed(255, 0, 0), CBlack(0, 0, 0), CSilver(192, 192, 192);

// Project "P" counted three times: Alpha and Beta with a.py (4 lines, 2 comments) and gone.py
// (1,234 lines); Gamma with one comment fewer in a.py, gone.py removed and new.js added.
QString ThreeVersions(TGuiTestEnvironment &AEnv)
{
    // By kind, a.py starts with 1 source line, 2 comment lines and 1 blank line, 4 in all. The
    // 1,234 lines of gone.py are there so that the thousands separator shows up in cells and sums.
    const QString Root = AEnv.MakeTree(
        u"p"_s, {{u"a.py"_s, "x = 1\n# one\n# two\n\n"}, {u"gone.py"_s, QByteArray("y = 2\n").repeated(1234)}});
    QMKManager().NewProject(u"P"_s, Root, QString());
    CountVersion(u"Alpha"_s);
    CountVersion(u"Beta"_s);
    // The tree changes only after Beta is counted, so Alpha and Beta hold equal figures and all
    // differences lie between Beta and Gamma. Moving a write above an earlier count would alter
    // the numbers expected in the tests that use this set-up.
    TGuiTestEnvironment::WriteFile(Root + u"/a.py"_s, "x = 1\n# one\n\n");
    QFile::remove(Root + u"/gone.py"_s);
    TGuiTestEnvironment::WriteFile(Root + u"/new.js"_s, "var z;\n// TODO: z\n\n");
    CountVersion(u"Gamma"_s);
    // The root is handed back so that a test can add files and count a further version.
    return Root;
}

// A set-up, opened section with model checks on both of its grids.
struct TOpenSection
{
    // The model testers are attached before OpenSection, so they also watch the two grids while
    // they are filled for the first time. Whatever versions the test wants at the start must
    // therefore be counted before this object is created.
    TOpenSection()
        : Section(CreateSection<TVersionCompareReportSectionForm>()),
          HistoryTester(Section->HistoryVersionTable->DataSource(),
                        QAbstractItemModelTester::FailureReportingMode::QtTest),
          CompareTester(Section->CompareTable->DataSource(), QAbstractItemModelTester::FailureReportingMode::QtTest)
    {
        Section->resize(917, 548);
        Section->OpenSection();
    }

    QString Caption() const { return Section->lblCompare->text(); }
    // AIndex is the footer's own number, not a column: 0 is the file count and 1 to 6 are the sums
    // under columns 2 to 12.
    QString Footer(int AIndex) const { return Section->CompareTable->Footer(AIndex).Text; }
    // Returns the 14 cells as the grid displays them, so the expected texts include signs and
    // separators, such as "+0" or "-1,234".
    QStringList Row(int ARow) const
    {
        QStringList Texts;
        for (int Column = 0; Column < 14; ++Column)
            Texts << Section->CompareTable->DisplayText(ARow, Column);
        return Texts;
    }
    // Finds a row by its displayed file name, which keeps a test independent of the row order.
    // Returns -1 when no row has that name.
    int RowOf(const QString &AFileName) const
    {
        for (int Row = 0; Row < Section->CompareTable->RowCount(); ++Row)
            if (Section->CompareTable->DisplayText(Row, 0) == AFileName)
                return Row;
        return -1;
    }

    // The section has to stay the first member: the testers are built from its data sources, and
    // members are constructed in order of declaration and destroyed in reverse.
    TSection Section;
    QAbstractItemModelTester HistoryTester;
    QAbstractItemModelTester CompareTester;
};

// The darkest pixel of a cell as the comparison table's delegate paints it: the colour of the
// text where a stroke covers a whole pixel.
QColor PaintedTextColor(TGridView *AGrid, int ARow, int AColumn, bool ASelected)
{
    QTableView *View = AGrid->Table();
    // The cell is painted off screen through the view's delegate, so the view need not be shown.
    // The option has to carry what the view would normally supply: font, state, widget and
    // rectangle.
    QStyleOptionViewItem Option;
    Option.initFrom(View);
    // The rectangle starts at 0, 0 and also sets the size of the image, so the whole cell lands
    // inside it.
    Option.rect = QRect(0, 0, 160, 22);
    Option.font = View->font();
    Option.state = QStyle::State_Enabled | QStyle::State_Active
        | (ASelected ? QStyle::State_Selected : QStyle::State_None);
    Option.widget = View;
    QImage Image(Option.rect.size(), QImage::Format_RGB32);
    Image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter Painter(&Image);
        View->itemDelegate()->paint(&Painter, Option, View->model()->index(ARow, AColumn));
    }
    // Antialiased edges blend the text with a lighter background and so come out lighter than the
    // text itself. Pure red has lightness 127, while a half blend with white, about (255, 128,
    // 128), has 191. The method depends on the background being lighter than the text, also in a
    // selected cell.
    QColor Darkest = Qt::white;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X) {
            const QColor C = Image.pixelColor(X, Y);
            if (C.lightness() < Darkest.lightness())
                Darkest = C;
        }
    return Darkest;
}

// A tolerance of 40 per channel absorbs antialiasing yet keeps the four colours apart: the closest
// pairs, such as green and black, still differ by 128 in one channel.
bool Near(const QColor &A, const QColor &B)
{
    return qAbs(A.red() - B.red()) <= 40 && qAbs(A.green() - B.green()) <= 40 && qAbs(A.blue() - B.blue()) <= 40;
}

// A file that can't be opened gives an empty string, just as an empty file does, so callers check
// that the text is not empty.
QString ReadText(const QString &AFileName)
{
    QFile F(AFileName);
    return F.open(QIODevice::ReadOnly) ? QString::fromUtf8(F.readAll()) : QString();
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data is not a test
// of its own: it fills the table for the test of the same name, which then runs once per row. Each
// test builds its own environment and section where it needs them, so none relies on another
// having run.
class TestCompareReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sourceCompareDataSource();
    void layoutAndCaptions();
    void choosingVersions();
    void openKeepsChoicesRefreshGoesBack();
    void anotherProjectStartsWithItsTwoNewest();
    void rowsAndFooters();
    void singleVersionComparesWithItself();
    void projectWithoutVersionsShowsNothingOfTheLastOne();
    void cellLook_data();
    void cellLook();
    void paintedColours();
    void exports_data();
    void exports();
};

void TestCompareReport::sourceCompareDataSource()
{
    // The list is declared before the data source that reads it, so it is destroyed after it.
    TSourceCompareList List;
    TSourceCompareDataSource DS(List);
    DS.SetCaptions(QStringList(14, u"c"_s));
    QAbstractItemModelTester Tester(&DS, QAbstractItemModelTester::FailureReportingMode::QtTest);

    auto Row = std::make_unique<TSourceCompare>();
    // The list takes over the row further down; this plain pointer lets the test change the row
    // afterwards. It must not be used once the list has been cleared.
    TSourceCompare *R = Row.get();
    R->SetFileName(u"/sub/a.py"_s);
    // Twelve different numbers, so that two swapped columns can't go unnoticed. They alternate
    // between count and change: column 1 shows 10 and column 2 shows -1.
    const int Values[12] = {10, -1, 9, 2, 8, -3, 7, 0, 6, 4, 5, -5};
    R->SetNominalLines(Values[0]);
    R->SetNominalCompare(Values[1]);
    R->SetSourceLines(Values[2]);
    R->SetSourceCompare(Values[3]);
    R->SetCommentLines(Values[4]);
    R->SetCommentCompare(Values[5]);
    R->SetToDoLines(Values[6]);
    R->SetToDoCompare(Values[7]);
    R->SetBlankLines(Values[8]);
    R->SetBlankCompare(Values[9]);
    R->SetMixedLines(Values[10]);
    R->SetMixedCompare(Values[11]);
    R->SetIsModified(false);
    // The row is added with the tester already attached, so the data source has to announce the
    // insertion properly as well as report the new count.
    List.Add(std::move(Row));
    QCOMPARE(DS.rowCount(), 1);

    QCOMPARE(DS.GetValue(0, 0), QVariant(QString(u"/sub/a.py"_s)));
    for (int Column = 1; Column <= 12; ++Column) {
        QCOMPARE(DS.GetValue(0, Column).typeId(), int(QMetaType::Int)); // numbers for the sums and the spreadsheet
        QCOMPARE(DS.GetValue(0, Column).toInt(), Values[Column - 1]);
    }
    QCOMPARE(DS.GetValue(0, 13), QVariant(QString(u"No"_s)));
    // Only the row object changes here, and the next read already gives "Yes": the value is
    // fetched from the row on each call.
    R->SetIsModified(true);
    QCOMPARE(DS.GetValue(0, 13), QVariant(QString(u"Yes"_s)));
    // Column 14 lies one past the last, and yields an invalid value rather than a crash or an
    // empty text.
    QVERIFY(!DS.GetValue(0, 14).isValid());

    // The file name's header at the left, the others centred.
    const auto Alignment = [&DS](int AColumn) {
        return Qt::Alignment(DS.headerData(AColumn, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
    };
    QVERIFY(Alignment(0) & Qt::AlignLeft);
    // One count column, one from the middle and the last one stand for the rest.
    for (int Column : {1, 7, 13})
        QVERIFY(Alignment(Column) & Qt::AlignHCenter);
    QVERIFY(Alignment(0) & Qt::AlignVCenter);

    List.Clear();
    QCOMPARE(DS.rowCount(), 0);
}

void TestCompareReport::layoutAndCaptions()
{
    // The environment comes first in each test that uses the manager, so that it outlives the
    // section. No project is created here, which gives the empty state checked at the end.
    TGuiTestEnvironment Env;
    TOpenSection S;
    TVersionCompareReportSectionForm *F = S.Section.get();
    QCOMPARE(F->grpData->title(), QString(u"Version Comparison Report"_s));
    QVERIFY(F->grpData->minimumWidth() >= 160);
    QCOMPARE(F->lblCurrentVersion->text(), QString(u"&Current Version"_s));
    // The buddy is what makes the label's mnemonic move the focus to the combo box.
    QCOMPARE(F->lblCurrentVersion->buddy(), F->cbbCurrentVersion);
    QVERIFY(!F->cbbCurrentVersion->isEditable());
    QVERIFY(F->lblCompare->font().bold());
    // Only the caption of the pane and that of the comparison are bold.
    QVERIFY(QFontInfo(F->grpData->font()).bold());
    // Widgets inherit the font of their parent, so a bold group box would turn its children bold
    // as well unless they have a font of their own. QFontInfo tells which font is really used.
    QVERIFY(!QFontInfo(F->lblCurrentVersion->font()).bold());
    QVERIFY(!QFontInfo(F->cbbCurrentVersion->font()).bold());
    QCOMPARE(F->lblCompare->maximumHeight(), 20);

    QCOMPARE(F->HistoryVersionTable->ColumnCount(), 1);
    QCOMPARE(F->HistoryVersionTable->Column(0).Name, QString(u"colHistoryVersion"_s));
    QCOMPARE(F->HistoryVersionTable->Column(0).Caption, QString(u"History Version"_s));
    // The history table stays unsorted because its row number doubles as the index of the version,
    // as choosingVersions relies on.
    QVERIFY(!F->HistoryVersionTable->Table()->isSortingEnabled());
    QCOMPARE(F->HistoryVersionTable->Table()->contextMenuPolicy(), Qt::DefaultContextMenu);
    QVERIFY(F->CompareTable->Table()->isSortingEnabled());

    const QStringList Names = {u"colFileName"_s,
                               u"colNominalLines"_s,
                               u"colNominalLinesCompare"_s,
                               u"colSourceCodeLines"_s,
                               u"colSourceCodeLinesCompare"_s,
                               u"colCommentLines"_s,
                               u"colCommentLinesCompare"_s,
                               u"colTODOLines"_s,
                               u"colTODOLinesCompare"_s,
                               u"colBlankLines"_s,
                               u"colBlankLinesCompare"_s,
                               u"colMixedLines"_s,
                               u"colMixedLinesCompare"_s,
                               u"colCompareIsModified"_s};
    const QStringList Captions = {u"File Name"_s,      u"Nominal Lines"_s, u"Nominal Compare"_s, u"Source Code Lines"_s,
                                  u"Source Compare"_s, u"Comment Lines"_s, u"Comment Compare"_s, u"TODO Lines"_s,
                                  u"TODO Compare"_s,   u"Blank Lines"_s,   u"Blank Compare"_s,   u"Mixed Lines"_s,
                                  u"Mixed Compare"_s,  u"Modified"_s};
    QCOMPARE(F->CompareTable->ColumnCount(), 14);
    for (int Column = 0; Column < 14; ++Column) {
        QCOMPARE(F->CompareTable->Column(Column).Name, Names[Column]);
        QCOMPARE(F->CompareTable->Column(Column).Caption, Captions[Column]);
        // The two text columns are tested first, since 13 is odd and would otherwise count as a
        // number column. Odd columns are counts, 1234 giving "1,234"; even ones are changes,
        // giving "+1,234", "-1,234" and "+0" for zero.
        const QString Format = Column == 0 || Column == 13 ? u""_s : Column % 2 ? u",0"_s : u"+,0;-,0"_s;
        QCOMPARE(F->CompareTable->Column(Column).DisplayFormat, Format);
        QCOMPARE(F->CompareTable->DataSource()->headerData(Column, Qt::Horizontal).toString(), Captions[Column]);
    }

    // The file count, then the six sums of the changes in column order.
    QCOMPARE(F->CompareTable->FooterCount(), 7);
    QCOMPARE(F->CompareTable->Footer(0).Kind, TFooterKind::fkCount);
    QCOMPARE(F->CompareTable->Footer(0).Format, QString(u",0 files"_s));
    QCOMPARE(F->CompareTable->Footer(0).Column, 0);
    for (int I = 1; I < 7; ++I) {
        QCOMPARE(F->CompareTable->Footer(I).Kind, TFooterKind::fkSum);
        QCOMPARE(F->CompareTable->Footer(I).Format, QString(u"+,0;-,0"_s));
        // The changes sit in the even columns, so footer 1 belongs to column 2 and footer 6 to
        // column 12.
        QCOMPARE(F->CompareTable->Footer(I).Column, 2 * I);
    }
    QCOMPARE(S.Footer(0), QString(u"0 files"_s));

    QStringList Exports;
    for (QAction *Action : F->MainPopupMenu->actions()) {
        Exports << Action->text();
        QVERIFY(Action->isEnabled());
    }
    QCOMPARE(Exports,
             QStringList({u"Export to E&xcel..."_s, u"Export to &HTML..."_s, u"Export to Plain &Text..."_s,
                          u"Export to &CSV..."_s}));
    // Compares the action objects themselves, so the texts above can't be right while a menu entry
    // belongs to another export.
    QCOMPARE(F->MainPopupMenu->actions(),
             QList<QAction *>({F->ExportExcelAction, F->ExportHTMLAction, F->ExportTXTAction, F->ExportCSVAction}));

    // Nothing to compare: no caption, no rows, no export name.
    QVERIFY(F->lblCompare->text().isEmpty());
    QCOMPARE(F->CompareTable->RowCount(), 0);
    QCOMPARE(F->ExportFileName(), QString());
}

void TestCompareReport::choosingVersions()
{
    TGuiTestEnvironment Env;
    ThreeVersions(Env);
    TOpenSection S;
    TVersionCompareReportSectionForm *F = S.Section.get();
    QStringList Items;
    for (int I = 0; I < F->cbbCurrentVersion->count(); ++I)
        Items << F->cbbCurrentVersion->itemText(I);
    // Versions are listed newest first, in the combo box as in the history table. Index 0 against
    // index 1 is therefore the newest against the one before it.
    QCOMPARE(Items, QStringList({u"Gamma"_s, u"Beta"_s, u"Alpha"_s}));
    QCOMPARE(F->HistoryVersionTable->DisplayText(2, 0), QString(u"Alpha"_s));
    QCOMPARE(S.Caption(), QString(u"Gamma <-> Beta"_s));
    QCOMPARE(F->CurrentVersion()->Name(), QString(u"Gamma"_s));
    QCOMPARE(F->HistoryVersionIndex(), 1);

    // A click compares with the version clicked, not with the one selected before it.
    F->show();
    // The clicks need a window that is shown and laid out; before that, the cell rectangles may
    // not be valid.
    QVERIFY(QTest::qWaitForWindowExposed(F));
    QTableView *History = F->HistoryVersionTable->Table();
    // Row 1 is selected at the start, so both clicks, on row 2 and then on row 0, move to another
    // row. A handler that read the old selection would give the wrong caption.
    for (const int Row : {2, 0}) {
        // visualRect is in viewport coordinates, so the click goes to the viewport and not to the
        // table itself.
        QTest::mouseClick(History->viewport(), Qt::LeftButton, {},
                          History->visualRect(History->model()->index(Row, 0)).center());
        QCOMPARE(F->HistoryVersionIndex(), Row);
        QCOMPARE(S.Caption(), u"Gamma <-> "_s + F->HistoryVersionTable->DisplayText(Row, 0));
    }

    // Moving the focus from code must update the comparison just as a click does; the other tests
    // choose their versions this way.
    F->HistoryVersionTable->FocusRow(2);
    QCOMPARE(S.Caption(), QString(u"Gamma <-> Alpha"_s));
    QCOMPARE(F->ExportFileName(), QString(u"Gamma-Alpha"_s));
    QCOMPARE(F->CompareTable->FocusedRow(), 0);

    // The current version is the combo box's; comparing a version with a newer one works too.
    F->cbbCurrentVersion->setCurrentIndex(2);
    QCOMPARE(S.Caption(), QString(u"Alpha <-> Alpha"_s));
    F->HistoryVersionTable->FocusRow(0);
    QCOMPARE(S.Caption(), QString(u"Alpha <-> Gamma"_s));
    QCOMPARE(F->ExportFileName(), QString(u"Alpha-Gamma"_s));
    // With the versions reversed, gone.py exists only in the current one and counts as added,
    // +1,234, while new.js exists only in the history one and shows 0 lines.
    const int Gone = S.RowOf(u"/gone.py"_s);
    QCOMPARE(S.Row(Gone)[1], QString(u"1,234"_s));
    QCOMPARE(S.Row(Gone)[2], QString(u"+1,234"_s));
    QCOMPARE(S.Row(S.RowOf(u"/new.js"_s))[1], QString(u"0"_s));
}

void TestCompareReport::openKeepsChoicesRefreshGoesBack()
{
    TGuiTestEnvironment Env;
    const QString Root = ThreeVersions(Env);
    TOpenSection S;
    TVersionCompareReportSectionForm *F = S.Section.get();
    // Both choices are moved off the defaults, so that keeping them can be told from resetting
    // them.
    F->HistoryVersionTable->FocusRow(2);
    F->cbbCurrentVersion->setCurrentIndex(1);
    QCOMPARE(S.Caption(), QString(u"Beta <-> Alpha"_s));
    F->OpenSection();
    QCOMPARE(S.Caption(), QString(u"Beta <-> Alpha"_s));

    // A new count moves every version down a place: the comparison shows what it brought, the
    // new newest against the one before, not whatever versions took the chosen places.
    TGuiTestEnvironment::WriteFile(Root + u"/d.css"_s, "p {}\n");
    CountVersion(u"Delta"_s);
    F->OpenSection();
    QCOMPARE(F->cbbCurrentVersion->count(), 4);
    QCOMPARE(S.Caption(), QString(u"Delta <-> Gamma"_s));
    QCOMPARE(F->cbbCurrentVersion->currentIndex(), 0);
    QCOMPARE(F->HistoryVersionIndex(), 1);
    // The rows are a.py, new.js and d.css. gone.py is in neither Delta nor Gamma and so has no
    // row.
    QCOMPARE(F->CompareTable->RowCount(), 3);

    // A choice made after it stays; deleting one of its versions brings back the default pair.
    F->HistoryVersionTable->FocusRow(3);
    QCOMPARE(S.Caption(), QString(u"Delta <-> Alpha"_s));
    F->OpenSection();
    QCOMPARE(S.Caption(), QString(u"Delta <-> Alpha"_s));
    // Removes Alpha, the history version just chosen. Its ID is read from the section before the
    // section is opened again.
    QMKManager().DeleteProjectVersionByID(*QMKManager().ProjectVersionList().FindItemByID(F->HistoryVersion()->ID()));
    F->OpenSection();
    QCOMPARE(S.Caption(), QString(u"Delta <-> Gamma"_s));
    // Delta, Gamma and Beta are left, so row 2 is now Beta and index 1 is Gamma.
    F->HistoryVersionTable->FocusRow(2);
    F->cbbCurrentVersion->setCurrentIndex(1);
    QCOMPARE(S.Caption(), QString(u"Gamma <-> Beta"_s));

    // Unlike OpenSection, a refresh drops the choice even though both versions still exist.
    F->RefreshSection();
    QCOMPARE(F->cbbCurrentVersion->currentIndex(), 0);
    QCOMPARE(F->HistoryVersionIndex(), 1);
    QCOMPARE(S.Caption(), QString(u"Delta <-> Gamma"_s));
    QCOMPARE(S.Footer(0), QString(u"3 files"_s));
    const int Added = S.RowOf(u"/d.css"_s);
    QCOMPARE(S.Row(Added).mid(1, 2), QStringList({u"1"_s, u"+1"_s}));
}

// Each project opens with its newest version against the second newest, whatever was chosen in
// the one open before; back in the first project, its choice is gone too.
void TestCompareReport::anotherProjectStartsWithItsTwoNewest()
{
    TGuiTestEnvironment Env;
    ThreeVersions(Env);
    // A copy of the first project is kept because NewProject replaces the manager's current one,
    // and the copy is needed to go back.
    TProject First;
    First.Clone(QMKManager().Project());
    TOpenSection S;
    TVersionCompareReportSectionForm *F = S.Section.get();
    // Gamma against itself is not the default pair, so a choice that survived the change of
    // project would show in the last caption.
    F->HistoryVersionTable->FocusRow(0);
    QCOMPARE(S.Caption(), QString(u"Gamma <-> Gamma"_s));

    const QString Root = Env.MakeTree(u"q"_s, {{u"b.py"_s, "b = 1\n"}});
    QMKManager().NewProject(u"Q"_s, Root, QString());
    CountVersion(u"1"_s);
    // The file grows from 1 line to 2 between the counts, which gives the "2" and "+1" expected
    // below.
    TGuiTestEnvironment::WriteFile(Root + u"/b.py"_s, "b = 1\nc = 2\n");
    CountVersion(u"2"_s);
    F->OpenSection();
    QCOMPARE(S.Caption(), QString(u"2 <-> 1"_s));
    QCOMPARE(F->cbbCurrentVersion->currentIndex(), 0);
    QCOMPARE(F->HistoryVersionIndex(), 1);
    QCOMPARE(S.Row(0).mid(0, 3), QStringList({u"/b.py"_s, u"2"_s, u"+1"_s}));

    // Again a choice other than the default, this time in the second project, while its history
    // row stays at 1.
    F->cbbCurrentVersion->setCurrentIndex(1);
    QCOMPARE(S.Caption(), QString(u"1 <-> 1"_s));
    // As the Open Project dialog opens it.
    QMKManager().Project().Clone(First);
    QMKManager().OpenProjectByID(First.ID());
    F->OpenSection();
    QCOMPARE(S.Caption(), QString(u"Gamma <-> Beta"_s));
}

void TestCompareReport::rowsAndFooters()
{
    TGuiTestEnvironment Env;
    ThreeVersions(Env);
    TOpenSection S;
    TVersionCompareReportSectionForm *F = S.Section.get();
    QCOMPARE(S.Caption(), QString(u"Gamma <-> Beta"_s));
    // The current version's files in their order, then the file only the history version has.
    QCOMPARE(F->CompareTable->RowCount(), 3);
    // a.py went from 4 lines to 3 by losing one comment: nominal 3 and -1, comments 1 and -1,
    // source and blank unchanged.
    QCOMPARE(S.Row(0),
             QStringList({u"/a.py"_s, u"3"_s, u"-1"_s, u"1"_s, u"+0"_s, u"1"_s, u"-1"_s, u"0"_s, u"+0"_s, u"1"_s,
                          u"+0"_s, u"0"_s, u"+0"_s, u"Yes"_s}));
    // A removed file has 0 in each count column, and its changes are the old counts negated.
    QCOMPARE(S.Row(2),
             QStringList({u"/gone.py"_s, u"0"_s, u"-1,234"_s, u"0"_s, u"-1,234"_s, u"0"_s, u"+0"_s, u"0"_s, u"+0"_s,
                          u"0"_s, u"+0"_s, u"0"_s, u"+0"_s, u"Yes"_s}));
    // The new file: every change equals its count.
    const QStringList Added = S.Row(1);
    QCOMPARE(Added[0], QString(u"/new.js"_s));
    QCOMPARE(Added[1], QString(u"3"_s));
    // Steps through the count columns 1, 3 and so on to 11; the change belonging to each is the
    // next column.
    for (int Column = 1; Column <= 11; Column += 2)
        QCOMPARE(Added[Column + 1], u"+"_s + Added[Column]);
    QCOMPARE(Added[13], QString(u"Yes"_s));

    QCOMPARE(S.Footer(0), QString(u"3 files"_s));
    QCOMPARE(S.Footer(1), QString(u"-1,232"_s)); // nominal: -1 + 3 - 1,234
    QCOMPARE(Added[3], QString(u"1"_s));
    QCOMPARE(S.Footer(2), QString(u"-1,233"_s)); // source: +0 + 1 - 1,234
    QCOMPARE(S.Footer(3), QString(u"+0"_s)); // comment: -1 + 1

    // Unchanged files: Beta against Alpha.
    F->cbbCurrentVersion->setCurrentIndex(1);
    F->HistoryVersionTable->FocusRow(2);
    QCOMPARE(S.Caption(), QString(u"Beta <-> Alpha"_s));
    QCOMPARE(S.Row(0),
             QStringList({u"/a.py"_s, u"4"_s, u"+0"_s, u"1"_s, u"+0"_s, u"2"_s, u"+0"_s, u"0"_s, u"+0"_s, u"1"_s,
                          u"+0"_s, u"0"_s, u"+0"_s, u"No"_s}));
    // Sums of zero still carry the sign that the format gives them.
    for (int I = 1; I < 7; ++I)
        QCOMPARE(S.Footer(I), QString(u"+0"_s));
}

void TestCompareReport::singleVersionComparesWithItself()
{
    TGuiTestEnvironment Env;
    // The empty file checks that a file without lines still gets a row and is not taken for a
    // modified one.
    const QString Root = Env.MakeTree(u"p"_s, {{u"a.py"_s, "x = 1\n"}, {u"empty.py"_s, ""}});
    QMKManager().NewProject(u"P"_s, Root, QString());
    CountVersion(u"Only"_s);
    TOpenSection S;
    QCOMPARE(S.Caption(), QString(u"Only <-> Only"_s));
    // There is no second newest version to fall back on, so the history choice is the only row, 0.
    QCOMPARE(S.Section->HistoryVersionIndex(), 0);
    QCOMPARE(S.Row(0),
             QStringList({u"/a.py"_s, u"1"_s, u"+0"_s, u"1"_s, u"+0"_s, u"0"_s, u"+0"_s, u"0"_s, u"+0"_s, u"0"_s,
                          u"+0"_s, u"0"_s, u"+0"_s, u"No"_s}));
    QCOMPARE(S.Row(1)[13], QString(u"No"_s));
    QCOMPARE(S.Section->ExportFileName(), QString(u"Only-Only"_s));
}

void TestCompareReport::projectWithoutVersionsShowsNothingOfTheLastOne()
{
    TGuiTestEnvironment Env;
    ThreeVersions(Env);
    TOpenSection S;
    QCOMPARE(S.Caption(), QString(u"Gamma <-> Beta"_s));
    // A project is created and opened but never counted, while the section still shows the rows of
    // the previous one.
    QMKManager().NewProject(u"Q"_s, Env.MakeTree(u"q"_s, {}), QString());
    QMKManager().OpenProjectByID(QMKManager().Project().ID());
    QCOMPARE(QMKManager().ProjectVersionList().Count(), 0);
    S.Section->OpenSection();
    QCOMPARE(S.Section->cbbCurrentVersion->count(), 0);
    QCOMPARE(S.Section->HistoryVersionTable->RowCount(), 0);
    QVERIFY(S.Caption().isEmpty());
    QCOMPARE(S.Section->CompareTable->RowCount(), 0);
    QCOMPARE(S.Footer(0), QString(u"0 files"_s));
    // A sum over no rows reads "+0", not an empty text.
    QCOMPARE(S.Footer(1), QString(u"+0"_s));
    QVERIFY(S.Section->CurrentVersion() == nullptr);
    QCOMPARE(S.Section->ExportFileName(), QString());

    // Its first count is compared with itself at once.
    TGuiTestEnvironment::WriteFile(QMKManager().Project().Path() + u"/a.py"_s, "x = 1\n");
    CountVersion(u"First"_s);
    S.Section->OpenSection();
    QCOMPARE(S.Caption(), QString(u"First <-> First"_s));
    QCOMPARE(S.Section->CompareTable->RowCount(), 1);
}

void TestCompareReport::cellLook_data()
{
    QTest::addColumn<int>("L");
    QTest::addColumn<int>("C");
    QTest::addColumn<int>("Column");
    // A QVariant, because name and flag cells hold text and the others hold numbers.
    QTest::addColumn<QVariant>("Value");
    QTest::addColumn<QColor>("Color");
    QTest::addColumn<bool>("Bold");
    // New in the current version (or no lines in the history one): the whole row green.
    QTest::newRow("new, name") << 5 << 5 << 0 << QVariant(u"/n.py"_s) << CGreen << true;
    // In the rows marked new, the first two numbers are equal: 5 lines now and a change of 5 leave
    // 5 - 5 = 0 in the history version.
    QTest::newRow("new, count") << 5 << 5 << 3 << QVariant(4) << CGreen << true;
    // A zero change would be silver in a file present in both versions; here the row's green takes
    // precedence.
    QTest::newRow("new, zero change") << 5 << 5 << 8 << QVariant(0) << CGreen << true;
    // Two zeros are equal too, so this counts as new and not as gone.
    QTest::newRow("no lines in either") << 0 << 0 << 1 << QVariant(0) << CGreen << true;
    // Gone from the current version: the whole row red.
    QTest::newRow("gone, name") << 0 << -5 << 0 << QVariant(u"/g.py"_s) << CRed << true;
    // Gone needs both 0 lines and a negative change; the row's red then also covers a zero change.
    QTest::newRow("gone, zero change") << 0 << -5 << 6 << QVariant(0) << CRed << true;
    // Present in both: black, changes by their sign.
    QTest::newRow("both, name") << 5 << 2 << 0 << QVariant(u"/a.py"_s) << CBlack << false;
    // Column 5 is a count, so even a negative value stays black: only the change columns are
    // coloured by sign.
    QTest::newRow("both, count") << 5 << 2 << 5 << QVariant(-7) << CBlack << false;
    QTest::newRow("both, grown") << 5 << 2 << 2 << QVariant(2) << CGreen << true;
    QTest::newRow("both, shrunk") << 5 << -2 << 6 << QVariant(-1) << CRed << true;
    QTest::newRow("both, unchanged") << 5 << 0 << 12 << QVariant(0) << CSilver << false;
    // With 0 lines but no negative change the row is not gone, and the cell is red only because of
    // its own value, -3.
    QTest::newRow("emptied, not gone") << 0 << 3 << 4 << QVariant(-3) << CRed << true;
    // The modified flag, whatever the row's colour.
    QTest::newRow("modified in a new row") << 5 << 5 << 13 << QVariant(u"Yes"_s) << CBlack << true;
    QTest::newRow("unmodified in a new row") << 5 << 5 << 13 << QVariant(u"No"_s) << CSilver << false;
    QTest::newRow("modified in a gone row") << 0 << -5 << 13 << QVariant(u"Yes"_s) << CBlack << true;
    QTest::newRow("unmodified") << 5 << 0 << 13 << QVariant(u"No"_s) << CSilver << false;
}

void TestCompareReport::cellLook()
{
    QFETCH(int, L);
    QFETCH(int, C);
    QFETCH(int, Column);
    QFETCH(QVariant, Value);
    QFETCH(QColor, Color);
    QFETCH(bool, Bold);
    // The rule is a static function of the row's two numbers, the column and the value, so it can
    // be tested without a section or any versions.
    const TCellLook Look = TVersionCompareReportSectionForm::CompareCellLook(L, C, Column, Value);
    QCOMPARE(Look.Color, Color);
    QCOMPARE(Look.Bold, Bold);
}

void TestCompareReport::paintedColours()
{
    TGuiTestEnvironment Env;
    ThreeVersions(Env);
    TOpenSection S;
    TGridView *Grid = S.Section->CompareTable;
    // Sorted by the nominal change: gone.py, a.py, new.js; each row keeps its own colours.
    Grid->Table()->sortByColumn(2, Qt::AscendingOrder);
    QCOMPARE(Grid->DisplayText(0, 0), QString(u"/gone.py"_s));
    QCOMPARE(Grid->DisplayText(2, 0), QString(u"/new.js"_s));
    const struct
    {
        int Row, Column;
        QColor Color;
    } Cells[] = {
        {0, 0, CRed}, {0, 13, CBlack}, {1, 0, CBlack}, {1, 6, CRed}, {1, 4, CSilver}, {2, 0, CGreen}, {2, 3, CGreen},
    };
    // Each cell is painted both unselected and selected, since a selection must not replace the
    // text colour.
    for (const auto &Cell : Cells)
        for (bool Selected : {false, true}) {
            const QColor Painted = PaintedTextColor(Grid, Cell.Row, Cell.Column, Selected);
            QVERIFY2(Near(Painted, Cell.Color),
                     qPrintable(QString(u"row %1 column %2%3: %4"_s)
                                    .arg(Cell.Row)
                                    .arg(Cell.Column)
                                    .arg(Selected ? u" selected"_s : u""_s)
                                    .arg(Painted.name())));
        }
}

void TestCompareReport::exports_data()
{
    // The number picks the action inside the test, as the section with its actions does not exist
    // yet when this table is built.
    QTest::addColumn<int>("Action"); // 1 HTML, 2 text
    QTest::addColumn<QString>("Filter");
    QTest::addColumn<QString>("Written");
    // The last value has an extension that the answered file name lacks, so the export has to add
    // it.
    QTest::newRow("html") << 1 << "HTML Files(*.html)|*.html"
                          << "Gamma-Alpha.html";
    QTest::newRow("text") << 2 << "Plain Text Files(*.txt)|*.txt"
                          << "Gamma-Alpha.txt";
}

void TestCompareReport::exports()
{
    QFETCH(int, Action);
    QFETCH(QString, Filter);
    QFETCH(QString, Written);
    TGuiTestEnvironment Env;
    ThreeVersions(Env);
    TOpenSection S;
    S.Section->HistoryVersionTable->FocusRow(2);
    QTemporaryDir Out;
    TDialogAnswers Answers;
    // The dialog offers the default name; the user takes it as it is, then does not open the file.
    Answers.ChooseFile(Out.filePath(u"Gamma-Alpha"_s));
    Answers.Answer(false);
    (Action == 1 ? S.Section->ExportHTMLAction : S.Section->ExportTXTAction)->trigger();
    QCOMPARE(Answers.FileRequests.size(), 1);
    QCOMPARE(Answers.FileRequests[0].DefaultName, QString(u"Gamma-Alpha"_s));
    QCOMPARE(Answers.FileRequests[0].Filter, Filter);
    QCOMPARE(Answers.Requests.size(), 1);
    QCOMPARE(Answers.Requests[0].Kind, TDialogKind::dkOpenFile);
    QVERIFY(Answers.Unexpected.isEmpty());
    // After the answer "no", the exported file must not have been opened.
    QVERIFY(Env.VisitedLinks.isEmpty());

    const QString Text = ReadText(Out.filePath(Written));
    QVERIFY(!Text.isEmpty());
    // Alpha equals Beta in content, so the nominal sum is again -1 + 3 - 1,234 = -1,232. Finding
    // it shows that the footers are exported along with the rows.
    for (const char *Expected :
         {"File Name", "Nominal Compare", "Modified", "/a.py", "/new.js", "/gone.py", "-1,234", "-1,232", "3 files"})
        QVERIFY2(Text.contains(QString::fromUtf8(Expected)), Expected);
    if (Action == 2) {
        // Skipping empty parts keeps a final line break from counting as a sixth line.
        const QStringList Lines = Text.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(Lines.size(), 5); // captions, three files, footer
        QVERIFY(Lines[3].startsWith(u"/gone.py"_s));
        QVERIFY(Lines[3].endsWith(u"Yes"_s));
        // Trimmed first, so that padding before the footer text does not matter.
        QVERIFY(Lines[4].trimmed().startsWith(u"3 files"_s));
    }
}

// Creates the application object that the widgets need and runs the slots. The .moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCompareReport)
#include "tst_CompareReport.moc"
