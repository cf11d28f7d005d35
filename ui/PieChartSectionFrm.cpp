/*
 * Shows how the lines of one project version divide into source, comment and blank lines.
 * InitialInstance must run before the section is opened, since it creates the version list and its
 * data source. From then on the flow is driven by focus: a reload moves the focus in VersionTable,
 * and the focus change runs RefreshPie, which rebuilds the slices from the selected version. The
 * type box leads to the same method. A right click on the chart opens a menu that exports it as an
 * image.
 */
#include "PieChartSectionFrm.h"

#include "ChartUtils.h"
#include "DialogUtils.h"
#include "DisplayFormatUtils.h"
#include "FormUtils.h"
#include "GridUtils.h"
#include "GridViewClasses.h"
#include "PictureUtils.h"
#include "ProjectVersionDataSource.h"
#include "QMKManagerClasses.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QMenu>
#include <QMouseEvent>
#include <QPieSeries>
#include <QPieSlice>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Applied to shares already multiplied by 100, so a quarter arrives as 25.
const QString CValueFormat = QStringLiteral("0.00%");

} // namespace

TPieChartSectionForm::TPieChartSectionForm(QWidget *AParent) : TSectionBaseForm(AParent)
{
    setObjectName(QStringLiteral("PieChartSectionForm"));

    grpData = new QGroupBox(this);
    grpData->setObjectName(QStringLiteral("grpData"));
    grpData->setMinimumWidth(160);
    VersionTable = new TGridView(grpData);
    VersionTable->setObjectName(QStringLiteral("VersionTable"));
    // The caption stays empty here; SetCaptions fills it in by column index 0.
    VersionTable->AddColumn(QStringLiteral("colVersionName"), QString());
    auto *GroupLayout = new QVBoxLayout(grpData);
    GroupLayout->setContentsMargins(2, 2, 2, 2);
    GroupLayout->addWidget(VersionTable);

    auto *Right = new QWidget(this);
    auto *Strip = new QWidget(Right);
    Strip->setFixedHeight(42);
    lblType = new QLabel(Strip);
    cbbType = new QComboBox(Strip);
    cbbType->setObjectName(QStringLiteral("cbbType"));
    // 250 pixels hold the items in the program's face; a wider substitute widens the box.
    if (HasStandardFace()) {
        cbbType->setFixedWidth(250);
    } else {
        cbbType->setMinimumWidth(250);
        cbbType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    }
    lblType->setBuddy(cbbType);
    auto *StripLayout = new QHBoxLayout(Strip);
    StripLayout->setContentsMargins(8, 0, 4, 0);
    StripLayout->addWidget(lblType);
    StripLayout->addWidget(cbbType);
    StripLayout->addStretch(1);

    // Created without a parent because the QChartView below takes ownership of the chart, as the
    // chart does of the series added to it.
    PieChart = new QChart;
    PieChart->setObjectName(QStringLiteral("PieChart"));
    PieSeries = new QPieSeries(PieChart);
    PieSeries->setObjectName(QStringLiteral("PieSeries"));
    // Room for the marks outside the pie.
    PieSeries->setPieSize(0.6);
    PieChart->addSeries(PieSeries);
    PieChartView = new QChartView(PieChart, Right);
    PieChartView->setObjectName(QStringLiteral("PieChartView"));
    auto *RightLayout = new QVBoxLayout(Right);
    RightLayout->setContentsMargins(0, 0, 0, 0);
    RightLayout->setSpacing(0);
    RightLayout->addWidget(Strip);
    RightLayout->addWidget(PieChartView, 1);

    Splitter1 = CreateSplitter(grpData, Right);

    ExportImageAction = new QAction(PictureIcon(TPicture::ppExport), QString(), this);
    connect(ExportImageAction, &QAction::triggered, this,
            CommandSlot(this, &TPieChartSectionForm::ExportImageActionExecute));
    MainPopupMenu = new QMenu(this);
    MainPopupMenu->setObjectName(QStringLiteral("MainPopupMenu"));
    MainPopupMenu->addAction(ExportImageAction);
    // The filter sits on the viewport because a graphics view receives its mouse events there, not
    // on the view itself.
    PieChartView->viewport()->installEventFilter(this);

    // Connected before there is data, so the first focus change after loading already draws the
    // pie.
    connect(VersionTable, &TGridView::FocusedRecordChanged, this, CommandSlot(this, &TPieChartSectionForm::RefreshPie));
    connect(cbbType, &QComboBox::currentIndexChanged, this, CommandSlot(this, &TPieChartSectionForm::RefreshPie));
}

TPieChartSectionForm::~TPieChartSectionForm()
{
    // FormDestroy: the data source stops listening before its list goes.
    FProjectVersionDS.reset();
    FProjectVersionList.reset();
}

void TPieChartSectionForm::InitialInstance()
{
    ApplyStandardFont(this);
    MainPopupMenu->setFont(font());
    // The bold font is meant for the group's title, but child widgets inherit it. The table
    // therefore gets the plain font back explicitly.
    grpData->setFont(BoldFont(font()));
    QFont PlainFont = font();
    PlainFont.setBold(false);
    VersionTable->setFont(PlainFont);
    ApplyChartLook(PieChartView, font());
    SetCaptions();

    // The data source is built on a reference to this list, so the list has to be created first
    // and destroyed last.
    FProjectVersionList = std::make_unique<TProjectVersionList>();
    FProjectVersionDS = std::make_unique<TProjectVersionDataSource>(*FProjectVersionList);
    VersionTable->SetDataSource(FProjectVersionDS.get());
}

void TPieChartSectionForm::SetCaptions()
{
    grpData->setTitle(QStringLiteral("Pie Chart"));
    PieChart->setTitle(QStringLiteral("Pie Chart"));
    VersionTable->SetColumnCaption(0, QStringLiteral("Version List"));
    ExportImageAction->setText(QStringLiteral("Export to &Image"));
    lblType->setText(QStringLiteral("&Type"));
    // Clearing and refilling the box changes its index, and each change would otherwise run
    // RefreshPie. On the first call the version list does not exist yet.
    const QSignalBlocker Blocker(cbbType);
    cbbType->clear();
    cbbType->addItem(QStringLiteral("Source Lines & Comment Lines & Blank Lines"));
    cbbType->setCurrentIndex(0);
}

void TPieChartSectionForm::OpenSection()
{
    ReloadVersions();
}

void TPieChartSectionForm::RefreshSection()
{
    ReloadVersions();
    // Moves to the first row even when the reload left another version focused.
    VersionTable->FocusRow(0);
}

void TPieChartSectionForm::ReloadSection()
{
    ReloadVersions(true);
}

double TPieChartSectionForm::PercentOf(qint64 AValue, qint64 ATotal)
{
    // The conversion to double comes before the division, since integers would lose the fraction:
    // 1 of 4 gives 25, not 0.
    return ATotal != 0 ? double(AValue) / double(ATotal) * 100 : 0;
}

int TPieChartSectionForm::SelectedVersionIndex() const
{
    return SelectedIndexIn(VersionTable, FProjectVersionList.get());
}

TProjectVersion *TPieChartSectionForm::SelectedVersion() const
{
    const int Index = SelectedVersionIndex();
    return Index >= 0 ? FProjectVersionList->Items(Index) : nullptr;
}

QString TPieChartSectionForm::ExportFileName() const
{
    const TProjectVersion *Version = SelectedVersion();
    // With no version selected the export starts from an empty name.
    return Version ? Version->Name() : QString();
}

// Loading the versions moves the focus, and the focus change draws the pie.
void TPieChartSectionForm::ReloadVersions(bool AKeepSelected)
{
    ReloadVersionList(VersionTable, *FProjectVersionList, AKeepSelected);
    // Steps in when the reload leaves nothing selected, so that a pie appears without a click.
    if (VersionTable->SelectedRecordIndex() < 0)
        VersionTable->FocusRow(0);
}

void TPieChartSectionForm::RefreshPie()
{
    // Cleared before the checks below, so that losing the selection leaves an empty chart rather
    // than the previous version's slices.
    PieSeries->clear();
    const TProjectVersion *V = SelectedVersion();
    // Index 0 is the one type that has a drawing. An empty box reports -1 and ends here as well.
    if (!V || cbbType->currentIndex() != 0)
        return;
    // TODO and mixed lines overlap the others and are left out of the shares.
    const qint64 Total = V->SourceLines() + V->CommentLines() + V->BlankLines();
    const struct
    {
        const char *Name;
        qint64 Lines;
    } Parts[] = {
        {"Source Lines", V->SourceLines()},
        {"Comment Lines", V->CommentLines()},
        {"Blank Lines", V->BlankLines()},
    };
    // The order of Parts is the order of the slices and of the legend. With 150 source, 30 comment
    // and 20 blank lines the total is 200 and the shares are 75, 15 and 10. A version without
    // lines gets three slices of 0.
    for (const auto &Part : Parts) {
        const double Value = PercentOf(Part.Lines, Total);
        // The mark shows the share; the legend names the slice.
        QPieSlice *Slice = PieSeries->append(FormatNumber(Value, CValueFormat), Value);
        Slice->setLabelVisible(true);
        Slice->setLabelPosition(QPieSlice::LabelOutside);
        Slice->setLabelFont(font());
        // The legend keeps one marker per slice, so the last marker belongs to the slice just
        // appended. This has to happen inside the loop, after the append; the marker would
        // otherwise repeat the slice's percentage.
        const QList<QLegendMarker *> Markers = PieChart->legend()->markers(PieSeries);
        if (!Markers.isEmpty())
            Markers.last()->setLabel(QString::fromLatin1(Part.Name));
    }
}

bool TPieChartSectionForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // PieChartMouseDown: the menu opens where the right button is pressed.
    if (AWatched == PieChartView->viewport() && AEvent->type() == QEvent::MouseButtonPress) {
        const auto *Event = static_cast<QMouseEvent *>(AEvent);
        if (Event->button() == Qt::RightButton) {
            MainPopupMenu->popup(Event->globalPosition().toPoint());
            // The press is consumed here, so the chart view does not handle it too. Other buttons
            // and events go on to the base class.
            return true;
        }
    }
    return TSectionBaseForm::eventFilter(AWatched, AEvent);
}

void TPieChartSectionForm::ExportImageActionExecute()
{
    ExportChartToImageFile(PieChartView, ExportFileName());
}

#include "moc_PieChartSectionFrm.cpp"
