#pragma once

#include <QStringList>

class TCliContext;

// chart: the version change line chart of the current project, written as SVG or PNG. Draws with
// widgets: needs a QApplication (the program makes one on Qt's offscreen platform for it).
int CommandChart(const QStringList &AArgs, TCliContext &AContext);

// Whether the command of a quillmark command line (AArguments[0] is the program) is chart.
bool IsChartCommandLine(const QStringList &AArguments);
