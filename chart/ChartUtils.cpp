/*
 * Gives charts a common look, works out round ticks for a value axis and saves a widget as a
 * picture. RoundTicks turns the lowest and highest value into a TAxisTicks, which SetAxisTicks
 * writes to a category axis as labels standing on their values. No state is kept between calls.
 */
#include "ChartUtils.h"

#include "DisplayFormatUtils.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QImage>
#include <QLegend>
#include <QLinearGradient>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <cmath>

void ApplyChartLook(QChartView *AView, const QFont &AFont)
{
    QChart *Chart = AView->chart();
    QLinearGradient Gradient(0, 0, 0, 1);
    // In this mode the coordinates 0 to 1 span the background whatever its size, so a resize needs
    // no new gradient.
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

TAxisTicks RoundTicks(double ALow, double AHigh)
{
    double Low = ALow, High = AHigh;
    // A margin keeps the highest and lowest points off the plot's edges; a flat line gets a few
    // percent either side of its value.
    const double Margin = High - Low < 1 ? qMax(1.0, std::fabs(High) * 0.02) : (High - Low) * 0.05;
    Low -= Margin;
    High += Margin;
    // The margin keeps High above Low, so the logarithm gets a positive number. For 100 to 700 the
    // range becomes 70 to 730: Raw is 110, Power 100 and Fraction 1.1, which gives a step of 200
    // and an axis from 0 to 800.
    const double Raw = (High - Low) / 6;
    const double Power = std::pow(10.0, std::floor(std::log10(Raw)));
    const double Fraction = Raw / Power;
    const double Step = qMax(1.0, (Fraction <= 1 ? 1 : Fraction <= 2 ? 2 : Fraction <= 5 ? 5 : 10) * Power);
    TAxisTicks Ticks;
    Ticks.Step = Step;
    Ticks.Low = std::floor(Low / Step) * Step;
    if (ALow >= 0)
        Ticks.Low = qMax(0.0, Ticks.Low);
    Ticks.High = std::ceil(High / Step) * Step;
    if (Ticks.High <= Ticks.Low)
        Ticks.High = Ticks.Low + Step;
    return Ticks;
}

void SetAxisTicks(QCategoryAxis *AAxis, const TAxisTicks &ATicks)
{
    // The axis takes a label only once and wants rising values, so the old ones go before the new
    // ones come.
    for (const QString &Label : AAxis->categoriesLabels())
        AAxis->remove(Label);
    AAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    AAxis->setStartValue(ATicks.Low);
    AAxis->setRange(ATicks.Low, ATicks.High);
    // Rounded, not cut: a quotient just under a whole number would lose the top tick.
    const int Steps = int(std::lround((ATicks.High - ATicks.Low) / ATicks.Step));
    for (int I = 0; I <= Steps; ++I) {
        const double Value = ATicks.Low + I * ATicks.Step;
        AAxis->append(FormatNumber(Value, QStringLiteral(",0")), Value);
    }
}

bool WriteWidgetImage(QWidget *AWidget, const QString &AFileName)
{
    // Written in one piece, so that a failure leaves the old file as it was.
    QSaveFile File(AFileName);
    if (!File.open(QIODevice::WriteOnly))
        return false;
    const QString Ext = QFileInfo(AFileName).suffix().toLower();
    if (Ext == u"svg") {
        QSvgGenerator Svg;
        Svg.setOutputDevice(&File);
        Svg.setSize(AWidget->size());
        Svg.setViewBox(QRect(QPoint(), AWidget->size()));
        Svg.setTitle(AWidget->windowTitle());
        QPainter Painter;
        if (!Painter.begin(&Svg))
            return false;
        AWidget->render(&Painter);
        // The SVG text reaches File when the painter ends, so that must succeed before the commit.
        // Each early return leaves File uncommitted, which drops what was written.
        if (!Painter.end())
            return false;
    } else if (!AWidget->grab().toImage().save(&File, Ext == u"bmp" ? "BMP" : "PNG")) {
        return false;
    }
    return File.commit();
}
