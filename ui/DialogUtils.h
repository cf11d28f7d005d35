#pragma once

#include <QString>

#include <functional>

// The program's own message dialogs; each returns when the user has closed it.
void ShowInfoDialog(const QString &AInfo);
// True only when the accepting button was pressed (not for the other button or closing).
bool ShowConfirmDialog(const QString &AInfo, const QString &AOKButtonCaption, const QString &ACancelButtonCaption);
// After an export: true only when "&Open" was pressed.
bool ShowOpenFileConfirmDialog();

enum class TDialogKind { dkInfo, dkConfirm, dkOpenFile };

struct TDialogRequest
{
    TDialogKind Kind;
    QString Info;
    QString OKCaption;
    QString CancelCaption;
};

// When set, answers the message dialogs instead of showing them; the result is the user's
// choice (ignored for the information box).
extern std::function<bool(const TDialogRequest &)> DialogAnswerHook;
