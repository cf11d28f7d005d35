#pragma once

#include <QStringList>

class QCategoryAxis;
class QChartView;
class QFont;
class QWidget;

// The look the report charts share: the blue gradient background without a bevel, the legend at
// the right, title and legend in AFont's face and size, no mouse zooming or panning.
void ApplyChartLook(QChartView *AView, const QFont &AFont);

// Round ticks for a value axis of line counts: about six steps of 1, 2 or 5 times a power of ten
// (never below 1), from a multiple of the step below ALow to one above AHigh with a margin, and
// never below 0 for counts that are not. One value, or values all alike, get a range around them.
struct TAxisTicks
{
    double Low = 0;
    double High = 1;
    double Step = 1;
};
TAxisTicks RoundTicks(double ALow, double AHigh);

// Gives AAxis the range and ticks of ATicks, labelled as the program shows counts (",0").
void SetAxisTicks(QCategoryAxis *AAxis, const TAxisTicks &ATicks);

// Writes the picture of AWidget to AFileName in the format its extension names (.png, .svg,
// .bmp; PNG for any other); the file is replaced only when the whole picture is written.
bool WriteWidgetImage(QWidget *AWidget, const QString &AFileName);
