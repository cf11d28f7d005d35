/*
 * Defines the logging category that the header declares for its users.
 */
#include "UiLogUtils.h"

Q_LOGGING_CATEGORY(LogUi, "quillmark.ui")
