#include "FileNameUtils.h"
#include "MainFrm.h"
#include "QMKApplicationClasses.h"
#include "QMKManagerClasses.h"
#include "SingleInstanceUtils.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>

namespace {

// Links are web or mail addresses, or absolute paths of files to open with their program.
// A file's URL is made of its name's bytes, so that a name shown with escapes opens too.
bool OpenLink(const QString &ALink)
{
    return QDesktopServices::openUrl(QFileInfo(ALink).isAbsolute() ? FileNameUrl(ALink) : QUrl(ALink));
}

} // namespace

int main(int argc, char *argv[])
{
    // What the program went on past is for those who ask for it with QT_LOGGING_RULES, which
    // overrides this.
    QLoggingCategory::setFilterRules(QStringLiteral("quillmark.*=false"));
    TQMKApplication App(argc, argv);
    App.setApplicationName(QStringLiteral("QuillmarkPro"));

    TSingleInstance Instance(QStringLiteral("QMKProPy"), QDir::tempPath());
    if (!Instance.Start())
        return 0;

    TQMKManager::VisitLinkHandler = OpenLink;
    std::unique_ptr<TQMKManager> Manager = TQMKApplication::OpenManager();
    if (!Manager)
        return 1;
    SetQMKManager(Manager.get());

    const auto MainForm = std::make_unique<TMainForm>(std::move(Manager));
    QObject::connect(&Instance, &TSingleInstance::RaiseRequested, MainForm.get(), [Form = MainForm.get()] {
        if (Form->isMinimized())
            Form->showMaximized();
        Form->raise();
        Form->activateWindow();
    });
    MainForm->showMaximized();
    return App.exec();
}
