#pragma once

#include <QLoggingCategory>

// What the command line met and went on past: "quillmark.cli".
Q_DECLARE_LOGGING_CATEGORY(LogCli)
