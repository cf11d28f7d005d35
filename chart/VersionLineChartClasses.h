#pragma once

#include "DateTimeUtils.h"

#include <QChartView>
#include <QDate>
#include <QList>
#include <QMargins>
#include <QRgb>
#include <QSize>
#include <QStringList>

#include <vector>

class QBarCategoryAxis;
class QCategoryAxis;
class QGraphicsLineItem;
class QGraphicsSimpleTextItem;
class QLineSeries;
class QRubberBand;
class QValueAxis;
class TProjectVersion;
class TProjectVersionList;

// The kinds of line count the chart draws, in the order of the desktop program's type list.
enum class TLineKind { lkNominal, lkSource, lkComment, lkToDo, lkBlank, lkMixed };
inline constexpr int CLineKindCount = 6;

struct TLineKindInfo
{
    const char *Title; // the series' title, as in the type list
    const char *Word; // its name on the command line
    QRgb Color;
    const qint64 &(TProjectVersion::*Lines)() const;
};
const TLineKindInfo &LineKindInfo(TLineKind AKind);
// The kind AWord names (letter case ignored); false for none.
bool LineKindOfWord(const QString &AWord, TLineKind &AKind);

// Whether a count at ACountTime lies in the period: not before the From day's start and not
// after the To day's end (its closing midnight included). A null date sets no bound.
bool IsInPeriod(TDateTime ACountTime, const QDate &AFrom, const QDate &ATo);
// The versions of AList (newest first, as the manager holds them) in the period, oldest first.
QList<const TProjectVersion *> VersionsInPeriod(const TProjectVersionList &AList, const QDate &AFrom, const QDate &ATo);

// Which names get a place first on a crowded axis: tag names (an imported version not named
// after its commit), then names of versions counted by hand, then bare commit ids.
enum class TNameRank { nrTag, nrCounted, nrCommit };
TNameRank VersionNameRank(const TProjectVersion &AVersion);

// The version change line chart: one series per kind across versions given oldest first, at
// positions 0, 1, 2, ... While every name fits, the horizontal axis is a category axis naming
// every version; otherwise, and whenever the view is zoomed, the names are thinned to those that
// fit side by side, best ranked first. A point under the mouse tells its version; a horizontal
// drag or the wheel zooms, a double-click or Escape shows the whole history again.
class TVersionLineChartView : public QChartView
{
    Q_OBJECT

public:
    explicit TVersionLineChartView(QWidget *AParent = nullptr);

    // The shared look, with the labels in AFont.
    void ApplyLook(const QFont &AFont);
    // Draws AKinds (in that order) across AVersions and shows the whole history.
    void SetVersions(const QList<const TProjectVersion *> &AVersions, const QList<TLineKind> &AKinds);
    int VersionCount() const { return int(FVersions.size()); }

    // The positions in view; the whole history spans -0.5 to VersionCount() - 0.5.
    double ViewFrom() const { return FViewFrom; }
    double ViewTo() const { return FViewTo; }
    bool IsZoomed() const { return FZoomed; }
    // Shows the positions AFrom to ATo (kept within the history, at least one version wide).
    void ZoomTo(double AFrom, double ATo);
    void ZoomWhole();

    // Whether the category axis names every version (the look of a short history).
    bool ShowsAllNames() const { return FAllNames; }
    // The names along the horizontal axis as drawn, left to right, and where they stand (in the
    // chart's coordinates).
    QStringList AxisLabels() const;
    QList<QRectF> AxisLabelRects() const;

    // What the tooltip says of the point nearest APos (the viewport's coordinates), when one lies
    // within a few pixels; else empty.
    QString ToolTipAt(const QPoint &APos) const;
    // The version at position AIndex and its value in the series of AKind.
    QString PointToolTip(int AIndex, TLineKind AKind) const;

    // Lays the chart out at its size at once, as showing it does; for pictures of a chart that is
    // never on a screen.
    void SettleLayout();

    QChart *LineChart;
    QBarCategoryAxis *VersionAxis; // every name, while all fit and the whole history shows
    QValueAxis *PositionAxis; // otherwise: the positions, labelled by the chart itself
    QCategoryAxis *LinesAxis; // round ticks, labelled with the user's separators

Q_SIGNALS:
    void ZoomChanged();

protected:
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
    void wheelEvent(QWheelEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    bool viewportEvent(QEvent *AEvent) override;

private:
    struct TPoint
    {
        QString Name;
        TDateTime CountTime;
        QString Comment;
        TNameRank Rank;
        qint64 Lines[CLineKindCount];
    };
    void UpdateAxisMode(double APlotWidth);
    void SetAllNames(bool AAllNames);
    void FillVersionAxis();
    // The plot's width, or a guess before the chart was first laid out.
    double PlotWidth() const;
    bool NamesFit(double APlotWidth) const;
    void PlaceLabels();
    // The view's right end when it shows the whole history, which begins at CWholeFrom.
    static constexpr double CWholeFrom = -0.5;
    double WholeTo() const;
    // Whether point markers stand far enough apart in the view, at APlotWidth pixels.
    bool MarkersFit(double APlotWidth) const;
    void UpdatePointMarkers();
    void PlotAreaChanged(const QRectF &APlotArea);
    double PositionAt(const QPoint &AViewportPos) const;
    void ShowToolTip(const QPoint &APos, const QPoint &AGlobalPos);
    const std::vector<double> &LabelWidths() const;

    std::vector<TPoint> FVersions;
    QList<TLineKind> FKinds;
    QList<QLineSeries *> FSeries;
    double FViewFrom = CWholeFrom;
    double FViewTo = 0.5;
    bool FZoomed = false;
    bool FAllNames = true;
    bool FMarkers = true;
    bool FLaidOut = false;
    double FDecidedWidth = -1; // the plot width the axis was chosen for
    int FAutoSwitches = 0; // axis changes the layout caused since the last change of data or zoom
    QMargins FBaseMargins;
    mutable std::vector<double> FLabelWidths; // of every name, in the labels' font; empty when unknown
    QList<QGraphicsSimpleTextItem *> FLabelItems;
    QList<QGraphicsLineItem *> FTickItems;
    int FShownLabels = 0;
    QRubberBand *FRubberBand = nullptr;
    QPoint FDragStart;
    bool FDragging = false;
};

// Draws the chart of AVersions (oldest first) at ASize, in the standard face, and writes it to
// AFileName: SVG or PNG by its extension. The file is replaced only when the whole picture is
// written. Needs a QApplication; works on the offscreen platform.
bool WriteVersionLineChartImage(const QList<const TProjectVersion *> &AVersions, const QList<TLineKind> &AKinds,
                                const QSize &ASize, const QString &AFileName);
