// Writes the installation templates into the folder given as the only argument, from the
// program's own defaults and schema: "QMK.dat" (the settings file) and "QMK.dll" (an empty
// database encrypted with the default password). Run by the build.
#include "BaseCounterClasses.h"
#include "ErrorUtils.h"
#include "IniFile.h"
#include "MainDM.h"
#include "SettingsUtils.h"
#include "TextUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication App(argc, argv);
    if (App.arguments().size() != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString Folder = QDir(App.arguments()[1]).absolutePath() + u'/';
    // An empty data folder: every value below is a default.
    QTemporaryDir Empty;
    SetDataFolderOverride(Empty.path());
    try {
        QDir().mkpath(Folder);
        const QString Settings = Folder + QStringLiteral("QMK.dat");
        const QString Database = Folder + QStringLiteral("QMK.dll");
        QFile::remove(Settings);
        QFile::remove(Database);
        bool Written = IniWriteString(Settings, QStringLiteral("Config"), QStringLiteral("DBName"), GetDBName())
            && IniWriteString(Settings, QStringLiteral("Config"), QStringLiteral("DBPassword"), GetDBPassword());
        TCounterRegistry Counters;
        Counters.AddStandardCounters();
        for (int I = 0; I < Counters.CounterList().Count(); ++I) {
            const IBaseCounter *C = Counters.CounterList().Items(I)->Counter();
            Written = Written
                && IniWriteString(Settings, C->GetName(), QStringLiteral("Exts"), WriteExtList(C->GetExts()));
            // Shown where a user looks for it; a language without line comments has no TODO lines.
            if (C->HasLineComments())
                Written = Written
                    && IniWriteString(Settings, C->GetName(), QStringLiteral("ToDo"), WriteToDoList(C->GetToDos()));
        }
        if (!Written)
            throw EQMKError(QStringLiteral("Cannot write \"%1\"").arg(Settings));
        TMainDataModule::CreateDatabase(Database, GetDBPassword());
    } catch (const EQMKError &E) {
        std::fprintf(stderr, "%s\n", qPrintable(E.Message()));
        return 1;
    }
    return 0;
}
