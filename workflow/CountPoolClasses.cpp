/*
 * Spreads a batch of indexed work over the calling thread and workers that stay for later batches.
 * Run publishes the batch under FLock, wakes the workers and joins in through Work, where each
 * thread takes the next index and releases the lock only while working on it. One batch runs at a
 * time, since its state lives in the pool's fields.
 */
#include "CountPoolClasses.h"

#include "CountFileUtils.h"
#include "WorkflowLogUtils.h"

#include <algorithm>
#include <system_error>
#include <utility>

TCountPool::TCountPool(const TCounterRegistry &ARegistry, int AThreads)
    : FRegistry(ARegistry), FThreads(size_t(std::max(1, AThreads)))
{}

TCountPool::~TCountPool()
{
    {
        // Set under the lock, so that a worker about to sleep cannot miss the wake-up.
        const std::lock_guard<std::mutex> Lock(FLock);
        FStopping = true;
    }
    FWake.notify_all();
    for (std::thread &Worker : FWorkers)
        Worker.join();
}

void TCountPool::CountFiles(const std::vector<TSourceFile *> &AFiles)
{
    Run(AFiles.size(), [&](size_t AIndex) { CountFile(FRegistry, *AFiles[AIndex]); });
}

void TCountPool::Run(size_t ACount, const std::function<void(size_t)> &AWork)
{
    if (ACount == 0)
        return;
    std::unique_lock<std::mutex> Lock(FLock);
    FWork = &AWork;
    FBatchSize = ACount;
    FNext = 0;
    // ACount is above every index, so it stands for no failure yet.
    FFirstFailed = ACount;
    FFirstError = nullptr;
    StartWorkers(ACount);
    FWake.notify_all();
    Work(Lock);
    // Workers may still be using AWork and the caller's records after the last index is taken.
    FIdle.wait(Lock, [this] { return FActive == 0; });
    FWork = nullptr;
    const std::exception_ptr Error = std::exchange(FFirstError, nullptr);
    Lock.unlock();
    if (Error)
        std::rethrow_exception(Error);
}

void TCountPool::StartWorkers(size_t AFiles)
{
    // The caller is one of the threads: 8 threads and 3 files give 2 workers. AFiles must not be
    // 0, or the subtraction would wrap; Run returns early then.
    const size_t Wanted = std::min(FThreads, AFiles) - 1;
    while (FWorkers.size() < Wanted) {
        try {
            FWorkers.emplace_back([this] { WorkerLoop(); });
        } catch (const std::system_error &E) {
            // the threads there are count it all
            qCWarning(LogWorkflow) << "Starting a counting thread failed, counting with" << FWorkers.size() + 1
                                   << "threads:" << E.what();
            break;
        }
    }
}

void TCountPool::WorkerLoop()
{
    std::unique_lock<std::mutex> Lock(FLock);
    for (;;) {
        FWake.wait(Lock, [this] { return FStopping || HasWork(); });
        if (FStopping)
            return;
        Work(Lock);
    }
}

void TCountPool::Work(std::unique_lock<std::mutex> &ALock)
{
    while (HasWork()) {
        const size_t I = FNext++;
        // Files after a failed one need no counting; files before it still decide which error
        // is reported.
        if (I > FFirstFailed)
            continue;
        ++FActive;
        ALock.unlock();
        std::exception_ptr Error;
        try {
            (*FWork)(I);
        } catch (...) {
            Error = std::current_exception();
        }
        ALock.lock();
        --FActive;
        if (Error && I < FFirstFailed) {
            FFirstFailed = I;
            FFirstError = Error;
        }
    }
    if (FActive == 0)
        FIdle.notify_all();
}
