/*
 * Locates the data folder and the settings file in it, and reads and writes the program's settings
 * there. The folder is the override if set, else the entry in Install.ini, else a default below
 * the user's data directory. Settings are not cached: a read opens the file anew, so an edit shows
 * at the next call. The overrides are globals for the running process and are not written to the
 * file; the folder override must be set before settings are read from the folder it names.
 */
#include "SettingsUtils.h"

#include "FileModeUtils.h"
#include "IniFile.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

namespace {

QString GDataFolderOverride;
QString GDatabaseOverride;
bool GDatabaseFileOverride = false;

QString WithSeparator(const QString &AFolder)
{
    return AFolder.endsWith(u'/') ? AFolder : AFolder + u'/';
}

// A password being written: a key named so, or an address with USER:PASSWORD@ after "://". A
// wrong guess only keeps the file closer.
bool HoldsPassword(const QString &AKey, const QString &AValue)
{
    if (AKey.contains(u"password", Qt::CaseInsensitive) && !AValue.isEmpty())
        return true;
    const qsizetype Start = AValue.indexOf(u"://");
    const qsizetype At = AValue.lastIndexOf(u'@');
    return Start >= 0 && At > Start && AValue.mid(Start + 3, At - Start - 3).contains(u':');
}

} // namespace

QString GetCommonDocumentsFolder()
{
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask.
    const QString XdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!XdgDataHome.isEmpty() && QDir::isAbsolutePath(XdgDataHome))
        return QDir::cleanPath(XdgDataHome);
    const QString Home = qEnvironmentVariable("HOME");
    if (Home.isEmpty())
        return {};
    return QDir::cleanPath(Home + QStringLiteral("/.local/share"));
}

QString GetProgramFolder()
{
    return WithSeparator(QCoreApplication::applicationDirPath());
}

QString GetInstallFileName()
{
    return GetProgramFolder() + QStringLiteral("Install.ini");
}

QString GetDataFolder()
{
    if (!GDataFolderOverride.isEmpty())
        return GDataFolderOverride;
    const QString Default = GetCommonDocumentsFolder() + QStringLiteral("/Morvane/QMKPy/");
    const QString Folder = IniReadString(GetInstallFileName(), QStringLiteral("Install"), QStringLiteral("DBFolder"),
                                         Default);
    // An empty entry would put the data in whatever folder the program was started from.
    return Folder.isEmpty() ? Default : Folder;
}

void SetDataFolderOverride(const QString &AFolder)
{
    // The slash is added because GetSettingsFileName appends the file name directly. An empty
    // folder clears the override; WithSeparator would turn it into "/".
    GDataFolderOverride = AFolder.isEmpty() ? QString() : WithSeparator(AFolder);
}

QString DataFolderOverride()
{
    return GDataFolderOverride;
}

QString GetSettingsFileName()
{
    return GetDataFolder() + QStringLiteral("QMK.ini");
}

QString ReadIniString(const QString &ASection, const QString &AKey, const QString &ADefault)
{
    return IniReadString(GetSettingsFileName(), ASection, AKey, ADefault);
}

bool WriteIniString(const QString &ASection, const QString &AKey, const QString &AValue)
{
    return WriteIniStrings(ASection, {{AKey, AValue}});
}

bool WriteIniStrings(const QString &ASection, const TIniValues &AValues)
{
    const QString FileName = GetSettingsFileName();
    bool Secret = false;
    // One entry that looks like a password decides for the whole write: the mode is then set on an
    // existing file too, otherwise only on a new one.
    for (const auto &[Key, Value] : AValues)
        Secret = Secret || HoldsPassword(Key, Value);
    return IniWriteStrings(FileName, ASection, AValues, Secret ? TIniModeRule::imAlways : TIniModeRule::imNewFile,
                           DataFileMode(FileName));
}

QString GetDBName()
{
    // An entry that is present but empty counts as absent.
    const QString Name = ReadIniString(QStringLiteral("Config"), QStringLiteral("DBName"), QString());
    return Name.isEmpty() ? QStringLiteral("QMK.mdb") : Name;
}

void SetDBName(const QString &AName)
{
    WriteIniString(QStringLiteral("Config"), QStringLiteral("DBName"), AName);
}

QString GetDBPassword()
{
    const QString Password = ReadIniString(QStringLiteral("Config"), QStringLiteral("DBPassword"), QString());
    return Password.isEmpty() ? QStringLiteral("quarzelight") : Password;
}

QString GetDBServer()
{
    // An address override wins over the file override, and both win over the settings. The empty
    // result for the file override stands for no server.
    if (!GDatabaseOverride.isEmpty())
        return GDatabaseOverride;
    if (GDatabaseFileOverride)
        return QString();
    return GetDBServerSetting();
}

QString GetDBServerSetting()
{
    return ReadIniString(QStringLiteral("Config"), QStringLiteral("DBServer"), QString()).trimmed();
}

bool SetDBServer(const QString &AUrl)
{
    return WriteIniString(QStringLiteral("Config"), QStringLiteral("DBServer"), AUrl.trimmed());
}

int GetDBServerTimeout()
{
    constexpr int CDefault = 60;
    bool Ok = false;
    // An absent, non-numeric, zero or negative entry gives 60, and 100000 is cut to 86400. That is
    // 86,400,000 milliseconds, well below the int limit of 2,147,483,647.
    const int Seconds =
        ReadIniString(QStringLiteral("Config"), QStringLiteral("DBServerTimeout"), QString()).toInt(&Ok);
    // A limit of a day at most keeps the milliseconds within an int.
    return Ok && Seconds > 0 ? std::min(Seconds, 86400) : CDefault;
}

void SetDatabaseOverride(const QString &AUrl)
{
    GDatabaseOverride = AUrl;
}

QString DatabaseOverride()
{
    return GDatabaseOverride;
}

void SetDatabaseFileOverride(bool AUseFile)
{
    GDatabaseFileOverride = AUseFile;
}

bool DatabaseFileOverride()
{
    return GDatabaseFileOverride;
}
