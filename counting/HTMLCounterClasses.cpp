#include "HTMLCounterClasses.h"

#include "LanguageTableUtils.h"

THTMLCounter::THTMLCounter() : TMarkerCounter(CounterLanguageNamed("HTML")) {}
