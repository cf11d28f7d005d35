#include "DialogUtils.h"

#include "ConfirmDialogFrm.h"
#include "ErrorUtils.h"
#include "FormUtils.h"
#include "InfoDialogFrm.h"
#include "OpenFileConfirmFrm.h"

std::function<bool(const TDialogRequest &)> DialogAnswerHook;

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
    try {
        ACommand();
    } catch (...) {
        ShowInfoDialog(CurrentErrorMessage());
    }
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
