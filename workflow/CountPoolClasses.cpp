#include "CountPoolClasses.h"

#include "CountFileUtils.h"
#include "SourceFileDSClasses.h"
#include "WorkflowLogUtils.h"

#include <algorithm>
#include <numeric>
#include <system_error>
#include <utility>

TCountPool::TCountPool(const TCounterRegistry &ARegistry, int AThreads)
    : FRegistry(ARegistry), FThreads(size_t(std::max(1, AThreads)))
{}

TCountPool::~TCountPool()
{
    {
        const std::lock_guard<std::mutex> Lock(FLock);
        FStopping = true;
    }
    FWake.notify_all();
    for (std::thread &Worker : FWorkers)
        Worker.join();
}

void TCountPool::CountFiles(const std::vector<TSourceFile *> &AFiles)
{
    // Batches of files of like size, so that a thread has enough at once to fill its vector lanes
    // and they all finish about together; the largest first, so that no thread is left with a large
    // one at the end. A batch holds up to CBatch files and CBatchBytes bytes, or one larger file.
    constexpr size_t CBatch = 32, CBatchBytes = 16 << 20;
    const size_t N = AFiles.size();
    std::vector<size_t> Order(N);
    std::iota(Order.begin(), Order.end(), size_t(0));
    std::stable_sort(Order.begin(), Order.end(),
                     [&](size_t A, size_t B) { return AFiles[A]->FileSize() > AFiles[B]->FileSize(); });
    std::vector<TSourceFile *> Sorted(N);
    std::vector<size_t> Starts;
    size_t Bytes = 0;
    for (size_t I = 0; I < N; ++I) {
        Sorted[I] = AFiles[Order[I]];
        const size_t Size = size_t(std::max(0, Sorted[I]->FileSize()));
        if (Starts.empty() || I - Starts.back() == CBatch || Bytes + Size > CBatchBytes) {
            Starts.push_back(I);
            Bytes = 0;
        }
        Bytes += Size;
    }
    Starts.push_back(N);
    std::vector<std::exception_ptr> Errors(N);
    Run(Starts.size() - 1, [&](size_t ABatch) {
        const size_t First = Starts[ABatch];
        CountFileBatch(FRegistry, Sorted.data() + First, Starts[ABatch + 1] - First, Errors.data() + First);
    });
    // The error of the first failing file in list order.
    size_t Failed = N;
    for (size_t I = 0; I < N; ++I)
        if (Errors[I] && Order[I] < Failed)
            Failed = Order[I];
    for (size_t I = 0; I < N; ++I)
        if (Order[I] == Failed)
            std::rethrow_exception(Errors[I]);
}

void TCountPool::Run(size_t ACount, const std::function<void(size_t)> &AWork)
{
    if (ACount == 0)
        return;
    std::unique_lock<std::mutex> Lock(FLock);
    FWork = &AWork;
    FBatchSize = ACount;
    FNext = 0;
    FFirstFailed = ACount;
    FFirstError = nullptr;
    StartWorkers(ACount);
    FWake.notify_all();
    Work(Lock);
    FIdle.wait(Lock, [this] { return FActive == 0; });
    FWork = nullptr;
    const std::exception_ptr Error = std::exchange(FFirstError, nullptr);
    Lock.unlock();
    if (Error)
        std::rethrow_exception(Error);
}

void TCountPool::StartWorkers(size_t AFiles)
{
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
