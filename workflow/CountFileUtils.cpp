#include "CountFileUtils.h"

#include "BaseCounterClasses.h"
#include "SourceFileDSClasses.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <sched.h>
#include <thread>

void CountFile(const TCounterRegistry &ARegistry, TSourceFile &AFile)
{
    ARegistry.CountSourceFile(AFile);
    AFile.ComputeRatios();
}

int AvailableCores()
{
    cpu_set_t Set;
    if (::sched_getaffinity(0, sizeof(Set), &Set) == 0)
        return std::max(1, CPU_COUNT(&Set));
    return std::max(1u, std::thread::hardware_concurrency());
}

void CountFiles(const TCounterRegistry &ARegistry, const std::vector<TSourceFile *> &AFiles, int AThreads)
{
    const size_t N = AFiles.size();
    std::atomic<size_t> Next{0};
    std::atomic<size_t> FirstFailed{N};
    std::mutex ErrorLock;
    std::exception_ptr FirstError;

    const auto Work = [&] {
        for (size_t I; (I = Next.fetch_add(1)) < N;) {
            // Files after a failed one need no counting; files before it still decide which
            // error is reported.
            if (I > FirstFailed.load())
                continue;
            try {
                CountFile(ARegistry, *AFiles[I]);
            } catch (...) {
                std::lock_guard<std::mutex> Guard(ErrorLock);
                if (I < FirstFailed.load()) {
                    FirstFailed = I;
                    FirstError = std::current_exception();
                }
            }
        }
    };

    const int Threads = int(std::min<size_t>(size_t(std::max(1, AThreads)), std::max<size_t>(N, 1)));
    std::vector<std::thread> Workers;
    for (int T = 1; T < Threads; ++T)
        Workers.emplace_back(Work);
    Work();
    for (std::thread &W : Workers)
        W.join();
    if (FirstError)
        std::rethrow_exception(FirstError);
}
