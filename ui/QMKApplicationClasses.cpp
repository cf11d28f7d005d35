#include "QMKApplicationClasses.h"

#include "DialogUtils.h"
#include "ErrorUtils.h"

TQMKApplication::TQMKApplication(int &AArgc, char **AArgv) : QApplication(AArgc, AArgv) {}

// Commands catch their own errors (RunCommand); this is the last resort for one that does not.
bool TQMKApplication::notify(QObject *AReceiver, QEvent *AEvent)
{
    try {
        return QApplication::notify(AReceiver, AEvent);
    } catch (...) {
        ShowInfoDialog(CurrentErrorMessage());
    }
    return false;
}
