/*
 * Draws the line counts of a project's versions as lines over their place in the history, with
 * zooming, tooltips and export to an image. SetVersions copies what it needs into FVersions and
 * builds one series per kind; from then on a version's index is its horizontal coordinate. One of
 * two bottom axes is on the chart at a time: VersionAxis with every name, or PositionAxis with the
 * names PlaceLabels finds room for. Drags, wheel and Escape zoom through ZoomTo, a resize arrives
 * in PlotAreaChanged, and both bring axis, markers and names up to date. ApplyLook belongs before
 * SetVersions.
 */
#include "VersionLineChartClasses.h"

#include "ChartUtils.h"
#include "DisplayFormatUtils.h"
#include "FontUtils.h"
#include "ProjectVersionDSClasses.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QCategoryAxis>
#include <QGraphicsLayout>
#include <QGraphicsLineItem>
#include <QGraphicsSimpleTextItem>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineSeries>
#include <QMouseEvent>
#include <QRubberBand>
#include <QTextDocument>
#include <QToolTip>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace {

// Indexed by the value of TLineKind, so the rows must keep the order of its values. The last field
// is the member function SetVersions calls to read the count.
const TLineKindInfo CLineKinds[CLineKindCount] = {
    {"Nominal Lines", "nominal", qRgb(6, 13, 255), &TProjectVersion::NominalLines},
    {"Source Lines", "source", qRgb(255, 0, 0), &TProjectVersion::SourceLines},
    {"Comment Lines", "comment", qRgb(0, 128, 0), &TProjectVersion::CommentLines},
    {"TODO Lines", "todo", qRgb(255, 255, 0), &TProjectVersion::ToDoLines},
    {"Blank Lines", "blank", qRgb(128, 128, 128), &TProjectVersion::BlankLines},
    {"Mixed Lines", "mixed", qRgb(255, 124, 3), &TProjectVersion::MixedLines},
};

// Qt's category axis gives each name the axis width over the count of names and one, less a
// padding either side, and cuts what is longer; a little more is kept free for rounding.
const double CLabelPadding = 4;
const double CLabelSafety = 3;
// Space between two thinned names, and the plot width assumed before the chart was laid out.
const double CLabelGap = 8;
const double CUnknownPlotWidth = 600;
// Point markers only while versions stand this many pixels apart, or the line would drown.
const double CMarkerSpacing = 6;
// How near the mouse must be to a point for its tooltip, in pixels.
const double CHoverDistance = 8;
// One wheel step zooms by this factor.
const double CWheelFactor = 1.25;

} // namespace

const TLineKindInfo &LineKindInfo(TLineKind AKind)
{
    return CLineKinds[int(AKind)];
}

bool LineKindOfWord(const QString &AWord, TLineKind &AKind)
{
    for (int I = 0; I < CLineKindCount; ++I)
        if (AWord.compare(QLatin1StringView(CLineKinds[I].Word), Qt::CaseInsensitive) == 0) {
            AKind = TLineKind(I);
            return true;
        }
    return false;
}

// An invalid date leaves its side open. TDateTime counts in days, so DayStart(ATo) + 1 is the
// midnight after the last day: with ATo on 31 March, 18:00 that day is in, and so is 1 April 00:00
// itself, but nothing later.
bool IsInPeriod(TDateTime ACountTime, const QDate &AFrom, const QDate &ATo)
{
    const auto DayStart = [](const QDate &ADate) {
        return EncodeDateTime(ADate.year(), ADate.month(), ADate.day(), 0, 0, 0);
    };
    if (AFrom.isValid() && ACountTime < DayStart(AFrom))
        return false;
    if (ATo.isValid() && ACountTime > DayStart(ATo) + 1)
        return false;
    return true;
}

// Walks the list from its end, so the result has the reverse order of AList, and the chart draws
// it from left to right. The pointers are those of the list, which must outlive their use.
QList<const TProjectVersion *> VersionsInPeriod(const TProjectVersionList &AList, const QDate &AFrom, const QDate &ATo)
{
    QList<const TProjectVersion *> Versions;
    for (int I = AList.Count() - 1; I >= 0; --I)
        if (IsInPeriod(AList.Items(I)->CountTime(), AFrom, ATo))
            Versions << AList.Items(I);
    return Versions;
}

// Decides who gets a place first when names are thinned. A version with a commit whose name is
// just the first ten characters of that commit ranks as a commit; with any other name it ranks as
// a tag.
TNameRank VersionNameRank(const TProjectVersion &AVersion)
{
    if (AVersion.GitCommit().isEmpty())
        return TNameRank::nrCounted;
    return AVersion.Name() == AVersion.GitCommit().left(10) ? TNameRank::nrCommit : TNameRank::nrTag;
}

// The chart is given at construction: the view would make a default one, which setChart drops
// without deleting.
TVersionLineChartView::TVersionLineChartView(QWidget *AParent) : QChartView(new QChart, AParent)
{
    setObjectName(QStringLiteral("LineChartView"));
    LineChart = chart();
    LineChart->setObjectName(QStringLiteral("LineChart"));
    LineChart->setTitle(QStringLiteral("Version Change Line Chart"));
    VersionAxis = new QBarCategoryAxis(LineChart);
    // Runs over version indices and shows no labels of its own, as PlaceLabels draws them. It
    // starts off the chart, so the view is its parent.
    PositionAxis = new QValueAxis(this);
    PositionAxis->setLabelsVisible(false);
    PositionAxis->setGridLineVisible(false);
    PositionAxis->setTickCount(2);
    LinesAxis = new QCategoryAxis(LineChart);
    LineChart->addAxis(VersionAxis, Qt::AlignBottom);
    LineChart->addAxis(LinesAxis, Qt::AlignLeft);
    FBaseMargins = LineChart->margins();
    // Without tracking, move events come only while a button is held, and mouseMoveEvent would
    // have no chance to show a tooltip.
    viewport()->setMouseTracking(true);
    // Escape reaches keyPressEvent only if the view can take the focus.
    setFocusPolicy(Qt::StrongFocus);
    connect(LineChart, &QChart::plotAreaChanged, this, &TVersionLineChartView::PlotAreaChanged);
}

// The margins read here become the base to which SetAllNames adds room for names, so this must run
// before that room is added. The cached widths were measured in the old font and have to go.
void TVersionLineChartView::ApplyLook(const QFont &AFont)
{
    ApplyChartLook(this, AFont);
    VersionAxis->setLabelsFont(AFont);
    LinesAxis->setLabelsFont(AFont);
    FBaseMargins = LineChart->margins();
    FLabelWidths.clear();
}

// Replaces all that is shown and returns to the whole history. The versions are read only during
// this call; labels and tooltips work from FVersions later. Without kinds there are no series, and
// the axes are hidden.
void TVersionLineChartView::SetVersions(const QList<const TProjectVersion *> &AVersions, const QList<TLineKind> &AKinds)
{
    FVersions.clear();
    FVersions.reserve(size_t(AVersions.size()));
    for (const TProjectVersion *V : AVersions) {
        TPoint P{V->Name(), V->CountTime(), V->Comment(), VersionNameRank(*V), {}};
        for (int Kind = 0; Kind < CLineKindCount; ++Kind) {
            const TLineKindInfo &Info = CLineKinds[Kind];
            P.Lines[Kind] = (V->*Info.Lines)();
        }
        FVersions.push_back(std::move(P));
    }
    FKinds = AKinds;
    FLabelWidths.clear();

    // This deletes the series, so FSeries must be emptied before SetAllNames walks through it to
    // move them to another axis.
    LineChart->removeAllSeries();
    FSeries.clear();
    // The whole history, on the axis its names allow.
    FZoomed = false;
    FViewFrom = CWholeFrom;
    FViewTo = WholeTo();
    FAutoSwitches = 0;
    const double Width = PlotWidth();
    FDecidedWidth = Width;
    // SetAllNames returns at once when the mode stays the same, so new names for a category axis
    // already in use are filled in directly.
    if (!NamesFit(Width))
        SetAllNames(false);
    else if (FAllNames)
        FillVersionAxis();
    else
        SetAllNames(true);

    // Low and High start crossed. With no point they stay so, and the axis below gets the default
    // range of 0 to 1.
    double Low = std::numeric_limits<double>::max();
    double High = std::numeric_limits<double>::lowest();
    FMarkers = MarkersFit(Width);
    for (TLineKind Kind : FKinds) {
        const TLineKindInfo &Info = LineKindInfo(Kind);
        auto *Series = new QLineSeries;
        Series->setName(QString::fromLatin1(Info.Title));
        Series->setPen(QPen(QColor(Info.Color), 2));
        // A single version still shows as a point.
        Series->setPointsVisible(FMarkers);
        QList<QPointF> Points;
        Points.reserve(qsizetype(FVersions.size()));
        for (size_t X = 0; X < FVersions.size(); ++X) {
            const double Value = double(FVersions[X].Lines[int(Kind)]);
            Points << QPointF(double(X), Value);
            Low = qMin(Low, Value);
            High = qMax(High, Value);
        }
        // One replacement, not a signal and a repaint per point.
        Series->replace(Points);
        // The chart must have the series before an axis can be attached to it, and the bottom axis
        // must be the one now on the chart.
        LineChart->addSeries(Series);
        Series->attachAxis(FAllNames ? static_cast<QAbstractAxis *>(VersionAxis) : PositionAxis);
        Series->attachAxis(LinesAxis);
        FSeries << Series;
    }
    SetAxisTicks(LinesAxis, Low > High ? TAxisTicks() : RoundTicks(Low, High));
    // Set even while the category axis shows, so that the range is right as soon as SetAllNames
    // swaps the axes.
    PositionAxis->setRange(FViewFrom, FViewTo);
    VersionAxis->setVisible(!FSeries.isEmpty());
    PositionAxis->setVisible(!FSeries.isEmpty());
    LinesAxis->setVisible(!FSeries.isEmpty());
    PlaceLabels();
    Q_EMIT ZoomChanged();
}

// The category axis is used for the whole history only, so a zoomed view gets no. Otherwise each
// name must fit its share: 9 versions on 600 pixels have 600 / 10 - 2 * 4 - 3 = 49 pixels each,
// and a single wider name is enough to refuse.
bool TVersionLineChartView::NamesFit(double APlotWidth) const
{
    if (FZoomed)
        return false;
    const double Room = APlotWidth / double(FVersions.size() + 1) - 2 * CLabelPadding - CLabelSafety;
    for (double Width : LabelWidths())
        if (Width > Room)
            return false;
    return true;
}

const std::vector<double> &TVersionLineChartView::LabelWidths() const
{
    // Measured on first use and kept, as each resize and zoom asks again. The size check can't see
    // a new font, or other names in equal number, so ApplyLook and SetVersions clear the list
    // themselves.
    if (FLabelWidths.size() != FVersions.size()) {
        const QFontMetricsF Metrics(VersionAxis->labelsFont());
        FLabelWidths.clear();
        FLabelWidths.reserve(FVersions.size());
        for (const TPoint &P : FVersions)
            FLabelWidths.push_back(Metrics.horizontalAdvance(P.Name));
    }
    return FLabelWidths;
}

// Switches between the category axis and the thinned names; the series follow the axis.
void TVersionLineChartView::SetAllNames(bool AAllNames)
{
    if (AAllNames == FAllNames)
        return;
    FAllNames = AAllNames;
    QAbstractAxis *Old = AAllNames ? static_cast<QAbstractAxis *>(PositionAxis) : VersionAxis;
    QAbstractAxis *New = AAllNames ? static_cast<QAbstractAxis *>(VersionAxis) : PositionAxis;
    // The series leave the old axis before the chart does, and join the new one only once the
    // chart has it.
    for (QLineSeries *Series : FSeries)
        Series->detachAxis(Old);
    LineChart->removeAxis(Old);
    Old->setParent(this); // the chart lets it go
    // VersionAxis is filled or emptied while it is off the chart: either it is added below or it
    // was removed above.
    if (AAllNames)
        FillVersionAxis();
    else
        VersionAxis->clear();
    LineChart->addAxis(New, Qt::AlignBottom);
    for (QLineSeries *Series : FSeries)
        Series->attachAxis(New);
    // The thinned names are the chart's own items below the plot: room for one line of them.
    QMargins Margins = FBaseMargins;
    // The 6 is the gap PlaceLabels leaves between the plot and the names; change both together.
    if (!AAllNames)
        Margins.setBottom(Margins.bottom() + int(std::ceil(QFontMetricsF(VersionAxis->labelsFont()).height())) + 6);
    LineChart->setMargins(Margins);
}

// Filled only while it shows: the category axis checks every name against all others.
void TVersionLineChartView::FillVersionAxis()
{
    QStringList Names;
    for (const TPoint &P : FVersions)
        Names << P.Name;
    VersionAxis->clear();
    VersionAxis->append(Names);
}

// Before the first resize event the plot area does not tell the real size, so an assumed width
// stands in. A plot under one pixel wide gets the same, which keeps the divisions by callers
// sensible.
double TVersionLineChartView::PlotWidth() const
{
    const double Width = LineChart->plotArea().width();
    return FLaidOut && Width >= 1 ? Width : CUnknownPlotWidth;
}

void TVersionLineChartView::resizeEvent(QResizeEvent *AEvent)
{
    // Set before the base class resizes the chart, so that a plot area change it sets off already
    // counts as real.
    FLaidOut = true;
    QChartView::resizeEvent(AEvent);
}

// The width is noted first: PlotAreaChanged measures from it, including the shift that the swap of
// axes causes.
void TVersionLineChartView::UpdateAxisMode(double APlotWidth)
{
    FDecidedWidth = APlotWidth;
    SetAllNames(NamesFit(APlotWidth));
}

void TVersionLineChartView::PlotAreaChanged(const QRectF &)
{
    // A new width may let every name stand, or no longer; the change of axis itself moves the
    // plot a little, which must not switch it back and forth.
    const double Width = PlotWidth();
    // After a decision at 600 pixels, 612 changes nothing and 613 asks again. Only real switches
    // are counted, at most two until SetVersions or ZoomTo sets the count back to 0.
    if (std::fabs(Width - FDecidedWidth) > 12 && FAutoSwitches < 2) {
        const bool Was = FAllNames;
        UpdateAxisMode(Width);
        if (Was != FAllNames)
            ++FAutoSwitches;
    }
    UpdatePointMarkers();
    PlaceLabels();
}

// Half a step past the last index, where a category axis ends: 10 versions give 9.5. An empty
// history gets the same end as a single version, so the range keeps a width to divide by.
double TVersionLineChartView::WholeTo() const
{
    return qMax<double>(0.5, double(FVersions.size()) - 0.5);
}

// Depends on the range in view, so FViewFrom and FViewTo must be set first. On 600 pixels a range
// of 100 versions gives 6 pixels each and still has markers; 101 has none.
bool TVersionLineChartView::MarkersFit(double APlotWidth) const
{
    return FVersions.size() <= 1 || APlotWidth / (FViewTo - FViewFrom) >= CMarkerSpacing;
}

void TVersionLineChartView::UpdatePointMarkers()
{
    const double Width = PlotWidth();
    const bool Markers = MarkersFit(Width);
    if (Markers == FMarkers)
        return;
    FMarkers = Markers;
    for (QLineSeries *Series : FSeries)
        Series->setPointsVisible(Markers);
}

// Chooses the names to show under PositionAxis and draws them with their ticks. It starts from
// nothing on each call, so it can follow any change of range, size or mode; with the category axis
// showing, it only hides its items.
void TVersionLineChartView::PlaceLabels()
{
    FShownLabels = 0;
    const QRectF Plot = LineChart->plotArea();
    if (!FAllNames && !FVersions.empty() && !FSeries.isEmpty() && Plot.width() >= 1) {
        const double Scale = Plot.width() / (FViewTo - FViewFrom);
        // Only versions that stand inside the range are named: 2.3 to 7.8 gives 3 to 7.
        const int First = qMax(0, int(std::ceil(FViewFrom)));
        const int Last = std::min(int(FVersions.size()) - 1, int(std::floor(FViewTo)));
        // The limit is the chart, not the plot: a name may stick out past the plot's side but is
        // never cut at the chart's border.
        const QRectF Bounds = LineChart->rect();
        const std::vector<double> &Widths = LabelWidths();
        // Placed names by their left edge: their right edge and their version.
        std::map<double, std::pair<double, int>> Taken;
        const auto TryPlace = [&](int AIndex) {
            const double Center = Plot.left() + (AIndex - FViewFrom) * Scale;
            const double Left = Center - Widths[size_t(AIndex)] / 2;
            const double Right = Center + Widths[size_t(AIndex)] / 2;
            if (Left < Bounds.left() + 2 || Right > Bounds.right() - 2)
                return;
            // Placed names never overlap and are sorted by left edge, so only the neighbours on
            // either side need a look. Next to a name from 100 to 150, one starting at 155 is
            // refused and one at 158 fits.
            auto Next = Taken.lower_bound(Left);
            if (Next != Taken.end() && Next->first < Right + CLabelGap)
                return;
            if (Next != Taken.begin() && std::prev(Next)->second.first + CLabelGap > Left)
                return;
            Taken.emplace(Left, std::make_pair(Right, AIndex));
        };
        // Rank by rank; within one, every 2^k-th first, so that the names spread evenly.
        for (TNameRank Rank : {TNameRank::nrTag, TNameRank::nrCounted, TNameRank::nrCommit}) {
            std::vector<int> Candidates;
            for (int I = First; I <= Last; ++I)
                if (FVersions[size_t(I)].Rank == Rank)
                    Candidates.push_back(I);
            if (Candidates.empty())
                continue;
            // Step becomes the largest power of two within the count, and each round then fills
            // the middles. Ten candidates are tried as 0, 8, then 4, then 2, 6, then 1, 3, 5, 7,
            // 9, each once.
            size_t Step = 1;
            while (Step * 2 <= Candidates.size())
                Step *= 2;
            for (size_t I = 0; I < Candidates.size(); I += Step)
                TryPlace(Candidates[I]);
            for (; Step > 1; Step /= 2)
                for (size_t I = Step / 2; I < Candidates.size(); I += Step)
                    TryPlace(Candidates[I]);
        }
        const QFont Font = VersionAxis->labelsFont();
        const QBrush Brush = VersionAxis->labelsBrush();
        const QPen TickPen = VersionAxis->linePen();
        for (const auto &[Left, Placed] : Taken) {
            // Items are reused from call to call and made only when short. Labels and ticks grow
            // in pairs, so one index serves both lists; the chart is their parent and deletes
            // them.
            if (FShownLabels == FLabelItems.size()) {
                FLabelItems << new QGraphicsSimpleTextItem(LineChart);
                FTickItems << new QGraphicsLineItem(LineChart);
            }
            QGraphicsSimpleTextItem *Label = FLabelItems[FShownLabels];
            QGraphicsLineItem *Tick = FTickItems[FShownLabels];
            ++FShownLabels;
            const int Index = Placed.second;
            const double Center = Plot.left() + (Index - FViewFrom) * Scale;
            Label->setFont(Font);
            Label->setBrush(Brush);
            Label->setText(FVersions[size_t(Index)].Name);
            Label->setPos(std::round(Left), Plot.bottom() + 6);
            Label->setZValue(LineChart->zValue() + 10);
            Label->show();
            Tick->setPen(TickPen);
            Tick->setLine(Center, Plot.bottom(), Center, Plot.bottom() + 4);
            Tick->show();
        }
    }
    // Hides what an earlier call showed and this one did not need, which is everything when no
    // names were placed.
    for (int I = FShownLabels; I < FLabelItems.size(); ++I) {
        FLabelItems[I]->hide();
        FTickItems[I]->hide();
    }
}

QStringList TVersionLineChartView::AxisLabels() const
{
    if (FAllNames)
        return VersionAxis->categories();
    QStringList Labels;
    for (int I = 0; I < FShownLabels; ++I)
        Labels << FLabelItems[I]->text();
    return Labels;
}

// In the chart's coordinates, from left to right. Empty while the category axis draws the names,
// as no items show then.
QList<QRectF> TVersionLineChartView::AxisLabelRects() const
{
    QList<QRectF> Rects;
    for (int I = 0; I < FShownLabels; ++I)
        Rects << FLabelItems[I]->mapRectToParent(FLabelItems[I]->boundingRect());
    return Rects;
}

// Takes the ends in either order and fits them to the history before anything changes. With 10
// versions, 8 to 12 is moved to 5.5 to 9.5 and keeps its width; 4 to 4 becomes 3.5 to 4.5.
void TVersionLineChartView::ZoomTo(double AFrom, double ATo)
{
    const double End = WholeTo();
    double From = qMin(AFrom, ATo);
    double To = qMax(AFrom, ATo);
    // At least one version wide, and never beyond the history.
    if (To - From < 1) {
        const double Center = (From + To) / 2;
        From = Center - 0.5;
        To = Center + 0.5;
    }
    if (From < CWholeFrom) {
        To += CWholeFrom - From;
        From = CWholeFrom;
    }
    if (To > End) {
        // A range wider than the history can't be moved into it, so it is cut at both ends.
        From = qMax(CWholeFrom, From - (To - End));
        To = End;
    }
    // The tolerance lets a range that misses the ends by a rounding error count as the whole,
    // which brings back the chance of showing every name.
    const bool Zoomed = From > CWholeFrom + 1e-9 || To < End - 1e-9;
    if (Zoomed == FZoomed && From == FViewFrom && To == FViewTo)
        return;
    FZoomed = Zoomed;
    FViewFrom = From;
    FViewTo = To;
    FAutoSwitches = 0;
    PositionAxis->setRange(FViewFrom, FViewTo);
    const double Width = PlotWidth();
    // The mode comes first, as PlaceLabels draws names only when the category axis is off.
    UpdateAxisMode(Width);
    UpdatePointMarkers();
    PlaceLabels();
    Q_EMIT ZoomChanged();
}

void TVersionLineChartView::ZoomWhole()
{
    ZoomTo(CWholeFrom, WholeTo());
}

// Turns a viewport pixel into a fractional version index. With a plot from 50 to 650 and a view of
// 0 to 12, x = 350 gives 6. The result is not limited to the view; ZoomTo and wheelEvent do that
// themselves.
double TVersionLineChartView::PositionAt(const QPoint &AViewportPos) const
{
    const QPointF InChart = LineChart->mapFromScene(mapToScene(AViewportPos));
    const QRectF Plot = LineChart->plotArea();
    return FViewFrom + (InChart.x() - Plot.left()) / Plot.width() * (FViewTo - FViewFrom);
}

QString TVersionLineChartView::PointToolTip(int AIndex, TLineKind AKind) const
{
    const TPoint &P = FVersions[size_t(AIndex)];
    QStringList Lines{P.Name, QStringLiteral("Count Time: %1").arg(DateTimeToText(P.CountTime))};
    if (!P.Comment.trimmed().isEmpty())
        Lines << QStringLiteral("Comment: %1").arg(P.Comment.trimmed());
    Lines << QStringLiteral("%1: %2").arg(QString::fromLatin1(LineKindInfo(AKind).Title),
                                          FormatNumber(double(P.Lines[int(AKind)]), QStringLiteral(",0")));
    return Lines.join(u'\n');
}

QString TVersionLineChartView::ToolTipAt(const QPoint &APos) const
{
    if (FVersions.empty() || FSeries.isEmpty())
        return {};
    const QPointF InChart = LineChart->mapFromScene(mapToScene(APos));
    const QRectF Plot = LineChart->plotArea();
    if (!Plot.adjusted(-CHoverDistance, -CHoverDistance, CHoverDistance, CHoverDistance).contains(InChart))
        return {};
    // Every point within reach, in every series: where versions stand closer than the reach, the
    // nearest point need not be the nearest position.
    const double PerPixel = (FViewTo - FViewFrom) / Plot.width();
    const double Position = PositionAt(APos);
    const int First = std::max({0, int(std::ceil(FViewFrom)), int(std::floor(Position - CHoverDistance * PerPixel))});
    const int Last = std::min(
        {int(FVersions.size()) - 1, int(std::floor(FViewTo)), int(std::ceil(Position + CHoverDistance * PerPixel))});
    double Best = CHoverDistance;
    int BestSeries = -1;
    int BestIndex = -1;
    for (int Index = First; Index <= Last; ++Index)
        for (int I = 0; I < FSeries.size(); ++I) {
            const QPointF At = LineChart->mapToPosition(
                QPointF(Index, double(FVersions[size_t(Index)].Lines[int(FKinds[I])])), FSeries[I]);
            const double Distance = std::hypot(At.x() - InChart.x(), At.y() - InChart.y());
            // A point exactly at the reach still counts, and of two equally near the one met later
            // wins.
            if (Distance <= Best) {
                Best = Distance;
                BestSeries = I;
                BestIndex = Index;
            }
        }
    return BestSeries < 0 ? QString() : PointToolTip(BestIndex, FKinds[BestSeries]);
}

void TVersionLineChartView::mousePressEvent(QMouseEvent *AEvent)
{
    // A little outside the plot still starts at its edge: the first and last versions stand on it.
    const QRectF Plot = LineChart->plotArea().adjusted(-CHoverDistance, 0, CHoverDistance, 0);
    if (AEvent->button() == Qt::LeftButton
        && Plot.contains(LineChart->mapFromScene(mapToScene(AEvent->position().toPoint())))) {
        FDragging = true;
        FDragStart = AEvent->position().toPoint();
        // Made on the first drag and kept for the next ones; the viewport owns it.
        if (!FRubberBand)
            FRubberBand = new QRubberBand(QRubberBand::Rectangle, viewport());
        AEvent->accept();
        return;
    }
    QChartView::mousePressEvent(AEvent);
}

void TVersionLineChartView::mouseMoveEvent(QMouseEvent *AEvent)
{
    const QPoint Pos = AEvent->position().toPoint();
    if (FDragging) {
        // A horizontal band over the plot's height: a range of versions, all values.
        const QRect Plot = mapFromScene(LineChart->mapToScene(LineChart->plotArea())).boundingRect();
        FRubberBand->setGeometry(QRect(QPoint(qMin(Pos.x(), FDragStart.x()), Plot.top()),
                                       QPoint(qMax(Pos.x(), FDragStart.x()), Plot.bottom())));
        FRubberBand->show();
        AEvent->accept();
        return;
    }
    // No tooltip while another button is held.
    if (AEvent->buttons() == Qt::NoButton)
        ShowToolTip(Pos, AEvent->globalPosition().toPoint());
    QChartView::mouseMoveEvent(AEvent);
}

void TVersionLineChartView::ShowToolTip(const QPoint &APos, const QPoint &AGlobalPos)
{
    const QString Tip = ToolTipAt(APos);
    if (Tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(AGlobalPos, Qt::convertFromPlainText(Tip, Qt::WhiteSpaceNoWrap), viewport());
}

bool TVersionLineChartView::viewportEvent(QEvent *AEvent)
{
    // The scene would answer the resting mouse with its items' tooltips, none, and hide the point's.
    if (AEvent->type() == QEvent::ToolTip) {
        const auto *Help = static_cast<QHelpEvent *>(AEvent);
        ShowToolTip(Help->pos(), Help->globalPos());
        return true;
    }
    return QChartView::viewportEvent(AEvent);
}

void TVersionLineChartView::mouseReleaseEvent(QMouseEvent *AEvent)
{
    if (FDragging && AEvent->button() == Qt::LeftButton) {
        // The drag ends even if it was too short to zoom. ZoomTo sorts the ends, so a drag to the
        // left works too, and both positions are worked out in the old view before it changes.
        FDragging = false;
        FRubberBand->hide();
        const QPoint Pos = AEvent->position().toPoint();
        // A click is no range.
        if (std::abs(Pos.x() - FDragStart.x()) >= 4)
            ZoomTo(PositionAt(FDragStart), PositionAt(Pos));
        AEvent->accept();
        return;
    }
    QChartView::mouseReleaseEvent(AEvent);
}

void TVersionLineChartView::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    // The second press arrives here instead of in mousePressEvent, so it starts no drag and the
    // release after it finds none to end.
    if (AEvent->button() == Qt::LeftButton) {
        ZoomWhole();
        AEvent->accept();
        return;
    }
    QChartView::mouseDoubleClickEvent(AEvent);
}

void TVersionLineChartView::wheelEvent(QWheelEvent *AEvent)
{
    // A wheel step is 120 units. Less than one whole step gives 0, and the event is left to the
    // parent widget.
    const int Steps = AEvent->angleDelta().y() / 120;
    if (Steps == 0 || FVersions.empty()) {
        AEvent->ignore();
        return;
    }
    // The version under the mouse stays where it is.
    const double Anchor = qBound(FViewFrom, PositionAt(AEvent->position().toPoint()), FViewTo);
    // One step forward gives 0.8. In a view of 0 to 10 with the mouse at 4 the new range is 0.8 to
    // 8.8, and 4 still lies four tenths of the way along.
    const double Factor = std::pow(CWheelFactor, -Steps);
    ZoomTo(Anchor - (Anchor - FViewFrom) * Factor, Anchor + (FViewTo - Anchor) * Factor);
    AEvent->accept();
}

void TVersionLineChartView::keyPressEvent(QKeyEvent *AEvent)
{
    // Taken only while zoomed; otherwise Escape goes on to the base class.
    if (AEvent->key() == Qt::Key_Escape && FZoomed) {
        ZoomWhole();
        AEvent->accept();
        return;
    }
    QChartView::keyPressEvent(AEvent);
}

void TVersionLineChartView::SettleLayout()
{
    // The chart lays itself out in posted events, and a change of axis asks for one more round.
    for (int I = 0; I < 4; ++I) {
        QCoreApplication::sendPostedEvents();
        LineChart->layout()->activate();
    }
    // This can also run handlers outside the chart, so callers must not hold on to anything those
    // could change.
    QCoreApplication::processEvents();
}

// Builds a view that never appears on the screen, draws the versions and saves it. It is shown all
// the same, so that it gets its resize event and a real layout. The result is false when the file
// could not be written.
bool WriteVersionLineChartImage(const QList<const TProjectVersion *> &AVersions, const QList<TLineKind> &AKinds,
                                const QSize &ASize, const QString &AFileName)
{
    TVersionLineChartView View;
    View.ApplyLook(StandardFont(View.font()));
    View.setAttribute(Qt::WA_DontShowOnScreen);
    View.resize(ASize);
    View.show();
    // Settled once before SetVersions, so that it decides on the real plot width and not the
    // assumed one, and once after, so that axis and names stand in place when the picture is
    // taken.
    View.SettleLayout();
    View.SetVersions(AVersions, AKinds);
    View.SettleLayout();
    return WriteWidgetImage(&View, AFileName);
}

#include "moc_VersionLineChartClasses.cpp"
