#include "QMKApplicationClasses.h"

#include "DialogUtils.h"
#include "ErrorUtils.h"
#include "QMKManagerClasses.h"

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

std::unique_ptr<TQMKManager> TQMKApplication::OpenManager()
{
    try {
        auto Manager = std::make_unique<TQMKManager>();
        Manager->Counters().AddStandardCounters();
        return Manager;
    } catch (...) {
        ShowInfoDialog(CurrentErrorMessage());
        return nullptr;
    }
}
