#pragma once

#include <memory>

struct pg_result;

// Frees a libpq result; defined where libpq is, so that this header needs none of it.
struct TPGResultFree
{
    void operator()(pg_result *AResult) const;
};

// A libpq result, freed with PQclear whichever way its owner leaves.
using TPGResult = std::unique_ptr<pg_result, TPGResultFree>;
