/*
 * Gives TMarkerCounter the HTML name, extensions and comment markers; counting is inherited.
 */
#include "HTMLCounterClasses.h"

THTMLCounter::THTMLCounter()
    : TMarkerCounter(QStringLiteral("HTML"), 12, QStringLiteral(".htm;.html;.shtml"), {"", "", "<!--", "-->", ""})
{}
