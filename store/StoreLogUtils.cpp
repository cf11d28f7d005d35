/*
 * Holds the category's single definition; a second one would not link.
 */
#include "StoreLogUtils.h"

Q_LOGGING_CATEGORY(LogStore, "quillmark.store")
