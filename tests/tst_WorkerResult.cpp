// Work run on another thread hands back what it returned or raised to the thread that waits for
// it, once, and its thread goes by itself.
#include "ErrorUtils.h"
#include "WorkerResultClasses.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <stdexcept>
#include <thread>

using namespace Qt::StringLiterals;

class TestWorkerResult : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void handsBackValueOrError_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("expected");
        QTest::newRow("value") << 0 << u"answer"_s;
        QTest::newRow("program's error") << 1 << u"raised: the server went away"_s;
        QTest::newRow("standard exception") << 2 << u"raised: out of range"_s;
    }

    void handsBackValueOrError()
    {
        QFETCH(int, fault);
        QFETCH(QString, expected);
        QThread *const Caller = QThread::currentThread();
        const auto [Thread, Result] = NewWorkerThread(u"Worker"_s, [fault, Caller] {
            if (QThread::currentThread() == Caller)
                throw EQMKError(u"ran on the waiting thread"_s);
            if (fault == 1)
                throw EQMKError(u"the server went away"_s);
            if (fault == 2)
                throw std::out_of_range("out of range");
            return u"answer"_s;
        });
        QCOMPARE(Thread->objectName(), u"Worker"_s);
        const QPointer<QThread> Alive(Thread);
        QSignalSpy Finished(Thread, &QThread::finished);
        Thread->start();
        // Not Finished.wait(): it waits for a signal after the call, and a quick worker is done before.
        QTRY_COMPARE_WITH_TIMEOUT(Finished.count(), 1, 10000);
        QString Got;
        try {
            Got = Result->Take();
        } catch (...) {
            Got = u"raised: "_s + CurrentErrorMessage();
        }
        QCOMPARE(Got, expected);
        QTRY_VERIFY(Alive.isNull()); // the thread deleted itself
    }

    // Work without a value, as a std::thread runs it; and a worker that never ran.
    void voidWorkAndNoWorker()
    {
        for (const bool Fails : {false, true}) {
            TWorkerResult<void> Result;
            std::thread([&] {
                Result.Run([Fails] {
                    if (Fails)
                        throw EQMKError(u"cannot list the folder"_s);
                });
            }).join();
            bool Raised = false;
            try {
                Result.Take();
            } catch (const EQMKError &E) {
                Raised = true;
                QCOMPARE(E.Message(), u"cannot list the folder"_s);
            }
            QCOMPARE(Raised, Fails);
        }
        TWorkerResult<int> NotRun;
        NotRun.Fail(std::make_exception_ptr(EQMKError(u"no thread"_s)));
        QVERIFY_THROWS_EXCEPTION(EQMKError, NotRun.Take());
    }
};

QTEST_GUILESS_MAIN(TestWorkerResult)
#include "tst_WorkerResult.moc"
