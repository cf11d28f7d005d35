/*
 * Sets up the inherited marker counter for style sheets purely through constructor arguments.
 */
#include "CSSCounterClasses.h"

TCSSCounter::TCSSCounter() : TMarkerCounter(QStringLiteral("CSS"), 11, QStringLiteral(".css"), {"", "", "/*", "*/", ""})
{}
