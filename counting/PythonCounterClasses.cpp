#include "PythonCounterClasses.h"

#include "LanguageTableUtils.h"

TPythonCounter::TPythonCounter() : TMarkerCounter(CounterLanguageNamed("Python")) {}
