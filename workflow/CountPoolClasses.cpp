#include "CountPoolClasses.h"

#include "CountFileUtils.h"
#include "SourceFileDSClasses.h"
#include "WorkflowLogUtils.h"

#include <QScopeGuard>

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
        // Set under the lock, so that a worker about to sleep cannot miss the wake-up.
        const std::lock_guard<std::mutex> Lock(FLock);
        FStopping = true;
    }
    FWake.notify_all();
    for (std::thread &Worker : FWorkers)
        Worker.join();
}

namespace {

// Files in the order they are counted: batches of like size, so that a thread has enough at once
// to fill its vector lanes and they all finish about together; the largest first, so that no
// thread is left with a large one at the end. A batch holds up to CBatch files and CBatchBytes
// bytes, or two larger files: two files' fingerprints go on side by side, one alone costs nearly
// as much as two.
struct TBatches
{
    std::vector<size_t> Order; // places in the list, in the order counted
    std::vector<TSourceFile *> Sorted;
    std::vector<size_t> Starts; // in Sorted, of each batch and then of the end
};

TBatches InBatches(const std::vector<TSourceFile *> &AFiles)
{
    constexpr size_t CBatch = 32, CBatchBytes = 16 << 20;
    const size_t N = AFiles.size();
    TBatches B;
    B.Order.resize(N);
    std::iota(B.Order.begin(), B.Order.end(), size_t(0));
    std::stable_sort(B.Order.begin(), B.Order.end(),
                     [&](size_t A, size_t C) { return AFiles[A]->FileSize() > AFiles[C]->FileSize(); });
    B.Sorted.resize(N);
    size_t Bytes = 0;
    for (size_t I = 0; I < N; ++I) {
        B.Sorted[I] = AFiles[B.Order[I]];
        const size_t Size = size_t(std::max(0, B.Sorted[I]->FileSize()));
        const size_t InBatch = B.Starts.empty() ? 0 : I - B.Starts.back();
        if (InBatch == 0 || InBatch == CBatch || (Bytes + Size > CBatchBytes && InBatch >= 2)) {
            B.Starts.push_back(I);
            Bytes = 0;
        }
        Bytes += Size;
    }
    B.Starts.push_back(N);
    return B;
}

// The error of the first file that failed, in list order.
void RaiseFirst(const std::vector<std::exception_ptr> &AErrors)
{
    for (const std::exception_ptr &E : AErrors)
        if (E)
            std::rethrow_exception(E);
}

} // namespace

void TCountPool::CountFiles(const std::vector<TSourceFile *> &AFiles)
{
    std::vector<std::exception_ptr> Errors(AFiles.size());
    CountInto(AFiles, Errors.data(), false);
    RaiseFirst(Errors);
}

void TCountPool::CountInto(const std::vector<TSourceFile *> &AFiles, std::exception_ptr *AErrors, bool AAlone)
{
    const TBatches B = InBatches(AFiles);
    std::vector<std::exception_ptr> Errors(AFiles.size()); // in counting order
    const auto Batch = [&](size_t ABatch) {
        const size_t First = B.Starts[ABatch];
        CountFileBatch(FRegistry, B.Sorted.data() + First, B.Starts[ABatch + 1] - First, Errors.data() + First);
    };
    if (AAlone) {
        for (size_t I = 0; I + 1 < B.Starts.size(); ++I)
            Batch(I);
    } else {
        Run(B.Starts.size() - 1, Batch);
    }
    for (size_t I = 0; I < AFiles.size(); ++I)
        if (Errors[I])
            AErrors[B.Order[I]] = Errors[I];
}

void TCountPool::CountWhileFinding(const std::function<void(const TFoundFile &AFound)> &AFind)
{
    // Enough files at once for batches of like size.
    constexpr size_t CChunk = 256;
    std::vector<TSourceFile *> Found;
    std::mutex Lock;
    std::condition_variable More;
    bool Done = false;
    size_t Taken = 0; // the first ones found, taken by the early thread
    std::vector<std::pair<size_t, std::exception_ptr>> EarlyErrors;
    std::exception_ptr EarlyFailure;
    std::thread Early;
    const auto Counting = [&] {
        try {
            std::unique_lock<std::mutex> L(Lock);
            for (;;) {
                More.wait(L, [&] { return Done || Found.size() - Taken >= CChunk; });
                if (Done)
                    return;
                const size_t First = Taken;
                const std::vector<TSourceFile *> Chunk(Found.begin() + long(First),
                                                       Found.begin() + long(First + CChunk));
                Taken += CChunk;
                L.unlock();
                std::vector<std::exception_ptr> Errors(CChunk);
                CountInto(Chunk, Errors.data(), true);
                L.lock();
                for (size_t I = 0; I < CChunk; ++I)
                    if (Errors[I])
                        EarlyErrors.emplace_back(First + I, Errors[I]);
            }
        } catch (...) {
            EarlyFailure = std::current_exception();
        }
    };
    // While one thread finds the files, another counts the first ones found: a count of one
    // thread would wait for the finding.
    if (FThreads > 1) {
        try {
            Early = std::thread(Counting);
        } catch (const std::system_error &E) {
            qCWarning(LogWorkflow) << "Starting a counting thread failed, counting once all files are found:"
                                   << E.what();
        }
    }
    const auto Stop = [&] {
        {
            const std::lock_guard<std::mutex> L(Lock);
            Done = true;
        }
        More.notify_all();
        if (Early.joinable())
            Early.join();
    };
    auto Stopped = qScopeGuard(Stop);
    AFind([&](TSourceFile &AFile) {
        const std::lock_guard<std::mutex> L(Lock);
        Found.push_back(&AFile);
        if (Found.size() - Taken == CChunk)
            More.notify_one();
    });
    Stopped.dismiss();
    Stop();
    if (EarlyFailure)
        std::rethrow_exception(EarlyFailure);

    std::vector<std::exception_ptr> Errors(Found.size());
    CountInto(std::vector<TSourceFile *>(Found.begin() + long(Taken), Found.end()), Errors.data() + Taken, false);
    for (const auto &[I, E] : EarlyErrors)
        Errors[I] = E;
    RaiseFirst(Errors);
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
