#pragma once

class QChartView;
class QFont;

// The look the report charts share: the blue gradient background without a bevel, the legend at
// the right, title and legend in AFont's face and size, no mouse zooming or panning.
void ApplyChartLook(QChartView *AView, const QFont &AFont);
