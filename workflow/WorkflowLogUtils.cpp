/*
 * Defines the log category once; with no severity threshold given, debug messages default to
 * enabled.
 */
#include "WorkflowLogUtils.h"

Q_LOGGING_CATEGORY(LogWorkflow, "quillmark.workflow")
