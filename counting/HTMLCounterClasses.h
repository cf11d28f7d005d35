#pragma once

#include "MarkerCounterClasses.h"

// Web pages: "<!--" ... "-->" blocks only; no line comments, TODO marks or quote stripping.
class THTMLCounter : public TMarkerCounter
{
public:
    THTMLCounter();
};
