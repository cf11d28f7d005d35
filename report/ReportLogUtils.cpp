/*
 * Defines LogReport once, for the other sources to log through.
 */
#include "ReportLogUtils.h"

Q_LOGGING_CATEGORY(LogReport, "quillmark.report")
