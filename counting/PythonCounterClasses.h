#pragma once

#include "MarkerCounterClasses.h"

// Python: "#" comments, "#TODO:" marks, triple double quotes open and close docstring blocks,
// single-quoted texts are stripped before looking for "#" after code.
class TPythonCounter : public TMarkerCounter
{
public:
    TPythonCounter();
};
