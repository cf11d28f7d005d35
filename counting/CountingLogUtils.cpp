/*
 * Defines the declared log category in one source file, since duplicate definitions would fail to
 * link.
 */
#include "CountingLogUtils.h"

Q_LOGGING_CATEGORY(LogCounting, "quillmark.counting")
