#pragma once

#include <QLoggingCategory>

// What the store and the manager of the working state met and went on past: "quillmark.store".
Q_DECLARE_LOGGING_CATEGORY(LogStore)
