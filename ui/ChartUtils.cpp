#include "ChartUtils.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLinearGradient>

void ApplyChartLook(QChartView *AView, const QFont &AFont)
{
    QChart *Chart = AView->chart();
    QLinearGradient Gradient(0, 0, 0, 1);
    Gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    Gradient.setColorAt(0, QColor(129, 169, 226));
    Gradient.setColorAt(1, QColor(221, 236, 254));
    Chart->setBackgroundBrush(Gradient);
    Chart->setBackgroundPen(Qt::NoPen);
    Chart->setBackgroundRoundness(0);
    Chart->setDropShadowEnabled(false);
    // The chart fills the view: no frame of the view's own colour around it.
    Chart->layout()->setContentsMargins(0, 0, 0, 0);
    AView->setFrameShape(QFrame::NoFrame);

    QFont TitleFont = Chart->titleFont();
    TitleFont.setFamilies(AFont.families());
    TitleFont.setPointSizeF(AFont.pointSizeF());
    Chart->setTitleFont(TitleFont);
    Chart->legend()->setAlignment(Qt::AlignRight);
    Chart->legend()->setFont(AFont);

    AView->setRenderHint(QPainter::Antialiasing);
    AView->setRubberBand(QChartView::NoRubberBand);
    AView->setDragMode(QGraphicsView::NoDrag);
}
