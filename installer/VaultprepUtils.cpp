/*
 * Sets up the data folder at installation and leaves the outcome in "Install.ini" for others to
 * read. The run makes the folder, copies the templates into it, then records either the folder's
 * path or an error message. File names are appended directly to the folder names, so both folders
 * must end with a slash.
 */
#include "VaultprepUtils.h"

#include "FileModeUtils.h"
#include "IniFile.h"
#include "SettingsUtils.h"

#include <QFile>

#include <cstdio>

namespace {

bool WriteInstallKey(const QString &AProgramFolder, const QString &AKey, const QString &AValue)
{
    const QString FileName = AProgramFolder + QStringLiteral("Install.ini");
    if (IniWriteString(FileName, QStringLiteral("Install"), AKey, AValue))
        return true;
    std::fprintf(stderr, "Vaultprep: cannot write \"%s\"\n", qPrintable(FileName));
    return false;
}

} // namespace

bool CopyTemplateFiles(const QString &AProgramFolder, const QString &ADataFolder)
{
    CopyDataFile(AProgramFolder + QStringLiteral("QMK.dat"), ADataFolder + QStringLiteral("QMK.ini"));
    // The spare copy that takes the place of a missing database file.
    CopyDataFile(AProgramFolder + QStringLiteral("QMK.dll"), ADataFolder + QStringLiteral("QMK.abf"));
    const QString Database = ADataFolder + QStringLiteral("QMK.mdb");
    // A database already there counts as success without a copy; the results of the two copies
    // above do not affect the answer.
    return QFile::exists(Database) || CopyDataFile(AProgramFolder + QStringLiteral("QMK.dll"), Database);
}

bool WriteDBFolder(const QString &AProgramFolder, const QString &APath)
{
    return WriteInstallKey(AProgramFolder, QStringLiteral("DBFolder"), APath);
}

bool WriteError(const QString &AProgramFolder, const QString &AMessage)
{
    return WriteInstallKey(AProgramFolder, QStringLiteral("Error"), AMessage);
}

// A folder that cannot be made ends the run only when that error cannot be recorded either;
// otherwise the copying is still tried.
void RunVaultprep()
{
    const QString ProgramFolder = GetProgramFolder();
    const QString DataFolder = GetCommonDocumentsFolder() + QStringLiteral("/Morvane/QMKPy/");
    // Install.ini gives the folder to every user: a new one is shared by the installer's group.
    if (!MakeDataFolder(DataFolder, CSharedFolderMode)
        && !WriteError(ProgramFolder, QStringLiteral("Create database folder failure")))
        return;
    if (CopyTemplateFiles(ProgramFolder, DataFolder))
        WriteDBFolder(ProgramFolder, DataFolder);
    else
        WriteError(ProgramFolder, QStringLiteral("Create database file failure"));
}
