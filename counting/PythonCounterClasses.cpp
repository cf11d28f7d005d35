#include "PythonCounterClasses.h"

namespace {

TCounterMarkers PythonMarkers()
{
    TCounterMarkers M{"#", "#TODO:", "\"\"\"", "\"\"\"", "'"};
    M.PythonStrings = true;
    M.RulesVersion = 2; // strings opened after code are no longer taken for docstrings
    return M;
}

} // namespace

TPythonCounter::TPythonCounter() : TMarkerCounter(QStringLiteral("Python"), 3, QStringLiteral(".py"), PythonMarkers())
{}
