/*
 * Defines the logging category once for the sources that include its declaration.
 */
#include "CliLogUtils.h"

Q_LOGGING_CATEGORY(LogCli, "quillmark.cli")
