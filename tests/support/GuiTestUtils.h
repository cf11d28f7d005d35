#pragma once

// Shared set-up of the desktop program's tests: a temporary data folder with its own database
// and the standard counters, recorded links, answers for the program's dialogs, and a way to act
// on a modal window once it is shown.

#include "CountThreadClasses.h"
#include "DialogUtils.h"
#include "FileDialogUtils.h"
#include "QMKManagerClasses.h"
#include "TestCountUtils.h"
#include "TestFolderUtils.h"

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
    TGuiTestEnvironment();
    ~TGuiTestEnvironment();

    QString DataFolder() const { return FFolder.DataFolder(); }
    TQMKManager &Manager() { return *FManager; }
    // Closes the manager (and its database) before the environment goes, as the program does.
    void ReleaseManager();

    // A source tree under the data folder with the given files (relative name -> text).
    QString MakeTree(const QString &AName, const QList<QPair<QString, QByteArray>> &AFiles)
    {
        return FFolder.MakeTree(AName, AFiles);
    }
    static void WriteFile(const QString &AFileName, const QByteArray &AText) { WriteTestFile(AFileName, AText); }

    QStringList VisitedLinks;
    // False: the links are recorded but do not open, as on a machine without a browser or opener.
    bool LinksOpen = true;

private:
    TTestDataFolder FFolder;
    std::unique_ptr<TQMKManager> FManager;
};

class TMainForm;
class QLabel;
class QWidget;

// Shows a main window and waits for its start-up check to end.
std::unique_ptr<TMainForm> StartMainWindow();
// Another window takes the focus, then AWindow gets it back; a failure fails the running test.
void Reactivate(QWidget *AWindow);

// Whether ALabel's text is drawn with heavier strokes than the same text at normal weight: a
// bold face whose glyphs are the plain ones only spaced wider reads as plain.
bool DrawnBold(const QLabel *ALabel);

// Counts the program's current project as its new version and names it.
inline void CountVersion(const QString &AName, const QString &AComment = QString())
{
    CountVersion(QMKManager(), AName, AComment);
}

// Answers the message and file dialogs in the order they come. Information boxes need no answer;
// a yes/no or open-file box or a file dialog without a queued answer is recorded as unexpected
// and answered with No / cancel.
class TDialogAnswers
{
public:
    TDialogAnswers();
    ~TDialogAnswers();

    void Answer(bool AAccept) { FAnswers.enqueue(AAccept); }
    // An empty name cancels the dialog. AFilter is the index of the filter's entry chosen.
    void ChooseFile(const QString &AFileName, int AFilter = 0) { FFiles.enqueue({AFileName, AFilter}); }
    QStringList Texts() const;
    void Clear();

    QList<TDialogRequest> Requests;
    QList<TFileDialogRequest> FileRequests;
    QStringList Unexpected;

private:
    QQueue<bool> FAnswers;
    QQueue<TFileDialogChoice> FFiles;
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
