/*
 * Defines the one logging category that chart code reports under.
 */
#include "ChartLogUtils.h"

Q_LOGGING_CATEGORY(LogChart, "quillmark.chart")
