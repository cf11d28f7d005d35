/*
 * Configures the shared marker counter with JavaScript's comment and quote markers.
 */
#include "JavaScriptCounterClasses.h"

TJavaScriptCounter::TJavaScriptCounter()
    : TMarkerCounter(QStringLiteral("JavaScript"), 5, QStringLiteral(".js"), {"//", "// TODO: ", "/*", "*/", "\"'"})
{}
