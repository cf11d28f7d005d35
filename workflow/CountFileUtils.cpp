#include "CountFileUtils.h"

#include "BaseCounterClasses.h"
#include "LineFingerprintClasses.h"
#include "SourceFileDSClasses.h"

#include <QScopeGuard>

#include <algorithm>
#include <exception>
#include <sched.h>
#include <thread>

void CountFile(const TCounterRegistry &ARegistry, TSourceFile &AFile)
{
    CountingFile(AFile.FileName(), [&] { ARegistry.CountSourceFile(AFile); });
    AFile.ComputeRatios();
}

void CountFileBatch(const TCounterRegistry &ARegistry, TSourceFile *const *AFiles, size_t ACount,
                    std::exception_ptr *AErrors)
{
    // Kept by the thread from batch to batch, so that small files take no new memory; the buffers
    // of large ones go with their batch.
    thread_local std::vector<TPendingFingerprint> Pending;
    if (Pending.size() < ACount)
        Pending.resize(ACount);
    const auto Release = qScopeGuard([ACount] {
        for (size_t I = 0; I < ACount; ++I)
            Pending[I].Release();
    });
    std::vector<TFingerprintLines *> Lines;
    std::vector<TSourceFile *> Waiting;
    for (size_t I = 0; I < ACount; ++I) {
        TSourceFile &F = *AFiles[I];
        try {
            if (const IBaseCounter *Counter = ARegistry.CounterOf(F.FileName())) {
                bool Later = false;
                CountingFile(F.FileName(), [&] { Later = Counter->CountSourceFilePending(F, Pending[I]); });
                if (Later) {
                    Lines.push_back(&Pending[I].Lines);
                    Waiting.push_back(&F);
                } else {
                    Pending[I].Release(); // counted whole: its bytes need not wait
                }
            }
            F.ComputeRatios();
        } catch (...) {
            AErrors[I] = std::current_exception();
        }
    }
    ComputeFingerprints(Lines);
    for (size_t I = 0; I < Waiting.size(); ++I)
        Waiting[I]->SetFileMD5(Lines[I]->Result());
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
