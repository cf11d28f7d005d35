#include "DialogUtils.h"
#include "ErrorUtils.h"
#include "MainFrm.h"
#include "QMKApplicationClasses.h"
#include "QMKManagerClasses.h"
#include "SingleInstanceUtils.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

// Links are web or mail addresses, or absolute paths of files to open with their program.
void OpenLink(const QString &ALink)
{
    QDesktopServices::openUrl(QFileInfo(ALink).isAbsolute() ? QUrl::fromLocalFile(ALink) : QUrl(ALink));
}

} // namespace

int main(int argc, char *argv[])
{
    TQMKApplication App(argc, argv);
    App.setApplicationName(QStringLiteral("QuillmarkPro"));

    TSingleInstance Instance(QStringLiteral("QMKProPy"), QDir::tempPath());
    if (!Instance.Start())
        return 0;

    TQMKManager::VisitLinkHandler = OpenLink;
    std::unique_ptr<TQMKManager> Manager;
    try {
        Manager = std::make_unique<TQMKManager>();
        Manager->Counters().AddStandardCounters();
    } catch (const EQMKError &E) {
        ShowInfoDialog(E.Message());
        return 1;
    }
    SetQMKManager(Manager.get());

    auto *MainForm = new TMainForm(std::move(Manager));
    QObject::connect(&Instance, &TSingleInstance::RaiseRequested, MainForm, [MainForm] {
        if (MainForm->isMinimized())
            MainForm->showMaximized();
        MainForm->raise();
        MainForm->activateWindow();
    });
    MainForm->showMaximized();
    const int Result = App.exec();
    delete MainForm;
    return Result;
}
