#pragma once

#include <QString>

#include <functional>

// The program's own message dialogs; each returns when the user has closed it.
void ShowInfoDialog(const QString &AInfo);
// True only when the accepting button was pressed (not for the other button or closing).
bool ShowConfirmDialog(const QString &AInfo, const QString &AOKButtonCaption, const QString &ACancelButtonCaption);
// After an export: true only when "&Open" was pressed.
bool ShowOpenFileConfirmDialog();
// At start, when the store the settings name cannot be opened: open the settings, use the
// database file for this start, or quit (also when the box is closed).
enum class TStoreFailureChoice;
TStoreFailureChoice ShowStoreFailureDialog(const QString &AInfo);
// Opens a web or mail address or a file (an absolute path) through TQMKManager::VisitLink. When
// nothing opens it (no browser, mail program or file opener), says so and names the address or
// the file's full path, for the user to open it by hand.
void OpenLinkOrTell(const QString &ALink);
// The message OpenLinkOrTell shows for ALink.
QString LinkNotOpenedText(const QString &ALink);

// Runs one command of the program (a button, a menu command, a timer, the ending of a thread):
// an error it raises ends the command and is shown with ShowInfoDialog, and the program goes on.
// No exception may pass through the event loop.
void RunCommand(const std::function<void()> &ACommand);

// Whether a command is running. Commands nest (a dialog's button inside the command that showed
// the dialog); the outer ones may hold records of lists and wait in a modal event loop.
bool CommandRunning();

enum class TCommandEdge { ceStart, ceEnd };
// Called just before the outermost command runs and just after it has ended (also after its
// error was shown), where no command holds any record; the main window looks there for changes
// other programs made. It must not raise.
extern std::function<void(TCommandEdge)> CommandEdgeHook;

// A slot for connect() that runs AMember of AObject as a command (RunCommand).
template <typename TObject, typename... TArgs> auto CommandSlot(TObject *AObject, void (TObject::*AMember)(TArgs...))
{
    return [AObject, AMember](TArgs... AArgs) { RunCommand([&] { (AObject->*AMember)(AArgs...); }); };
}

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
