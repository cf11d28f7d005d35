/*
 * Counts single files or one batch through a temporary pool, and finds how many cores the process
 * may use.
 */
#include "CountFileUtils.h"

#include "BaseCounterClasses.h"
#include "CountPoolClasses.h"
#include "SourceFileDSClasses.h"

#include <algorithm>
#include <sched.h>
#include <thread>

void CountFile(const TCounterRegistry &ARegistry, TSourceFile &AFile)
{
    CountingFile(AFile.FileName(), [&] { ARegistry.CountSourceFile(AFile); });
    AFile.ComputeRatios();
}

int AvailableCores()
{
    cpu_set_t Set;
    if (::sched_getaffinity(0, sizeof(Set), &Set) == 0)
        return std::max(1, CPU_COUNT(&Set));
    // Reached when the affinity mask cannot be read; hardware_concurrency may return 0, hence the
    // minimum of 1.
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

void CountFiles(const TCounterRegistry &ARegistry, const std::vector<TSourceFile *> &AFiles, int AThreads)
{
    TCountPool(ARegistry, AThreads).CountFiles(AFiles);
}
