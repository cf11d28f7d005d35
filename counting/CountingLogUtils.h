#pragma once

#include <QLoggingCategory>

// What the counters and the records they fill met and went on past: "quillmark.counting".
Q_DECLARE_LOGGING_CATEGORY(LogCounting)
