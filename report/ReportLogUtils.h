#pragma once

#include <QLoggingCategory>

// What reports and exports met and went on past: "quillmark.report".
Q_DECLARE_LOGGING_CATEGORY(LogReport)
