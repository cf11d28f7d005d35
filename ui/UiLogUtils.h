#pragma once

#include <QLoggingCategory>

// What the desktop program met and went on past: "quillmark.ui".
Q_DECLARE_LOGGING_CATEGORY(LogUi)
