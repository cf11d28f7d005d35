#include "PythonCounterClasses.h"

TPythonCounter::TPythonCounter()
    : TMarkerCounter(QStringLiteral("Python"), 3, QStringLiteral(".py"), {"#", "#TODO:", "\"\"\"", "\"\"\"", "'"})
{}
