#pragma once

// Shared set-up of the desktop program's tests: a temporary data folder with its own database
// and the standard counters, recorded links, answers for the program's dialogs, and a way to act
// on a modal window once it is shown.

#include "CountThreadClasses.h"
#include "DialogUtils.h"
#include "FileDialogUtils.h"
#include "QMKManagerClasses.h"
#include "SettingsUtils.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QQueue>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

class TGuiTestEnvironment
{
public:
    TGuiTestEnvironment()
    {
        SetDataFolderOverride(FDir.path() + u'/');
        FManager = std::make_unique<TQMKManager>();
        FManager->Counters().AddStandardCounters();
        SetQMKManager(FManager.get());
        TQMKManager::VisitLinkHandler = [this](const QString &ALink) { VisitedLinks << ALink; };
    }
    ~TGuiTestEnvironment()
    {
        TQMKManager::VisitLinkHandler = nullptr;
        SetQMKManager(nullptr);
        FManager.reset();
        SetDataFolderOverride(QString());
    }

    QString DataFolder() const { return FDir.path() + u'/'; }
    TQMKManager &Manager() { return *FManager; }
    // Closes the manager (and its database) before the environment goes, as the program does.
    void ReleaseManager()
    {
        SetQMKManager(nullptr);
        FManager.reset();
    }

    // A source tree under the data folder with the given files (relative name -> text).
    QString MakeTree(const QString &AName, const QList<QPair<QString, QByteArray>> &AFiles)
    {
        const QString Root = FDir.path() + u'/' + AName;
        for (const auto &[Name, Text] : AFiles)
            WriteFile(Root + u'/' + Name, Text);
        QDir().mkpath(Root);
        return Root;
    }
    static void WriteFile(const QString &AFileName, const QByteArray &AText)
    {
        QDir().mkpath(QFileInfo(AFileName).absolutePath());
        QFile F(AFileName);
        QVERIFY(F.open(QIODevice::WriteOnly));
        F.write(AText);
    }

    QStringList VisitedLinks;

private:
    QTemporaryDir FDir;
    std::unique_ptr<TQMKManager> FManager;
};

// Counts the current project as its new version and names it, as the completion dialog would.
inline void CountVersion(const QString &AName, const QString &AComment = QString())
{
    TCountThread(QMKManager(), nullptr).Execute();
    TProjectVersion V;
    V.Clone(*QMKManager().LastVersion());
    V.SetName(AName);
    V.SetComment(AComment);
    QMKManager().UpdateProjectVersion(V);
}

// Answers the message and file dialogs in the order they come. Information boxes need no answer;
// a yes/no or open-file box or a file dialog without a queued answer is recorded as unexpected
// and answered with No / cancel.
class TDialogAnswers
{
public:
    TDialogAnswers()
    {
        DialogAnswerHook = [this](const TDialogRequest &ARequest) {
            Requests << ARequest;
            if (ARequest.Kind == TDialogKind::dkInfo)
                return true;
            if (FAnswers.isEmpty()) {
                Unexpected << ARequest.Info;
                return false;
            }
            return FAnswers.dequeue();
        };
        FileDialogHook = [this](const TFileDialogRequest &ARequest) {
            FileRequests << ARequest;
            if (FFiles.isEmpty()) {
                Unexpected << QStringLiteral("file dialog ") + ARequest.Filter;
                return QString();
            }
            return FFiles.dequeue();
        };
    }
    ~TDialogAnswers()
    {
        DialogAnswerHook = nullptr;
        FileDialogHook = nullptr;
    }

    void Answer(bool AAccept) { FAnswers.enqueue(AAccept); }
    // An empty name cancels the dialog.
    void ChooseFile(const QString &AFileName) { FFiles.enqueue(AFileName); }
    QStringList Texts() const
    {
        QStringList Result;
        for (const TDialogRequest &R : Requests)
            Result << R.Info;
        return Result;
    }
    void Clear()
    {
        Requests.clear();
        FileRequests.clear();
    }

    QList<TDialogRequest> Requests;
    QList<TFileDialogRequest> FileRequests;
    QStringList Unexpected;

private:
    QQueue<bool> FAnswers;
    QQueue<QString> FFiles;
};

// Runs AAction on the next modal window of type T as soon as it is shown (checked every 10 ms,
// for at most ATimeout ms).
template <typename T> void WhenModal(std::function<void(T *)> AAction, int ATimeout = 20000)
{
    auto *Timer = new QTimer(qApp);
    auto Elapsed = std::make_shared<int>(0);
    QObject::connect(Timer, &QTimer::timeout, Timer, [Timer, AAction, Elapsed, ATimeout] {
        *Elapsed += 10;
        if (auto *Window = qobject_cast<T *>(QApplication::activeModalWidget()); Window && Window->isVisible()) {
            Timer->deleteLater();
            Timer->stop();
            AAction(Window);
        } else if (*Elapsed > ATimeout) {
            Timer->deleteLater();
            Timer->stop();
            qWarning("WhenModal: no such window appeared");
        }
    });
    Timer->start(10);
}
