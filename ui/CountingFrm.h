#pragma once

#include "CountListenerClasses.h"
#include "CountThreadClasses.h"
#include "HistoryImportClasses.h"

#include <QDialog>

#include <atomic>
#include <mutex>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The progress window of a count: it starts the count when shown and closes itself 300 ms after
// the count has ended. The count reports on its own thread; those calls only record what they
// are told, and the window shows it from its own thread.
class TCountingForm : public QDialog, public ICountListener
{
    Q_OBJECT

public:
    explicit TCountingForm(QWidget *AParent = nullptr);
    void InitialInstance();
    // Makes the run an import of the project's Git history; its commits show as the files do.
    // An import can be stopped: the window then has a Cancel button.
    void SetHistoryImport(const THistoryImportOptions &AOptions);
    // Empty after a stored count, else what failed; read once the window has closed.
    QString Error() const { return FError; }
    // What an import stored; read once the window has closed.
    const THistoryImportResult &ImportResult() const { return FImportResult; }
    // What a count tells besides its figures; read once the window has closed.
    const TCountSummary &Summary() const { return FSummary; }

    void InitializingStart() override;
    void InitializingEnd(int ACount) override;
    void Counting(int AIndex, const QString &AFile) override;

    QLabel *lblCounting;
    QProgressBar *CountingProcess;
    QLabel *lblCurrentFile;
    QPushButton *btnCancel; // an import's only
    QTimer *CloseTimer;
    QTimer *UpdateTimer;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void reject() override;

private:
    void FormShow();
    void CloseTimerTimer();
    void UpdateTimerTimer();
    void CountCompleted(const QString &AError);
    void StopImport();

    // What the run reported, on its thread. A standard mutex rather than a queued call: the
    // window reads the reports on its timer, and ThreadSanitizer sees how the lock orders the
    // two threads.
    std::mutex FLock;
    int FReportedCount = -1;
    int FIndex = -1;
    QString FFile;
    // What the window shows.
    int FCount = -1;
    int FShownIndex = -1;
    bool FStarted = false;
    QString FError;
    std::optional<THistoryImportOptions> FImport;
    std::atomic<bool> FStopImport = false;
    THistoryImportResult FImportResult;
    TCountSummary FSummary;
};
