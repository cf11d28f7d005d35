#pragma once

#include "MarkerCounterClasses.h"

#include <vector>

// The languages the program counts, in registry order: Python, JavaScript, CSS and HTML as they
// have always been, then the other languages of the program's table by number.
const std::vector<TCounterLanguage> &CounterLanguages();
// The row of the language named so; raises an error for a name the table lacks.
const TCounterLanguage &CounterLanguageNamed(std::string_view AName);
