#include "JavaScriptCounterClasses.h"

#include "LanguageTableUtils.h"

TJavaScriptCounter::TJavaScriptCounter() : TMarkerCounter(CounterLanguageNamed("JavaScript")) {}
