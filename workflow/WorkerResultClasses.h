#pragma once

#include <QString>
#include <QThread>

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

// What work run on another thread ended with: the value it returned or the exception it raised,
// handed over under a lock to the thread that takes it once the worker has ended. Nothing leaves
// the worker: an exception there would end the program.
template <typename T> class TWorkerResult
{
public:
    // On the worker: runs AWork and keeps its outcome.
    template <typename TWork> void Run(TWork &&AWork) noexcept
    {
        try {
            if constexpr (std::is_void_v<T>) {
                std::forward<TWork>(AWork)();
                const std::lock_guard<std::mutex> Lock(FLock);
                FValue = true;
            } else {
                T Value = std::forward<TWork>(AWork)();
                const std::lock_guard<std::mutex> Lock(FLock);
                FValue.emplace(std::move(Value));
            }
        } catch (...) {
            Fail(std::current_exception());
        }
    }

    // The outcome when the work could not run at all.
    void Fail(std::exception_ptr AError) noexcept
    {
        const std::lock_guard<std::mutex> Lock(FLock);
        FError = std::move(AError);
    }

    // After the worker has ended: the value, or the worker's exception raised here.
    T Take()
    {
        const std::lock_guard<std::mutex> Lock(FLock);
        if (FError)
            std::rethrow_exception(FError);
        if constexpr (std::is_void_v<T>) {
            return;
        } else {
            Q_ASSERT(FValue);
            return std::move(*FValue);
        }
    }

private:
    std::mutex FLock;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> FValue{};
    std::exception_ptr FError;
};

// A QThread named AName that runs AWork into the result it comes with, and deletes itself once
// finished. It is not started: its finished signal, after which the result may be taken, is to
// be connected first. The result outlives the thread and whoever waited for it.
template <typename TWork> auto NewWorkerThread(const QString &AName, TWork AWork)
{
    using TValue = std::invoke_result_t<TWork &>;
    auto Result = std::make_shared<TWorkerResult<TValue>>();
    QThread *Thread = QThread::create([Work = std::move(AWork), Result]() mutable { Result->Run(Work); });
    // The name shows in debuggers and the system's list of the program's threads.
    Thread->setObjectName(AName);
    QObject::connect(Thread, &QThread::finished, Thread, &QObject::deleteLater);
    return std::make_pair(Thread, Result);
}
