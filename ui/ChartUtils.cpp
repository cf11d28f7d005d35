/*
 * Gives charts a common look and computes and applies round axis labels. RoundTicks turns a data
 * range into a step and two limits that are multiples of it, and SetAxisTicks puts one label on
 * each multiple.
 */
#include "ChartUtils.h"

#include "DisplayFormatUtils.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLinearGradient>

#include <cmath>

void ApplyChartLook(QChartView *AView, const QFont &AFont)
{
    QChart *Chart = AView->chart();
    QLinearGradient Gradient(0, 0, 0, 1);
    // Coordinates are fractions of the painted area, so the gradient runs from top to bottom at
    // whatever size.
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

// Expects ALow not above AHigh. For 0 to 100 the margin gives -5 to 105, Raw is 18.3 and Step 20;
// the limits become 0 and 120.
TAxisTicks RoundTicks(double ALow, double AHigh)
{
    double Low = ALow, High = AHigh;
    // A margin keeps the highest and lowest points off the plot's edges; a flat line gets a few
    // percent either side of its value.
    const double Margin = High - Low < 1 ? qMax(1.0, std::fabs(High) * 0.02) : (High - Low) * 0.05;
    Low -= Margin;
    High += Margin;
    const double Raw = (High - Low) / 6;
    const double Power = std::pow(10.0, std::floor(std::log10(Raw)));
    const double Fraction = Raw / Power;
    // Rounds up to 1, 2, 5 or 10 times the power of ten. The minimum of 1 keeps labels without
    // decimals distinct.
    const double Step = qMax(1.0, (Fraction <= 1 ? 1 : Fraction <= 2 ? 2 : Fraction <= 5 ? 5 : 10) * Power);
    TAxisTicks Ticks;
    Ticks.Step = Step;
    Ticks.Low = std::floor(Low / Step) * Step;
    // Data without negative values gets no negative axis part from the margin.
    if (ALow >= 0)
        Ticks.Low = qMax(0.0, Ticks.Low);
    Ticks.High = std::ceil(High / Step) * Step;
    if (Ticks.High <= Ticks.Low)
        Ticks.High = Ticks.Low + Step;
    return Ticks;
}

void SetAxisTicks(QCategoryAxis *AAxis, const TAxisTicks &ATicks)
{
    for (const QString &Label : AAxis->categoriesLabels())
        AAxis->remove(Label);
    AAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    AAxis->setStartValue(ATicks.Low);
    AAxis->setRange(ATicks.Low, ATicks.High);
    // Rounded, since the division may land just beside the whole number.
    const int Steps = int(std::lround((ATicks.High - ATicks.Low) / ATicks.Step));
    for (int I = 0; I <= Steps; ++I) {
        // Multiplied out from Low, so rounding errors don't add up.
        const double Value = ATicks.Low + I * ATicks.Step;
        AAxis->append(FormatNumber(Value, QStringLiteral(",0")), Value);
    }
}
