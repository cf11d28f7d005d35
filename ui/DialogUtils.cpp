#include "DialogUtils.h"

#include "ConfirmDialogFrm.h"
#include "ErrorUtils.h"
#include "FormUtils.h"
#include "InfoDialogFrm.h"
#include "OpenFileConfirmFrm.h"
#include "StoreFailureFrm.h"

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
        const auto Leave = qScopeGuard([] { --GCommandDepth; });
        try {
            if (Outermost && CommandEdgeHook)
                CommandEdgeHook(TCommandEdge::ceStart);
            ACommand();
        } catch (...) {
            ShowInfoDialog(CurrentErrorMessage());
        }
    }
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
