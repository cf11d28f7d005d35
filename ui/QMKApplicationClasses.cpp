#include "QMKApplicationClasses.h"

#include "DialogUtils.h"
#include "ErrorUtils.h"
#include "OptionFrm.h"
#include "QMKManagerClasses.h"
#include "SettingsUtils.h"
#include "StoreFailureFrm.h"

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
    for (;;) {
        QString Failure;
        try {
            auto Manager = std::make_unique<TQMKManager>();
            Manager->Counters().AddStandardCounters();
            return Manager;
        } catch (const EStoreSettingError &E) {
            Failure = E.Message();
        } catch (...) {
            ShowInfoDialog(CurrentErrorMessage());
            return nullptr;
        }
        // A setting that leads nowhere must not lock the user out: the settings can be mended
        // without the main window, or the file serves this start.
        const QString Info = Failure
            + QStringLiteral("\n\nOpen the settings to mend it, or use the database file of the data folder for "
                             "this start only.");
        bool Retry = false;
        while (!Retry) {
            switch (ShowStoreFailureDialog(Info)) {
            case TStoreFailureChoice::sfOpenSettings: Retry = ShowSettingsAlone(); break;
            case TStoreFailureChoice::sfUseDatabaseFile:
                SetDatabaseFileOverride(true);
                Retry = true;
                break;
            case TStoreFailureChoice::sfQuit: return nullptr;
            }
        }
    }
}

bool TQMKApplication::ShowSettingsAlone()
{
    TOptionForm Form;
    Form.InitialInstance(QStringLiteral("DatabaseOptionFrame"));
    return Form.exec() == QDialog::Accepted;
}

#include "moc_QMKApplicationClasses.cpp"
