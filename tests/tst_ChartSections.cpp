// The chart sections: the pie of the selected version's line shares, the line chart of the
// chosen counts across a period's versions, and the bitmap export from the charts' menu.
#include "ChartUtils.h"
#include "CustomDataSourceClasses.h"
#include "DateEditClasses.h"
#include "FontUtils.h"
#include "GridViewClasses.h"
#include "GuiTestUtils.h"
#include "PieChartSectionFrm.h"
#include "VersionChangeLineChartSectionFrm.h"
#include "VersionLineChartClasses.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QBarCategoryAxis>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCryptographicHash>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QToolTip>
#include <QValueAxis>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

struct TVersionSpec
{
    QString Name;
    QString CountTime; // as stored: "yyyy-MM-dd hh:mm:ss.zzz"
    int Nominal, Source, Comment, ToDo, Blank, Mixed;
};

// Project "P" with the versions given oldest first, each counted at its own time.
void MakeVersions(TGuiTestEnvironment &AEnv, const QList<TVersionSpec> &ASpecs)
{
    // Each call starts a new project and leaves it open, so a test can call this twice to move on
    // to other data. An empty list gives a project without versions.
    TQMKManager &M = QMKManager();
    M.NewProject(QStringLiteral("P"), AEnv.DataFolder(), QString());
    for (const TVersionSpec &S : ASpecs) {
        auto V = M.NewVersion();
        V->SetName(S.Name);
        V->SetNominalLines(S.Nominal);
        V->SetSourceLines(S.Source);
        V->SetCommentLines(S.Comment);
        V->SetToDoLines(S.ToDo);
        V->SetBlankLines(S.Blank);
        V->SetMixedLines(S.Mixed);
        // The ID is copied out before the insert because V is given away by the move and must not
        // be used after it.
        const QString ID = V->ID();
        M.InsertLastVersion(std::move(V));
        // The count time goes straight into the table after the insert, so the version object the
        // manager holds does not learn of it from here.
        M.DataModule().ExecQuery(QStringLiteral("Update ProjectVersion Set CountTime = ? Where ID = ?"),
                                 {S.CountTime, ID});
    }
    // Opening the project again makes the manager read the versions back with the count times just
    // written. Without it the period and order tests would depend on whatever time the insert had
    // set.
    M.OpenProjectByID(M.Project().ID());
}

// The labels keep the order of the slices, which the tests expect to be source, comment, blank.
QStringList SliceLabels(const QPieSeries *ASeries)
{
    QStringList Labels;
    for (const QPieSlice *Slice : ASeries->slices())
        Labels << Slice->label();
    return Labels;
}

// Meant for a chart with line series alone: qobject_cast gives null for another kind of series,
// and the callers use the entries without a null test. The order is that in which the series were
// added to the chart.
QList<QLineSeries *> LineSeries(const QChart *AChart)
{
    QList<QLineSeries *> Result;
    for (QAbstractSeries *Series : AChart->series())
        Result << qobject_cast<QLineSeries *>(Series);
    return Result;
}

QStringList SeriesNames(const QChart *AChart)
{
    QStringList Names;
    for (const QLineSeries *Series : LineSeries(AChart))
        Names << Series->name();
    return Names;
}

// The text needs the milliseconds, as in the stored form; without them the format does not match
// and fromString gives an invalid time.
TDateTime At(const QString &AText)
{
    return DateTimeFromQDateTime(QDateTime::fromString(AText, QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
}

// Setting the check state makes the list report a changed item, which is what the section redraws
// on. A failing QCOMPARE in here returns from this helper only: the test is marked as failed, but
// the caller goes on.
void Check(QListWidget *AList, const QString &AText, bool AChecked)
{
    // Exactly one match is demanded before first() is used, since first() on an empty list is not
    // allowed.
    const QList<QListWidgetItem *> Items = AList->findItems(AText, Qt::MatchExactly);
    QCOMPARE(Items.size(), 1);
    Items.first()->setCheckState(AChecked ? Qt::Checked : Qt::Unchecked);
}

// Versions of 1, 2 and 3 March, and one at exactly midnight between 2 and 3 March.
const QList<TVersionSpec> CMarchVersions = {
    {u"v1"_s, u"2024-03-01 10:00:00.000"_s, 100, 70, 20, 0, 10, 0},
    {u"v2"_s, u"2024-03-02 09:30:00.000"_s, 150, 100, 30, 1, 20, 2},
    {u"v2b"_s, u"2024-03-03 00:00:00.000"_s, 120, 80, 25, 0, 15, 1},
    {u"v3"_s, u"2024-03-03 08:00:00.000"_s, 180, 120, 40, 2, 20, 3},
};

// A history for the chart view alone, oldest first, without a store: version I counts 100 + I
// lines. Named after its commit, except that every ATagEvery-th carries a tag name and
// ACountedAt, when in range, was counted by hand (no commit).
std::vector<std::unique_ptr<TProjectVersion>> History(int ACount, int ATagEvery, int ACountedAt = -1)
{
    std::vector<std::unique_ptr<TProjectVersion>> Result;
    for (int I = 0; I < ACount; ++I) {
        auto V = std::make_unique<TProjectVersion>();
        // The SHA-1 of the index as text gives 40 hex digits, the shape of a commit id, and the
        // same ones on each run. Index 7 hashes "7", so names differ between versions but not
        // between runs.
        const QString Commit = QString::fromLatin1(
            QCryptographicHash::hash(QByteArray::number(I), QCryptographicHash::Sha1).toHex());
        if (I == ACountedAt) {
            V->SetName(QStringLiteral("Counted %1").arg(I));
        } else {
            V->SetGitCommit(Commit);
            // Testing ATagEvery > 0 first avoids a remainder by zero. With ATagEvery 20 the tags
            // fall on 19, 39, 59 and so on, since 19 % 20 == 19; the other versions take the first
            // ten digits of their commit as a name.
            V->SetName(ATagEvery > 0 && I % ATagEvery == ATagEvery - 1 ? QStringLiteral("tag-%1").arg(I)
                                                                       : Commit.left(10));
        }
        V->SetNominalLines(100 + I);
        V->SetCountTime(EncodeDateTime(2024, 1, 1, 12, 0, 0) + I);
        Result.push_back(std::move(V));
    }
    return Result;
}

// The pointers are not owning. The history has to outlive each view it is given to, so the tests
// declare the history before the view, which is then destroyed first.
QList<const TProjectVersion *> Pointers(const std::vector<std::unique_ptr<TProjectVersion>> &AHistory)
{
    QList<const TProjectVersion *> Result;
    for (const auto &V : AHistory)
        Result << V.get();
    return Result;
}

// A chart view at the section's chart size, shown, in the program's face.
std::unique_ptr<TVersionLineChartView> ShownChart(const QList<const TProjectVersion *> &AVersions,
                                                  const QList<TLineKind> &AKinds = {TLineKind::lkNominal})
{
    // Gives null when the window does not come up in time. QVERIFY cannot be used in a function
    // that returns a value, so the callers check the pointer themselves.
    auto View = std::make_unique<TVersionLineChartView>();
    View->ApplyLook(StandardFont(View->font()));
    View->resize(756, 548);
    View->show();
    if (!QTest::qWaitForWindowExposed(View.get()))
        return nullptr;
    // The versions are set after the view has its font, its size and a window, because which names
    // fit on the axis depends on these. SettleLayout comes last, before a caller reads labels or
    // point positions.
    View->SetVersions(AVersions, AKinds);
    View->SettleLayout();
    return View;
}

// Every text the chart shows, in its scene: Qt's own axis labels and the chart's thinned names.
QStringList SceneTexts(const QChartView *AView)
{
    QStringList Texts;
    for (const QGraphicsItem *Item : AView->scene()->items()) {
        // Hidden items stay in the scene, so without this test texts that nobody sees would be
        // checked as well.
        if (!Item->isVisible())
            continue;
        // The two text items share no base class with a text of its own, so each is tried in turn.
        // A QGraphicsItem is no QObject, hence dynamic_cast and not qobject_cast.
        if (const auto *Text = dynamic_cast<const QGraphicsTextItem *>(Item))
            Texts << Text->toPlainText();
        else if (const auto *Simple = dynamic_cast<const QGraphicsSimpleTextItem *>(Item))
            Texts << Simple->text();
    }
    return Texts;
}

// A point of the chart (the chart's coordinates) in the view's viewport.
QPoint ViewportPos(const TVersionLineChartView *AView, const QPointF &AInChart)
{
    // Two steps are needed: from the chart item to the scene, then from the scene to the viewport,
    // where mouse events have their positions. The result is rounded to whole pixels.
    return AView->mapFromScene(AView->LineChart->mapToScene(AInChart));
}

// A move of the mouse over AWidget; QTest's own moves only the cursor, which an offscreen
// window never hears of.
void MoveMouse(QWidget *AWidget, const QPoint &APos, Qt::MouseButtons AButtons = Qt::NoButton)
{
    // A move has no button of its own, so the first button argument is NoButton; the buttons held
    // down during the move go in the second one. A drag is seen as such only with the left button
    // there.
    QMouseEvent Move(QEvent::MouseMove, QPointF(APos), AWidget->mapToGlobal(QPointF(APos)), Qt::NoButton, AButtons,
                     Qt::NoModifier);
    // sendEvent delivers the event before it returns, so the view has already reacted when the
    // next line of a test runs, and the event can live on the stack.
    QApplication::sendEvent(AWidget, &Move);
}

// On the chart x is the index of the version and y its count, so the point of version 3 with 180
// lines is (3, 180). ASeries picks the series whose axes turn these into a position, in the order
// the chart holds its series.
QPoint PointPos(const TVersionLineChartView *AView, int AIndex, double AValue, int ASeries = 0)
{
    return ViewportPos(
        AView, AView->LineChart->mapToPosition(QPointF(AIndex, AValue), AView->LineChart->series().at(ASeries)));
}

} // namespace

// Qt Test runs the private slots in their declared order and calls a slot with the ending _data
// first to get the rows for its namesake. Tests that need a store create the TGuiTestEnvironment
// before the section, so that the section is destroyed while the environment still exists.
class TestChartSections : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pieLayoutAndCaptions();
    void pieShares_data();
    void pieShares();
    void pieFollowsVersionSelection();
    void lineLayoutAndCaptions();
    void lineSeriesOldestFirst();
    void roundTicks_data();
    void roundTicks();
    void oneVersionGetsARangeAroundIt();
    void lineRedrawsOnEveryCheck();
    void linePeriodFilter();
    void lineEnterSearches_data();
    void lineEnterSearches();
    void isInPeriod_data();
    void isInPeriod();
    void exportImage_data();
    void exportImage();
    void axisLabels_data();
    void axisLabels();
    void zoomInAndBack_data();
    void zoomInAndBack();
    void zoomFromTheSection();
    void hoverToolTip_data();
    void hoverToolTip();
};

// The section is shown but never opened, and there is no project: the captions, the type list and
// the menu have to be there from creation on.
void TestChartSections::pieLayoutAndCaptions()
{
    TGuiTestEnvironment Env;
    std::unique_ptr<TPieChartSectionForm> S(CreateSection<TPieChartSectionForm>());
    S->resize(917, 548);
    S->show();
    QVERIFY(QTest::qWaitForWindowExposed(S.get()));

    QCOMPARE(S->grpData->title(), QStringLiteral("Pie Chart"));
    QCOMPARE(S->PieChart->title(), QStringLiteral("Pie Chart"));
    QCOMPARE(S->VersionTable->Column(0).Caption, QStringLiteral("Version List"));
    QCOMPARE(S->lblType->text(), QStringLiteral("&Type"));
    QCOMPARE(S->cbbType->count(), 1);
    QCOMPARE(S->cbbType->currentText(), QStringLiteral("Source Lines & Comment Lines & Blank Lines"));
    QVERIFY(!S->cbbType->isEditable());
    QVERIFY(S->cbbType->width() >= 250);
    // The size hint covers the longest entry, so the one long type name must fit without being
    // cut.
    QVERIFY(S->cbbType->width() >= S->cbbType->sizeHint().width());
    QCOMPARE(S->cbbType->parentWidget()->height(), 42);
    QVERIFY(S->grpData->width() >= 160);
    QCOMPARE(S->MainPopupMenu->actions().size(), 1);
    QCOMPARE(S->MainPopupMenu->actions().first()->text(), QStringLiteral("Export to &Image"));
    // Only the family and the size are compared, not the whole font, so the title is free to have
    // another weight than the section.
    QCOMPARE(S->PieChart->titleFont().family(), S->font().family());
    QCOMPARE(S->PieChart->titleFont().pointSize(), S->font().pointSize());
    QCOMPARE(S->PieChart->legend()->font().pointSize(), S->font().pointSize());
}

void TestChartSections::pieShares_data()
{
    QTest::addColumn<int>("Source");
    QTest::addColumn<int>("Comment");
    QTest::addColumn<int>("Blank");
    QTest::addColumn<QStringList>("Labels");
    QTest::addColumn<QList<double>>("Values");

    // TODO and mixed lines of the fixture (7 and 9) are no part of the shares.
    QTest::newRow("60/30/10") << 600 << 300 << 100 << QStringList{u"60.00%"_s, u"30.00%"_s, u"10.00%"_s}
                              << QList<double>{60, 30, 10};
    // Here 1 of 3 lines gives 33.33% and 2 of 3 give 66.67%. The label is rounded to two places,
    // but the slice keeps the unrounded 100 / 3, so the angles stay exact.
    QTest::newRow("thirds rounded") << 1 << 2 << 0 << QStringList{u"33.33%"_s, u"66.67%"_s, u"0.00%"_s}
                                    << QList<double>{100.0 / 3, 200.0 / 3, 0};
    // With a sum of 0 each share has to be 0, not the outcome of a division by zero. A NaN would
    // fail the value check, as no comparison with it is true.
    QTest::newRow("no lines") << 0 << 0 << 0 << QStringList{u"0.00%"_s, u"0.00%"_s, u"0.00%"_s}
                              << QList<double>{0, 0, 0};
}

void TestChartSections::pieShares()
{
    QFETCH(int, Source);
    QFETCH(int, Comment);
    QFETCH(int, Blank);
    QFETCH(QStringList, Labels);
    QFETCH(QList<double>, Values);

    TGuiTestEnvironment Env;
    MakeVersions(Env,
                 {{u"v1"_s, u"2024-03-01 10:00:00.000"_s, Source + Comment + Blank, Source, Comment, 7, Blank, 9}});
    std::unique_ptr<TPieChartSectionForm> S(CreateSection<TPieChartSectionForm>());
    // The tester watches the table's model from here on and turns a broken rule, such as a wrong
    // row count or missing signals, into a test failure. It is created before OpenSection so that
    // it also sees the rows being filled in.
    QAbstractItemModelTester Tester(S->VersionTable->DataSource(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    S->OpenSection();

    QCOMPARE(SliceLabels(S->PieSeries), Labels);
    for (int I = 0; I < Values.size(); ++I) {
        // A fixed tolerance is used because the fuzzy comparison of QCOMPARE is relative and
        // leaves no room next to 0, a value that two of the rows expect.
        QVERIFY(qAbs(S->PieSeries->slices().at(I)->value() - Values.at(I)) < 1e-9);
        QVERIFY(S->PieSeries->slices().at(I)->isLabelVisible());
    }
    QStringList Legend;
    // By default a pie's legend marker repeats the label of its slice. As the slices carry
    // percentages, the section has to name the markers itself, and this reads those names back.
    for (const QLegendMarker *Marker : S->PieChart->legend()->markers(S->PieSeries))
        Legend << Marker->label();
    QCOMPARE(Legend, (QStringList{u"Source Lines"_s, u"Comment Lines"_s, u"Blank Lines"_s}));
}

// One section lives through the whole test while the project underneath changes, so each step
// relies on the selection left by the step before.
void TestChartSections::pieFollowsVersionSelection()
{
    TGuiTestEnvironment Env;
    std::unique_ptr<TPieChartSectionForm> S(CreateSection<TPieChartSectionForm>());
    QAbstractItemModelTester Tester(S->VersionTable->DataSource(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);

    // No project and no versions: an empty list and an empty pie.
    S->OpenSection();
    QCOMPARE(S->VersionTable->RowCount(), 0);
    QCOMPARE(S->PieSeries->count(), 0);
    QVERIFY(!S->SelectedVersion());
    QCOMPARE(S->ExportFileName(), QString());

    MakeVersions(Env,
                 {{u"old"_s, u"2024-03-01 10:00:00.000"_s, 10, 5, 5, 0, 0, 0},
                  {u"new"_s, u"2024-03-02 10:00:00.000"_s, 10, 8, 1, 0, 1, 0}});
    // The newest version is the first row and gets selected: 8 source, 1 comment and 1 blank of 10
    // lines give 80, 10 and 10%. The selected version also names the exported file.
    S->OpenSection();
    QCOMPARE(S->ExportFileName(), QStringLiteral("new"));
    QCOMPARE(SliceLabels(S->PieSeries), (QStringList{u"80.00%"_s, u"10.00%"_s, u"10.00%"_s}));

    // Row 1 is the older version with 5 source and 5 comment lines. Moving the focus alone has to
    // redraw the pie; nothing is opened or refreshed in between.
    S->VersionTable->FocusRow(1);
    QCOMPARE(S->ExportFileName(), QStringLiteral("old"));
    QCOMPARE(SliceLabels(S->PieSeries), (QStringList{u"50.00%"_s, u"50.00%"_s, u"0.00%"_s}));

    // Opening again keeps the chosen version; F5 goes back to the newest.
    S->OpenSection();
    QCOMPARE(S->ExportFileName(), QStringLiteral("old"));
    S->RefreshSection();
    QCOMPARE(S->ExportFileName(), QStringLiteral("new"));
    QCOMPARE(SliceLabels(S->PieSeries), (QStringList{u"80.00%"_s, u"10.00%"_s, u"10.00%"_s}));

    // Another project without versions empties the pie.
    MakeVersions(Env, {});
    // The version chosen before belongs to the project that was left, so the section must drop it
    // here and not go on showing its shares.
    S->OpenSection();
    QCOMPARE(S->VersionTable->RowCount(), 0);
    QCOMPARE(S->PieSeries->count(), 0);
}

void TestChartSections::lineLayoutAndCaptions()
{
    TGuiTestEnvironment Env;
    std::unique_ptr<TVersionChangeLineChartSectionForm> S(CreateSection<TVersionChangeLineChartSectionForm>());
    S->resize(917, 548);
    S->show();
    QVERIFY(QTest::qWaitForWindowExposed(S.get()));

    QCOMPARE(S->grpData->title(), QStringLiteral("Version Change Line Chart"));
    QCOMPARE(S->LineChart->title(), QStringLiteral("Version Change Line Chart"));
    QCOMPARE((QStringList{S->lblPeriod->text(), S->lblFrom->text(), S->lblTo->text(), S->lblChartType->text(),
                          S->btnSearch->text()}),
             (QStringList{u"&Period"_s, u"&From"_s, u"&To"_s, u"&Type"_s, u"Search(F5)"_s}));
    QStringList Periods;
    for (int I = 0; I < S->cbbPeriod->count(); ++I)
        Periods << S->cbbPeriod->itemText(I);
    QCOMPARE(Periods,
             (QStringList{u"[All]"_s, u"Today"_s, u"This week"_s, u"Last week"_s, u"This month"_s, u"Last month"_s,
                          u"This year"_s, u"Customized"_s}));
    QCOMPARE(S->cbbPeriod->currentIndex(), 0);
    QVERIFY(!S->cbbPeriod->isEditable());

    QStringList Kinds;
    QStringList Checked;
    for (int I = 0; I < S->cbbChartType->count(); ++I) {
        Kinds << S->cbbChartType->item(I)->text();
        if (S->cbbChartType->item(I)->checkState() == Qt::Checked)
            Checked << S->cbbChartType->item(I)->text();
    }
    QCOMPARE(Kinds,
             (QStringList{u"Nominal Lines"_s, u"Source Lines"_s, u"Comment Lines"_s, u"TODO Lines"_s, u"Blank Lines"_s,
                          u"Mixed Lines"_s}));
    QCOMPARE(Checked, QStringList{u"Nominal Lines"_s});
    // At least 101 x 82, and every kind in sight without scrolling.
    QVERIFY(S->cbbChartType->width() >= 101 && S->cbbChartType->height() >= 82);
    for (int I = 0; I < S->cbbChartType->count(); ++I) {
        const QRect Item = S->cbbChartType->visualItemRect(S->cbbChartType->item(I));
        // A row counts as in sight only if its whole rectangle lies inside the viewport; a row cut
        // off at the lower edge fails.
        QVERIFY2(S->cbbChartType->viewport()->rect().contains(Item), qPrintable(S->cbbChartType->item(I)->text()));
        QVERIFY(QFontMetrics(S->cbbChartType->font()).horizontalAdvance(S->cbbChartType->item(I)->text())
                < S->cbbChartType->viewport()->width() - 16);
    }
    // A click on a row, or Space, ticks a kind.
    QListWidgetItem *Source = S->cbbChartType->item(1);
    // The click lands in the middle of the row, away from the check box. A plain QListWidget
    // toggles only on the box itself, so this checks that the list takes a click anywhere on the
    // row.
    QTest::mouseClick(S->cbbChartType->viewport(), Qt::LeftButton, {},
                      S->cbbChartType->visualItemRect(Source).center());
    QCOMPARE(Source->checkState(), Qt::Checked);
    // Space acts on the current item, so the row is made current first. As the click has already
    // ticked it, the key must take the tick away again.
    S->cbbChartType->setCurrentItem(Source);
    QTest::keyClick(S->cbbChartType, Qt::Key_Space);
    QCOMPARE(Source->checkState(), Qt::Unchecked);
    QVERIFY(!S->lblPeriod->font().bold());
    QVERIFY(S->grpData->font().bold());
    QCOMPARE(S->MainPopupMenu->actions().first()->text(), QStringLiteral("Export to &Image"));
}

void TestChartSections::roundTicks_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("step");
    // The ends are whole multiples of the step and leave room around the values: 100 is a multiple
    // of 20 itself, yet the range starts at 80, and 180 ends at 200.
    QTest::newRow("spread") << 100.0 << 180.0 << 80.0 << 200.0 << 20.0;
    // A lower end of 0 is kept although the values leave room on both sides elsewhere: counts that
    // are not negative never get a negative tick. At the top, 98765 goes up to 120000 and not just
    // to 100000.
    QTest::newRow("uneven, not below 0") << 1234.0 << 98765.0 << 0.0 << 120000.0 << 20000.0;
    // A single value has no spread to take a step from, so the range is built around it: five
    // steps of 10000 from 840000 to 890000, with 863249 inside.
    QTest::newRow("one value") << 863249.0 << 863249.0 << 840000.0 << 890000.0 << 10000.0;
    // Without a special case the range would be 0 to 0, and an axis with no height cannot place a
    // point.
    QTest::newRow("all zero") << 0.0 << 0.0 << 0.0 << 1.0 << 1.0;
    // Lines are counted in whole numbers, so the step does not go below 1, even for a spread of 2.
    QTest::newRow("small counts: whole steps") << 5.0 << 7.0 << 4.0 << 8.0 << 1.0;
    // The stop at 0 holds only as long as the values are not negative: with -250 in the data the
    // range runs down to -300.
    QTest::newRow("below 0") << -250.0 << 40.0 << -300.0 << 100.0 << 100.0;
}

void TestChartSections::roundTicks()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, step);
    const TAxisTicks Ticks = RoundTicks(low, high);
    QCOMPARE(Ticks.Low, from);
    QCOMPARE(Ticks.High, to);
    QCOMPARE(Ticks.Step, step);
}

// One version of many lines: distinct round labels with thousands separators around its value.
void TestChartSections::oneVersionGetsARangeAroundIt()
{
    TGuiTestEnvironment Env;
    MakeVersions(Env, {{u"big"_s, u"2024-03-01 10:00:00.000"_s, 863249, 0, 0, 0, 0, 0}});
    std::unique_ptr<TVersionChangeLineChartSectionForm> S(CreateSection<TVersionChangeLineChartSectionForm>());
    S->OpenSection();
    // These are the same ticks as in the "one value" row of roundTicks, now as the axis shows
    // them: 840000 to 890000 in steps of 10000 gives six labels.
    const QStringList Labels = S->LinesAxis->categoriesLabels();
    QCOMPARE(Labels, (QStringList{u"840,000"_s, u"850,000"_s, u"860,000"_s, u"870,000"_s, u"880,000"_s, u"890,000"_s}));
    QVERIFY(S->LinesAxis->min() < 863249 && S->LinesAxis->max() > 863249);
}

// Checks how versions become points: x is the place in the order of count times, beginning with 0,
// and y is the count, so v2b is (2, 120).
void TestChartSections::lineSeriesOldestFirst()
{
    TGuiTestEnvironment Env;
    MakeVersions(Env, CMarchVersions);
    std::unique_ptr<TVersionChangeLineChartSectionForm> S(CreateSection<TVersionChangeLineChartSectionForm>());
    S->OpenSection();

    QCOMPARE(S->VersionAxis->categories(), (QStringList{u"v1"_s, u"v2"_s, u"v2b"_s, u"v3"_s}));
    const QList<QLineSeries *> Series = LineSeries(S->LineChart);
    QCOMPARE(Series.size(), 1);
    QCOMPARE(Series[0]->name(), QStringLiteral("Nominal Lines"));
    QCOMPARE(Series[0]->pen().color(), QColor(6, 13, 255));
    QCOMPARE(Series[0]->pen().width(), 2);
    QCOMPARE(Series[0]->points(), (QList<QPointF>{{0, 100}, {1, 150}, {2, 120}, {3, 180}}));
    QVERIFY(S->LinesAxis->min() <= 100 && S->LinesAxis->max() >= 180);

    // A new count shows at the right once the section opens again.
    MakeVersions(Env,
                 {{u"a"_s, u"2024-04-01 10:00:00.000"_s, 5, 0, 0, 0, 0, 0},
                  {u"b"_s, u"2024-04-02 10:00:00.000"_s, 7, 0, 0, 0, 0, 0}});
    // The section was open while the project changed, and it takes over the new data only now. The
    // places start at 0 again, as the second expectation shows.
    S->OpenSection();
    QCOMPARE(S->VersionAxis->categories(), (QStringList{u"a"_s, u"b"_s}));
    QCOMPARE(LineSeries(S->LineChart)[0]->points(), (QList<QPointF>{{0, 5}, {1, 7}}));
    // The line chart covers many versions, so its export is named after the project, not after a
    // version as with the pie.
    QCOMPARE(S->ExportFileName(), QStringLiteral("P"));
}

void TestChartSections::lineRedrawsOnEveryCheck()
{
    TGuiTestEnvironment Env;
    MakeVersions(Env, CMarchVersions);
    std::unique_ptr<TVersionChangeLineChartSectionForm> S(CreateSection<TVersionChangeLineChartSectionForm>());
    S->OpenSection();

    // Checked out of order, drawn in the list's order, with no search.
    Check(S->cbbChartType, u"Mixed Lines"_s, true);
    Check(S->cbbChartType, u"Source Lines"_s, true);
    // The list's order also decides the order of the series: Mixed was ticked before Source but
    // comes after it. Tests that pick a series by index depend on this.
    QCOMPARE(SeriesNames(S->LineChart), (QStringList{u"Nominal Lines"_s, u"Source Lines"_s, u"Mixed Lines"_s}));
    // These pointers are good for the drawing of this moment. A further tick may replace the
    // series, so the checks below the next ticks fetch them again.
    const QList<QLineSeries *> Series = LineSeries(S->LineChart);
    QCOMPARE(Series[1]->pen().color(), QColor(255, 0, 0));
    QCOMPARE(Series[2]->pen().color(), QColor(255, 124, 3));
    QCOMPARE(Series[2]->pen().width(), 2);
    QCOMPARE(Series[1]->points(), (QList<QPointF>{{0, 70}, {1, 100}, {2, 80}, {3, 120}}));
    QCOMPARE(Series[2]->points(), (QList<QPointF>{{0, 0}, {1, 2}, {2, 1}, {3, 3}}));

    // Every kind reads its own count.
    for (const QString &Kind : {u"Comment Lines"_s, u"TODO Lines"_s, u"Blank Lines"_s})
        Check(S->cbbChartType, Kind, true);
    // The three new kinds are ticked before the old ones are cleared, so what is left shows that a
    // series can go from anywhere in the order without disturbing the others.
    Check(S->cbbChartType, u"Nominal Lines"_s, false);
    Check(S->cbbChartType, u"Source Lines"_s, false);
    Check(S->cbbChartType, u"Mixed Lines"_s, false);
    QCOMPARE(SeriesNames(S->LineChart), (QStringList{u"Comment Lines"_s, u"TODO Lines"_s, u"Blank Lines"_s}));
    QCOMPARE(LineSeries(S->LineChart)[0]->pen().color(), QColor(0, 128, 0));
    QCOMPARE(LineSeries(S->LineChart)[1]->pen().color(), QColor(255, 255, 0));
    QCOMPARE(LineSeries(S->LineChart)[2]->pen().color(), QColor(128, 128, 128));
    QCOMPARE(LineSeries(S->LineChart)[0]->points().last(), QPointF(3, 40));
    QCOMPARE(LineSeries(S->LineChart)[1]->points().last(), QPointF(3, 2));
    QCOMPARE(LineSeries(S->LineChart)[2]->points().last(), QPointF(3, 20));

    for (const QString &Kind : {u"Comment Lines"_s, u"TODO Lines"_s, u"Blank Lines"_s})
        Check(S->cbbChartType, Kind, false);
    // With nothing ticked the chart has no series at all, unlike a period without versions, where
    // the series stay and are merely empty.
    QVERIFY(S->LineChart->series().isEmpty());
}

void TestChartSections::linePeriodFilter()
{
    TGuiTestEnvironment Env;
    MakeVersions(Env, CMarchVersions);
    std::unique_ptr<TVersionChangeLineChartSectionForm> S(CreateSection<TVersionChangeLineChartSectionForm>());
    S->OpenSection();

    // Dates of one's own select "Customized"; the 2 March counts include the closing midnight.
    S->edtFrom->SetDate(QDate(2024, 3, 2));
    S->edtTo->SetDate(QDate(2024, 3, 2));
    // Setting a date moves the period box to "Customized" at once, while the chart waits for the
    // search.
    QCOMPARE(S->cbbPeriod->currentText(), QStringLiteral("Customized"));
    QCOMPARE(S->VersionAxis->categories().size(), 4); // no search yet
    S->btnSearch->click();
    // v2b was counted at 2024-03-03 00:00:00.000, the very end of 2 March, and is in; v3 at 08:00
    // the same morning is out.
    QCOMPARE(S->VersionAxis->categories(), (QStringList{u"v2"_s, u"v2b"_s}));
    // The places are numbered anew within the period: v2 had x = 1 in the whole history and has x
    // = 0 here.
    QCOMPARE(LineSeries(S->LineChart)[0]->points(), (QList<QPointF>{{0, 150}, {1, 120}}));

    // The filter stays while the section is away, and F5 applies it too.
    S->RefreshSection();
    QCOMPARE(S->VersionAxis->categories(), (QStringList{u"v2"_s, u"v2b"_s}));

    // Text that is no date sets no bound.
    S->edtFrom->setText(QStringLiteral("no date"));
    S->btnSearch->click();
    // Only the lower bound is gone. The To date of 2 March still applies, so v1 comes back and v3
    // stays out.
    QCOMPARE(S->VersionAxis->categories(), (QStringList{u"v1"_s, u"v2"_s, u"v2b"_s}));

    // "[All]" empties both dates and the next search draws every version.
    S->cbbPeriod->setCurrentIndex(0);
    QCOMPARE(S->edtFrom->text(), QString());
    QCOMPARE(S->edtTo->text(), QString());
    // Choosing a period rewrites both date edits, and this must not count as a change by hand, or
    // the box would jump to "Customized" at once. The same is checked for "Today" below.
    QCOMPARE(S->cbbPeriod->currentText(), QStringLiteral("[All]"));
    S->btnSearch->click();
    QCOMPARE(S->VersionAxis->categories(), (QStringList{u"v1"_s, u"v2"_s, u"v2b"_s, u"v3"_s}));

    // A period with no versions: the chosen series stay, without points.
    S->cbbPeriod->setCurrentIndex(1); // Today
    QCOMPARE(S->cbbPeriod->currentText(), QStringLiteral("Today"));
    // The versions are from March 2024, so a period of the current day has none of them.
    QCOMPARE(S->edtFrom->Date(), QDate::currentDate());
    S->btnSearch->click();
    QCOMPARE(SeriesNames(S->LineChart), QStringList{u"Nominal Lines"_s});
    QVERIFY(LineSeries(S->LineChart)[0]->points().isEmpty());
    QVERIFY(S->VersionAxis->categories().isEmpty());
}

void TestChartSections::lineEnterSearches_data()
{
    // The rows hold object names, which findChild looks up below. A control renamed in the section
    // has to be renamed here too.
    QTest::addColumn<QString>("Control");
    QTest::newRow("period") << "cbbPeriod";
    QTest::newRow("from") << "edtFrom";
    QTest::newRow("to") << "edtTo";
    QTest::newRow("type") << "cbbChartType";
}

void TestChartSections::lineEnterSearches()
{
    QFETCH(QString, Control);
    TGuiTestEnvironment Env;
    MakeVersions(Env, CMarchVersions);
    std::unique_ptr<TVersionChangeLineChartSectionForm> S(CreateSection<TVersionChangeLineChartSectionForm>());
    S->resize(917, 548); // room for every name on the axis
    S->show();
    QVERIFY(QTest::qWaitForWindowExposed(S.get()));
    S->OpenSection();

    // Typed, not yet taken by the edits: Enter searches with the text as it stands.
    S->edtFrom->setText(QStringLiteral("2024-03-03"));
    QCOMPARE(S->VersionAxis->categories().size(), 4);
    // Looked up as a plain QWidget because the four controls are of different classes.
    auto *Target = S->findChild<QWidget *>(Control);
    QVERIFY(Target);
    Target->setFocus();
    QTest::keyClick(Target, Qt::Key_Return);
    // A From date of 3 March includes its first midnight, so v2b is in along with v3.
    QCOMPARE(S->VersionAxis->categories(), (QStringList{u"v2b"_s, u"v3"_s}));
}

void TestChartSections::isInPeriod_data()
{
    QTest::addColumn<QString>("CountTime");
    QTest::addColumn<QDate>("From");
    QTest::addColumn<QDate>("To");
    QTest::addColumn<bool>("In");

    const QDate Mar2(2024, 3, 2);
    // A null QDate stands for an open end, so with two of them each time is inside.
    QTest::newRow("no bounds") << "2000-01-01 00:00:00.000" << QDate() << QDate() << true;
    QTest::newRow("before the From day") << "2024-03-01 23:59:59.999" << Mar2 << QDate() << false;
    QTest::newRow("From day's midnight") << "2024-03-02 00:00:00.000" << Mar2 << QDate() << true;
    QTest::newRow("late on the To day") << "2024-03-02 23:59:59.999" << QDate() << Mar2 << true;
    // The upper bound is the midnight that ends the To day, and it is included: 00:00:00.000 is
    // in, one millisecond later is out. A version at midnight thus belongs to both days, to the
    // one it ends and to the one it begins.
    QTest::newRow("To day's closing midnight") << "2024-03-03 00:00:00.000" << QDate() << Mar2 << true;
    QTest::newRow("after the To day") << "2024-03-03 00:00:00.001" << QDate() << Mar2 << false;
    QTest::newRow("within one day") << "2024-03-02 12:00:00.000" << Mar2 << Mar2 << true;
    // Noon on 2 March is after the From day's start but also after the midnight that ends 1 March.
    // Swapped dates give an empty period and are not put in order.
    QTest::newRow("From after To") << "2024-03-02 12:00:00.000" << Mar2 << QDate(2024, 3, 1) << false;
}

void TestChartSections::isInPeriod()
{
    QFETCH(QString, CountTime);
    QFETCH(QDate, From);
    QFETCH(QDate, To);
    QFETCH(bool, In);
    QCOMPARE(IsInPeriod(At(CountTime), From, To), In);
}

void TestChartSections::exportImage_data()
{
    QTest::addColumn<bool>("Pie");
    QTest::addColumn<QString>("DefaultName");
    // The pie offers the name of the selected version, which is the newest after opening; the line
    // chart offers the project's name.
    QTest::newRow("pie") << true << "v3";
    QTest::newRow("line") << false << "P";
}

void TestChartSections::exportImage()
{
    QFETCH(bool, Pie);
    QFETCH(QString, DefaultName);

    TGuiTestEnvironment Env;
    MakeVersions(Env, CMarchVersions);
    // Both kinds of section are owned through their base class. The view and the menu are taken
    // while the pointer of the concrete type is at hand, and stay valid as long as S does.
    std::unique_ptr<TSectionBaseForm> S;
    QChartView *View = nullptr;
    QMenu *Menu = nullptr;
    if (Pie) {
        auto *Section = CreateSection<TPieChartSectionForm>();
        S.reset(Section);
        View = Section->PieChartView;
        Menu = Section->MainPopupMenu;
    } else {
        auto *Section = CreateSection<TVersionChangeLineChartSectionForm>();
        S.reset(Section);
        View = Section->LineChartView;
        Menu = Section->MainPopupMenu;
    }
    S->resize(917, 548);
    S->show();
    QVERIFY(QTest::qWaitForWindowExposed(S.get()));
    S->OpenSection();

    // A right-button press over the chart opens its menu; the left button does not.
    QTest::mousePress(View->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseRelease(View->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    QVERIFY(!Menu->isVisible());
    // Only a press is sent, with no release: the menu has to come up on the press. QTRY_VERIFY
    // polls, since the window may take a moment to appear.
    QTest::mousePress(View->viewport(), Qt::RightButton, {}, QPoint(50, 50));
    QTRY_VERIFY(Menu->isVisible());
    Menu->hide();

    QTemporaryDir Dir;
    // The answers are queued before the action is triggered because the dialogs are asked for
    // inside trigger(). They are used in the order of asking: first the file, then the question
    // about opening it.
    TDialogAnswers Answers;
    Answers.ChooseFile(Dir.filePath(QStringLiteral("chart"))); // PNG, the type offered first
    Answers.Answer(false); // do not open the picture
    Menu->actions().first()->trigger();

    QCOMPARE(Answers.Unexpected, QStringList());
    QCOMPARE(Answers.FileRequests.size(), 1);
    QCOMPARE(Answers.FileRequests[0].DefaultName, DefaultName);
    QCOMPARE(Answers.FileRequests[0].Filter,
             QStringLiteral("PNG Images(*.png)|*.png|SVG Images(*.svg)|*.svg|Bitmap Files(*.bmp)|*.bmp"));
    QCOMPARE(Answers.Requests.size(), 1); // the offer to open the file
    // The offer was declined, so no file may have been handed over for opening.
    QVERIFY(Env.VisitedLinks.isEmpty());

    QImage Image;
    // The path was given without an ending and the file is found with one: the export adds the
    // ending of the chosen type.
    QVERIFY(Image.load(Dir.filePath(QStringLiteral("chart.png")), "PNG"));
    // The picture has the pixels of the screen and not the logical size: at a ratio of 2, a view
    // 700 wide gives a picture 1400 wide.
    QCOMPARE(Image.size(), View->size() * View->devicePixelRatio());
    // The gradient's start colour at the top, its end colour at the bottom.
    const QColor Top = Image.pixelColor(2, 2);
    // Row height - 3 lies as far from the lower edge as row 2 from the upper one. That close to
    // the edges the gradient has moved on a little from its end colours, so each channel may be
    // off by up to 5.
    const QColor Bottom = Image.pixelColor(2, Image.height() - 3);
    QVERIFY2(qAbs(Top.red() - 129) < 6 && qAbs(Top.green() - 169) < 6 && qAbs(Top.blue() - 226) < 6,
             qPrintable(Top.name()));
    QVERIFY2(qAbs(Bottom.red() - 221) < 6 && qAbs(Bottom.green() - 236) < 6 && qAbs(Bottom.blue() - 254) < 6,
             qPrintable(Bottom.name()));
}

void TestChartSections::axisLabels_data()
{
    QTest::addColumn<int>("Count");
    QTest::addColumn<int>("TagEvery");
    QTest::addColumn<int>("CountedAt");
    QTest::addColumn<bool>("AllNames");

    // Few versions keep the category axis with every name; many get the names that fit, tags and
    // names given by hand before bare commit ids.
    QTest::newRow("3 versions") << 3 << 0 << -1 << true;
    // Tags fall on 19, 39 and 59, and version 29 was counted by hand, so four names must be on the
    // axis whatever else fits.
    QTest::newRow("70 versions, tags") << 70 << 20 << 29 << false;
    QTest::newRow("2,000 versions, few tags") << 2000 << 500 << 1250 << false;
    // With no tag and no name given by hand, the list of preferred names is empty and the axis has
    // to fill up with commit ids alone.
    QTest::newRow("2,000 commit ids alone") << 2000 << 0 << -1 << false;
}

void TestChartSections::axisLabels()
{
    QFETCH(int, Count);
    QFETCH(int, TagEvery);
    QFETCH(int, CountedAt);
    QFETCH(bool, AllNames);

    const auto Versions = History(Count, TagEvery, CountedAt);
    QStringList Names;
    QStringList Preferred; // tags and the name given by hand
    for (const auto &V : Versions) {
        Names << V->Name();
        // Whatever does not rank as a bare commit id must appear on a thinned axis, as the loop
        // over Preferred checks below.
        if (VersionNameRank(*V) != TNameRank::nrCommit)
            Preferred << V->Name();
    }
    const auto View = ShownChart(Pointers(Versions));
    QVERIFY(View);

    QCOMPARE(View->ShowsAllNames(), AllNames);
    const QStringList Labels = View->AxisLabels();
    if (AllNames) {
        QCOMPARE(View->VersionAxis->categories(), Names);
        QCOMPARE(Labels, Names);
        // One of two horizontal axes is attached at a time: the category axis when every name
        // fits, otherwise a position axis, with the names placed below the plot by the view.
        QVERIFY(View->LineChart->axes(Qt::Horizontal).contains(View->VersionAxis));
    } else {
        QVERIFY(View->LineChart->axes(Qt::Horizontal).contains(View->PositionAxis));
        QVERIFY2(Labels.size() >= 5, qPrintable(Labels.join(u' ')));
        QVERIFY(Labels.size() < Count);
        for (const QString &Name : Preferred)
            QVERIFY2(Labels.contains(Name), qPrintable(Name));
        // Whole names, left to right in the history's order, none over another, all in sight.
        qsizetype Last = -1;
        for (const QString &Label : Labels) {
            // indexOf gives -1 for a name that was cut or changed, and this fails even on the
            // first label because Last starts at -1. The strict rise also rules out a name shown
            // twice.
            const qsizetype At = Names.indexOf(Label);
            QVERIFY2(At > Last, qPrintable(Label));
            Last = At;
        }
        const QList<QRectF> Rects = View->AxisLabelRects();
        // The rectangles and the labels belong together by index, so their numbers must agree
        // before Labels[I] is used with a rectangle.
        QCOMPARE(Rects.size(), Labels.size());
        for (qsizetype I = 0; I < Rects.size(); ++I) {
            QVERIFY(View->LineChart->rect().contains(Rects[I]));
            QVERIFY(Rects[I].top() >= View->LineChart->plotArea().bottom());
            if (I > 0)
                QVERIFY2(Rects[I - 1].right() < Rects[I].left(), qPrintable(Labels[I]));
        }
    }
    // Nothing the chart shows is cut short.
    for (const QString &Text : SceneTexts(View.get()))
        QVERIFY2(!Text.endsWith(u"...") && !Text.endsWith(QChar(0x2026)), qPrintable(Text));
}

void TestChartSections::zoomInAndBack_data()
{
    QTest::addColumn<int>("Count");
    QTest::addColumn<QString>("Back"); // how the whole history comes back
    QTest::newRow("3 versions, double-click") << 3 << "double-click";
    QTest::newRow("2,000 versions, Escape") << 2000 << "escape";
    QTest::newRow("2,000 versions, wheel out") << 2000 << "wheel";
}

void TestChartSections::zoomInAndBack()
{
    QFETCH(int, Count);
    QFETCH(QString, Back);

    // With 2,000 versions every hundredth has a tag, 20 in all; with 3 there is none.
    const auto Versions = History(Count, 100);
    const auto View = ShownChart(Pointers(Versions));
    QVERIFY(View);
    const bool AllNamesAtFirst = View->ShowsAllNames();
    const QStringList WholeLabels = View->AxisLabels();
    // The spy is created after the first layout, so it records only what the drag sets off.
    QSignalSpy Zooms(View.get(), &TVersionLineChartView::ZoomChanged);

    // A drag from the first version's place to the middle one's: the versions between fill the plot.
    const int Middle = Count / 2;
    const QPoint From = PointPos(View.get(), 0, 100);
    const QPoint To = PointPos(View.get(), Middle, 100 + Middle);
    QTest::mousePress(View->viewport(), Qt::LeftButton, {}, From);
    // A stop halfway with the left button held makes this a drag with moves in between, not a
    // press and release at two places.
    MoveMouse(View->viewport(), (From + To) / 2, Qt::LeftButton);
    MoveMouse(View->viewport(), To, Qt::LeftButton);
    QTest::mouseRelease(View->viewport(), Qt::LeftButton, {}, To);
    View->SettleLayout();
    QVERIFY(View->IsZoomed());
    QVERIFY(!Zooms.isEmpty());
    // The mouse moves in whole pixels, and with 2,000 versions in a view 756 wide one pixel covers
    // more than two of them. The tolerance grows to match: about 0.5 for 3 versions and 4.5 for
    // 2,000.
    QVERIFY2(qAbs(View->ViewFrom() - 0) < 0.5 + Count / 500.0, qPrintable(QString::number(View->ViewFrom())));
    QVERIFY2(qAbs(View->ViewTo() - Middle) < 0.5 + Count / 500.0, qPrintable(QString::number(View->ViewTo())));
    // While zoomed, the horizontal axis is a value axis even for the 3 versions that had a
    // category axis at first, because a range can begin and end between two versions.
    QCOMPARE(qobject_cast<QValueAxis *>(View->LineChart->axes(Qt::Horizontal).first())->max(), View->ViewTo());
    // Only names of the range, and more of them than the whole history had room for.
    const QStringList Zoomed = View->AxisLabels();
    QVERIFY(!Zoomed.isEmpty());
    for (const QString &Label : Zoomed) {
        const auto It = std::find_if(Versions.begin(), Versions.end(),
                                     [&](const auto &V) { return V->Name() == Label; });
        QVERIFY(It != Versions.end());
        // One version beyond the middle is allowed, for the same rounding to pixels.
        QVERIFY2(It - Versions.begin() <= Middle + 1, qPrintable(Label));
    }
    // The zoomed range must show more names than there were tags on the whole axis, so the space
    // gained goes to commit ids as well.
    if (Count > 100)
        QVERIFY(Zoomed.size() > WholeLabels.filter(QStringLiteral("tag-")).size());

    // A click is no range: nothing changes.
    const double ZoomedFrom = View->ViewFrom();
    // Press and release at one place give a range of no width, which must not be taken for a zoom.
    QTest::mouseClick(View->viewport(), Qt::LeftButton, {}, To);
    QCOMPARE(View->ViewFrom(), ZoomedFrom);

    if (Back == u"double-click") {
        QTest::mouseDClick(View->viewport(), Qt::LeftButton, {}, To);
    } else if (Back == u"escape") {
        // The key goes to the view and not to its viewport, unlike the mouse events.
        View->setFocus();
        QTest::keyClick(View.get(), Qt::Key_Escape);
    } else {
        // Each step back out by the same factor, never beyond the whole.
        for (int Step = 0; Step < 40 && View->IsZoomed(); ++Step) {
            // A negative angle turns the wheel back, and 120 units are one notch. The limit of 40
            // steps ends the loop if the wheel should stop zooming out, so the test fails below
            // and does not hang.
            QWheelEvent Wheel(QPointF(To), View->viewport()->mapToGlobal(QPointF(To)), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(View->viewport(), &Wheel);
        }
    }
    View->SettleLayout();
    QVERIFY(!View->IsZoomed());
    // Each version has a slot of width 1 around its index, so the whole history reaches half a
    // slot beyond the first and last one: -0.5 to 2.5 for 3 versions.
    QCOMPARE(View->ViewFrom(), -0.5);
    QCOMPARE(View->ViewTo(), Count - 0.5);
    QCOMPARE(View->ShowsAllNames(), AllNamesAtFirst);
    QCOMPARE(View->AxisLabels(), WholeLabels);

    // The wheel in zooms around the mouse: the version under it stays in view.
    const QPoint Over = PointPos(View.get(), Count / 4, 100 + Count / 4);
    // Two notches forward in a single event. The position comes from PointPos after the way back,
    // as the earlier ones belong to another range.
    QWheelEvent In(QPointF(Over), View->viewport()->mapToGlobal(QPointF(Over)), QPoint(), QPoint(0, 240), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(View->viewport(), &In);
    QVERIFY(View->IsZoomed());
    QVERIFY(View->ViewTo() - View->ViewFrom() < Count);
    // Holds only if the zoom is centred on the mouse: for 2,000 versions, index 500 is far from
    // the middle, and a zoom around the centre could leave it outside.
    QVERIFY(View->ViewFrom() <= Count / 4 && View->ViewTo() >= Count / 4);
}

// The section's menu offers the way back while the chart is zoomed.
void TestChartSections::zoomFromTheSection()
{
    TGuiTestEnvironment Env;
    MakeVersions(Env, CMarchVersions);
    std::unique_ptr<TVersionChangeLineChartSectionForm> S(CreateSection<TVersionChangeLineChartSectionForm>());
    S->resize(917, 548);
    S->show();
    QVERIFY(QTest::qWaitForWindowExposed(S.get()));
    S->OpenSection();

    QCOMPARE(S->MainPopupMenu->actions(), (QList<QAction *>{S->ExportImageAction, S->WholeHistoryAction}));
    QCOMPARE(S->WholeHistoryAction->text(), QStringLiteral("Show &Whole History"));
    QVERIFY(!S->WholeHistoryAction->isEnabled());
    // The range from 0.5 to 2.5 holds the indexes 1 and 2, that is v2 and v2b; v1 at 0 and v3 at 3
    // are outside. The menu entry has to follow at once, without the menu being opened.
    S->LineChartView->ZoomTo(0.5, 2.5);
    QVERIFY(S->WholeHistoryAction->isEnabled());
    QCOMPARE(S->LineChartView->AxisLabels(), (QStringList{u"v2"_s, u"v2b"_s}));
    S->WholeHistoryAction->trigger();
    QVERIFY(!S->LineChartView->IsZoomed());
    QVERIFY(!S->WholeHistoryAction->isEnabled());
    QCOMPARE(S->VersionAxis->categories(), (QStringList{u"v1"_s, u"v2"_s, u"v2b"_s, u"v3"_s}));

    // A new search shows the whole history of the period again.
    S->LineChartView->ZoomTo(0.5, 2.5);
    // The search resets the range even though the period is the same as before, and the menu entry
    // is turned off along with it.
    S->btnSearch->click();
    QVERIFY(!S->LineChartView->IsZoomed());
    QVERIFY(!S->WholeHistoryAction->isEnabled());
}

void TestChartSections::hoverToolTip_data()
{
    QTest::addColumn<int>("Count");
    QTest::addColumn<int>("Index");
    QTest::addColumn<int>("Series"); // 0: nominal, 1: source
    QTest::addColumn<bool>("Zoom"); // in around the version first: thousands share the pixels
    QTest::addColumn<QString>("Expected");
    // The comment was set with blanks around it and a line break behind it and is shown trimmed;
    // "<b>" must come out as text, not as markup. The count has a thousands separator.
    QTest::newRow("nominal of the first") << 3 << 0 << 0 << false
                                          << "first\nCount Time: 2024-01-01 12:00:00\nComment: Fix <b>\n"
                                             "Nominal Lines: 1,000";
    // Without a comment its line is left out altogether, not shown empty.
    QTest::newRow("source of the last, no comment")
        << 3 << 2 << 1 << false << "third\nCount Time: 2024-01-03 12:00:00\nSource Lines: 5";
    // 1500 days after 2024-01-01 is 2028-02-09, and the count is 1000 + 1500.
    QTest::newRow("among 2,000, zoomed") << 2000 << 1500 << 0 << true
                                         << "v1500\nCount Time: 2028-02-09 12:00:00\nNominal Lines: 2,500";
}

void TestChartSections::hoverToolTip()
{
    QFETCH(int, Count);
    QFETCH(int, Index);
    QFETCH(int, Series);
    QFETCH(bool, Zoom);
    QFETCH(QString, Expected);

    auto Versions = History(Count, 0);
    for (int I = 0; I < Count; ++I) {
        Versions[size_t(I)]->SetName(QStringLiteral("v%1").arg(I));
        Versions[size_t(I)]->SetNominalLines(1000 + I);
        Versions[size_t(I)]->SetSourceLines(5);
    }
    if (Count == 3) {
        Versions[0]->SetName(u"first"_s);
        Versions[0]->SetComment(u"  Fix <b>\n"_s);
        Versions[2]->SetName(u"third"_s);
    }
    const auto View = ShownChart(Pointers(Versions), {TLineKind::lkNominal, TLineKind::lkSource});
    QVERIFY(View);
    // Seen whole, 2,000 versions put more than one on a pixel, and a position could not tell 1500
    // from its neighbours. Ten versions to either side give each its own place.
    if (Zoom)
        View->ZoomTo(Index - 10, Index + 10);
    const auto &V = *Versions[size_t(Index)];
    // Taken after the zoom, because the place of the point moves with the range.
    const QPoint At = PointPos(View.get(), Index, double(Series == 0 ? V.NominalLines() : V.SourceLines()), Series);
    QCOMPARE(View->ToolTipAt(At), Expected);
    // A few pixels off still hits; far off does not.
    QCOMPARE(View->ToolTipAt(At + QPoint(0, 3)), Expected);
    // Tried downward, where the point is missed by far more than the few pixels allowed, and an
    // empty text means no tooltip.
    QCOMPARE(View->ToolTipAt(At + QPoint(0, 40)), QString());
    QCOMPARE(View->ToolTipAt(QPoint(2, 2)), QString());

    // The mouse over the point shows it.
    MoveMouse(View->viewport(), At);
    QTRY_VERIFY(QToolTip::isVisible());
    // The first line, the version's name, is enough here, as the full text was compared through
    // ToolTipAt above.
    QVERIFY2(QToolTip::text().contains(Expected.section(u'\n', 0, 0)), qPrintable(QToolTip::text()));
    // The mouse at rest asks for a tooltip: the point's stays.
    QHelpEvent Help(QEvent::ToolTip, At, View->viewport()->mapToGlobal(At));
    // A graphics view would answer this event with the tooltip of the item under the mouse, and an
    // empty one hides what is shown. The view has to handle the event itself for the point's text
    // to stay.
    QApplication::sendEvent(View->viewport(), &Help);
    QVERIFY(QToolTip::isVisible());
    QVERIFY2(QToolTip::text().contains(Expected.section(u'\n', 0, 0)), qPrintable(QToolTip::text()));
    // Away from the points it goes.
    MoveMouse(View->viewport(), QPoint(2, 2));
    // Qt takes a tooltip down after a short delay, so this polls and does not check just once.
    QTRY_VERIFY(!QToolTip::isVisible());
}

// Supplies main() with a QApplication, which the widgets need. The .moc file is included below
// because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(TestChartSections)
#include "tst_ChartSections.moc"
