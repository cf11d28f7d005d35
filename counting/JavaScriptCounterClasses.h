#pragma once

#include "MarkerCounterClasses.h"

// JavaScript: "//" comments, "// TODO: " marks, "/*" ... "*/" blocks, double- then single-quoted
// texts stripped before looking for markers after code.
class TJavaScriptCounter : public TMarkerCounter
{
public:
    TJavaScriptCounter();
};
