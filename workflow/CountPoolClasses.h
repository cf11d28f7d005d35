#pragma once

#include "SourceFileDSClasses.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TCounterRegistry;

// The threads that count files for a whole run, so that a run of many chunks does not start new
// threads for each. The calling thread counts too; the pool adds up to AThreads - 1 workers, when
// there is first enough to count, and stops them when it goes.
class TCountPool
{
public:
    TCountPool(const TCounterRegistry &ARegistry, int AThreads);
    ~TCountPool();
    TCountPool(const TCountPool &) = delete;
    TCountPool &operator=(const TCountPool &) = delete;

    // CountFile for every record, in batches of files whose fingerprints are made side by side
    // (CountFileBatch): memory grows with a batch's files, not with the tree. When files fail, the
    // error of the first failing one in list order is raised, after all work on AFiles has ended.
    void CountFiles(const std::vector<TSourceFile *> &AFiles);
    // CountFiles for the files that AFind, run on this thread, tells of, in that order: the first
    // ones are counted while it finds the others. Raises what AFind raises, or as CountFiles.
    void CountWhileFinding(const std::function<void(const TFoundFile &AFound)> &AFind);
    // AWork(I) for every I below ACount, in the same way: errors as for CountFiles.
    void Run(size_t ACount, const std::function<void(size_t)> &AWork);

private:
    // Each file's error to its place in AErrors; on this thread alone, or on the pool's.
    void CountInto(const std::vector<TSourceFile *> &AFiles, std::exception_ptr *AErrors, bool AAlone);
    void StartWorkers(size_t AFiles);
    void WorkerLoop();
    // Counts files of the current batch while there are any; called with FLock held.
    void Work(std::unique_lock<std::mutex> &ALock);
    bool HasWork() const { return FWork && FNext < FBatchSize; }

    const TCounterRegistry &FRegistry;
    const size_t FThreads;
    std::vector<std::thread> FWorkers;
    std::mutex FLock;
    std::condition_variable FWake; // a batch to count, or the pool goes
    std::condition_variable FIdle; // no file of the batch is being counted any more
    const std::function<void(size_t)> *FWork = nullptr;
    size_t FBatchSize = 0;
    size_t FNext = 0;
    size_t FActive = 0;
    size_t FFirstFailed = 0;
    std::exception_ptr FFirstError;
    bool FStopping = false;
};
