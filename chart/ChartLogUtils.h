#pragma once

#include <QLoggingCategory>

// What charts met and went on past: "quillmark.chart".
Q_DECLARE_LOGGING_CATEGORY(LogChart)
