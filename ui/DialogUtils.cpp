/*
 * Shows the program's message boxes and runs its commands so that an exception ends in a box. The
 * info, confirm and open-file functions ask DialogAnswerHook first and build no form when it is
 * set. RunCommand counts nesting in GCommandDepth, which CommandRunning reads, and calls
 * CommandEdgeHook around the outermost command only.
 */
#include "DialogUtils.h"

#include "ConfirmDialogFrm.h"
#include "ErrorUtils.h"
#include "FormUtils.h"
#include "InfoDialogFrm.h"
#include "OpenFileConfirmFrm.h"
#include "QMKManagerClasses.h"
#include "StoreFailureFrm.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

std::function<bool(const TDialogRequest &)> DialogAnswerHook;
std::function<void(TCommandEdge)> CommandEdgeHook;

namespace {
int GCommandDepth = 0;
}

void ShowInfoDialog(const QString &AInfo)
{
    if (DialogAnswerHook) {
        DialogAnswerHook({TDialogKind::dkInfo, AInfo, QStringLiteral("&OK"), QString()});
        return;
    }
    TInfoDialogForm Form(DialogParent());
    Form.InitialInstance(ApplicationTitle(), AInfo, QStringLiteral("&OK"));
    Form.exec();
}

void RunCommand(const std::function<void()> &ACommand)
{
    const bool Outermost = GCommandDepth == 0;
    {
        ++GCommandDepth;
        // Lives until the block around the try ends, so CommandRunning still answers true while
        // the error box is open.
        const auto Leave = qScopeGuard([] { --GCommandDepth; });
        try {
            // Inside the try: an error from the hook is shown like one of the command, which then
            // does not run.
            if (Outermost && CommandEdgeHook)
                CommandEdgeHook(TCommandEdge::ceStart);
            ACommand();
        } catch (...) {
            ShowInfoDialog(CurrentErrorMessage());
        }
    }
    // The depth is back at 0 here, so a command run by the hook would itself be outermost and call
    // the hook again.
    if (Outermost && CommandEdgeHook)
        CommandEdgeHook(TCommandEdge::ceEnd);
}

bool CommandRunning()
{
    return GCommandDepth > 0;
}

bool ShowConfirmDialog(const QString &AInfo, const QString &AOKButtonCaption, const QString &ACancelButtonCaption)
{
    if (DialogAnswerHook)
        return DialogAnswerHook({TDialogKind::dkConfirm, AInfo, AOKButtonCaption, ACancelButtonCaption});
    TConfirmDialogForm Form(DialogParent());
    Form.InitialInstance(ApplicationTitle(), AInfo, AOKButtonCaption, ACancelButtonCaption);
    return Form.exec() == QDialog::Accepted;
}

QString LinkNotOpenedText(const QString &ALink)
{
    // The prefix is seven characters long, so mid(7) leaves the bare mail address for the message.
    if (ALink.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        return QStringLiteral("No mail program could be started. Please write to %1.").arg(ALink.mid(7));
    // A web address is not an absolute path and falls through to the browser text below.
    if (QFileInfo(ALink).isAbsolute())
        return QStringLiteral("No program could be started to open the file. Please open it by hand:\n%1")
            .arg(QDir::toNativeSeparators(ALink));
    return QStringLiteral("No web browser could be started. Please open the address by hand:\n%1").arg(ALink);
}

void OpenLinkOrTell(const QString &ALink)
{
    if (!TQMKManager::VisitLink(ALink))
        ShowInfoDialog(LinkNotOpenedText(ALink));
}

bool ShowOpenFileConfirmDialog()
{
    if (DialogAnswerHook)
        return DialogAnswerHook(
            {TDialogKind::dkOpenFile, QString(), QStringLiteral("&Open"), QStringLiteral("&Cancel")});
    TOpenFileConfirmForm Form(DialogParent());
    Form.InitialInstance();
    return Form.exec() == QDialog::Accepted;
}

TStoreFailureChoice ShowStoreFailureDialog(const QString &AInfo)
{
    TStoreFailureForm Form(DialogParent());
    Form.InitialInstance(ApplicationTitle(), AInfo);
    return Form.exec() == QDialog::Accepted ? Form.Choice() : TStoreFailureChoice::sfQuit;
}
