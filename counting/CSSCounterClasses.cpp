#include "CSSCounterClasses.h"

#include "LanguageTableUtils.h"

TCSSCounter::TCSSCounter() : TMarkerCounter(CounterLanguageNamed("CSS")) {}
