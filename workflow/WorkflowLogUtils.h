#pragma once

#include <QLoggingCategory>

// What counting runs, checks for changes and history imports met and went on past: "quillmark.workflow".
Q_DECLARE_LOGGING_CATEGORY(LogWorkflow)
