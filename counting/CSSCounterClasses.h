#pragma once

#include "MarkerCounterClasses.h"

// Style sheets: "/*" ... "*/" blocks only; no line comments, TODO marks or quote stripping.
class TCSSCounter : public TMarkerCounter
{
public:
    TCSSCounter();
};
