#pragma once

#include "ErrorUtils.h"

#include <exception>
#include <new>
#include <vector>

class TCounterRegistry;
class TSourceFile;

// Runs ACount, the counting of the file AName. Running out of memory, which a large file may
// cause, names the file: "Cannot count "AName": not enough memory".
template <typename TCount> void CountingFile(const QString &AName, TCount &&ACount)
{
    try {
        ACount();
    } catch (const std::bad_alloc &) {
        throw EQMKError(QStringLiteral("Cannot count \"%1\": not enough memory").arg(AName));
    }
}

// Hands the record to the counter that claims its extension, then sets its ratios.
void CountFile(const TCounterRegistry &ARegistry, TSourceFile &AFile);

// CountFile for each of the ACount records at AFiles, their fingerprints made side by side
// (ComputeFingerprints); the error of a file that fails goes to its place in AErrors.
void CountFileBatch(const TCounterRegistry &ARegistry, TSourceFile *const *AFiles, size_t ACount,
                    std::exception_ptr *AErrors);

// The number of cores this process may run on.
int AvailableCores();
