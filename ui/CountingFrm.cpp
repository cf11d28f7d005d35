#include "CountingFrm.h"

#include "CountThreadClasses.h"
#include "DialogUtils.h"
#include "ErrorUtils.h"
#include "FormUtils.h"
#include "QMKManagerClasses.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TCountingForm::TCountingForm(QWidget *AParent) : QDialog(AParent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setFixedSize(417, 107);
    auto *Panel = new QFrame(this);
    Panel->setFrameShape(QFrame::StyledPanel);
    lblCounting = new QLabel(Panel);
    lblCounting->setFixedWidth(397);
    CountingProcess = new QProgressBar(Panel);
    CountingProcess->setFixedWidth(397);
    CountingProcess->setTextVisible(true);
    CountingProcess->setAlignment(Qt::AlignCenter);
    CountingProcess->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid #7a9a7a; background: white; text-align: center; }"
                       "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                       "stop:0 #b8e6b0, stop:0.5 #4caf50, stop:1 #2e7d32); }"));
    lblCurrentFile = new QLabel(Panel);
    lblCurrentFile->setFixedWidth(397);
    btnCancel = new QPushButton(Panel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->hide();
    connect(btnCancel, &QPushButton::clicked, this, CommandSlot(this, &TCountingForm::StopImport));
    auto *PanelLayout = new QVBoxLayout(Panel);
    PanelLayout->setContentsMargins(10, 10, 10, 10);
    PanelLayout->addWidget(lblCounting);
    PanelLayout->addWidget(CountingProcess);
    PanelLayout->addWidget(lblCurrentFile);
    PanelLayout->addWidget(btnCancel, 0, Qt::AlignRight);
    auto *Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(Panel);

    CloseTimer = new QTimer(this);
    CloseTimer->setInterval(300);
    connect(CloseTimer, &QTimer::timeout, this, CommandSlot(this, &TCountingForm::CloseTimerTimer));
    UpdateTimer = new QTimer(this);
    UpdateTimer->setInterval(1);
    connect(UpdateTimer, &QTimer::timeout, this, CommandSlot(this, &TCountingForm::UpdateTimerTimer));
}

void TCountingForm::InitialInstance()
{
    ApplyStandardFont(this);
    lblCounting->setFont(BoldFont(font()));
    lblCounting->setText(QStringLiteral("Initializing..."));
    CountingProcess->setValue(0);
    CountingProcess->setFormat(QString()); // no "0%" before anything is counted
    lblCurrentFile->clear();
    btnCancel->setText(QStringLiteral("&Cancel"));
}

void TCountingForm::SetHistoryImport(const THistoryImportOptions &AOptions)
{
    FImport = AOptions;
    FImport->Stop = &FStopImport;
    // A count keeps its look; an import grows by the button's row.
    btnCancel->show();
    setFixedSize(417, 107 + btnCancel->sizeHint().height() + 6);
}

// The import stops after the version being stored; what it stored stays.
void TCountingForm::StopImport()
{
    if (!FImport || FStopImport)
        return;
    FStopImport = true;
    btnCancel->setEnabled(false);
    lblCounting->setText(QStringLiteral("Stopping..."));
}

void TCountingForm::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    if (!FStarted) {
        FStarted = true;
        // A run that cannot even be set up ends as a failed one, so that the window still closes.
        try {
            FormShow();
        } catch (...) {
            CountCompleted(CurrentErrorMessage());
        }
    }
}

// A count cannot be cancelled: Esc does not close the window. An import's Esc is its Cancel.
void TCountingForm::reject()
{
    if (FImport)
        StopImport();
}

void TCountingForm::FormShow()
{
    auto *Run = new TCountThread(QMKManager(), this);
    if (FImport) {
        Run->SetHistoryImport(*FImport);
        connect(Run, &TCountThread::Completed, this, [this, Run] { FImportResult = Run->ImportResult(); });
    } else {
        connect(Run, &TCountThread::Completed, this, [this, Run] { FSummary = Run->Summary(); });
    }
    // Attached before the run starts, so that a run that ends at once still closes the window.
    connect(Run, &TCountThread::Completed, this, CommandSlot(this, &TCountingForm::CountCompleted));
    connect(Run, &TCountThread::Completed, Run, &QObject::deleteLater);
    // What the run reports is picked up from here on, in the order it was reported.
    UpdateTimer->start();
    Run->Start();
}

// The bar stands at 0 since InitialInstance.
void TCountingForm::InitializingStart() {}

void TCountingForm::InitializingEnd(int ACount)
{
    const std::lock_guard<std::mutex> Lock(FLock);
    FReportedCount = ACount;
}

// The index and the file are recorded together, so the window never shows one file's index
// with another's name.
void TCountingForm::Counting(int AIndex, const QString &AFile)
{
    const std::lock_guard<std::mutex> Lock(FLock);
    FIndex = AIndex;
    FFile = AFile;
}

void TCountingForm::UpdateTimerTimer()
{
    int Count, Index;
    QString File;
    {
        const std::lock_guard<std::mutex> Lock(FLock);
        Count = FReportedCount;
        Index = FIndex;
        File = FFile;
    }
    if (Count >= 0 && FCount < 0) {
        if (!FStopImport)
            lblCounting->setText(FImport ? QStringLiteral("Importing...") : QStringLiteral("Counting..."));
        FCount = Count;
        // A bar whose maximum is 0 would turn into a busy indicator.
        CountingProcess->setMaximum(qMax(Count, 1));
        CountingProcess->setFormat(QStringLiteral("0/%1").arg(Count));
    }
    if (Index < 0 || Index == FShownIndex)
        return;
    FShownIndex = Index;
    CountingProcess->setValue(Index + 1);
    CountingProcess->setFormat(QStringLiteral("%1/%2").arg(Index + 1).arg(FCount));
    lblCurrentFile->setText(lblCurrentFile->fontMetrics().elidedText(File, Qt::ElideMiddle, lblCurrentFile->width()));
}

void TCountingForm::CountCompleted(const QString &AError)
{
    FError = AError;
    CloseTimer->start();
}

void TCountingForm::CloseTimerTimer()
{
    CloseTimer->stop();
    UpdateTimerTimer();
    UpdateTimer->stop();
    accept();
}

#include "moc_CountingFrm.cpp"
