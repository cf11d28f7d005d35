#include "QMKApplicationClasses.h"

#include "DialogUtils.h"
#include "ErrorUtils.h"

TQMKApplication::TQMKApplication(int &AArgc, char **AArgv) : QApplication(AArgc, AArgv) {}

bool TQMKApplication::notify(QObject *AReceiver, QEvent *AEvent)
{
    try {
        return QApplication::notify(AReceiver, AEvent);
    } catch (const EQMKError &E) {
        ShowInfoDialog(E.Message());
    } catch (const std::exception &E) {
        ShowInfoDialog(QString::fromLocal8Bit(E.what()));
    }
    return false;
}
