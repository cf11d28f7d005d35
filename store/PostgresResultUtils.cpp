/*
 * Frees libpq results for the smart pointer type that holds them.
 */
#include "PostgresResultUtils.h"

#include <libpq-fe.h>

void TPGResultFree::operator()(pg_result *AResult) const
{
    PQclear(AResult);
}
