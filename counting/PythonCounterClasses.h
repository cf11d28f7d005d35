#pragma once

#include "MarkerCounterClasses.h"

// Python: "#" comments, "#TODO:" marks, triple double quotes open and close docstring blocks
// when they start a line (after any string prefix) and open a string of code lines after code,
// single-quoted texts are stripped before looking for "#" after code.
class TPythonCounter : public TMarkerCounter
{
public:
    TPythonCounter();
};
