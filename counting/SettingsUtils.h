#pragma once

#include "IniFile.h"

#include <QString>

// Where the program keeps its data, and the settings file in it.

// The per-user shared data folder ($XDG_DATA_HOME, else ~/.local/share), without a trailing
// separator; empty when neither is known.
QString GetCommonDocumentsFolder();
// The folder of the running executable, with a trailing separator.
QString GetProgramFolder();
// Install.ini in the program folder.
QString GetInstallFileName();
// The data folder, ending with a separator: Install.ini's DBFolder, else the default folder.
// Computed anew on every call.
QString GetDataFolder();
// A folder that replaces the data folder for this process (command line, tests); empty resets.
void SetDataFolderOverride(const QString &AFolder);
// The replacing folder (with a trailing separator), or empty when there is none.
QString DataFolderOverride();
QString GetSettingsFileName();

QString ReadIniString(const QString &ASection, const QString &AKey, const QString &ADefault);
// Failures are ignored by the callers that do not check the result. A settings file made anew
// gets a data file's mode (FileModeUtils.h); one that exists keeps its own, unless a password
// (a key named so, or a server address that holds one) is written into it.
bool WriteIniString(const QString &ASection, const QString &AKey, const QString &AValue);
bool WriteIniStrings(const QString &ASection, const TIniValues &AValues);

QString GetDBName();
void SetDBName(const QString &AName);
QString GetDBPassword();
// The PostgreSQL server that holds the store (a postgresql:// address), or empty for the
// embedded file: the address that replaces it for this process, else the setting; empty while
// the file replaces the setting (SetDatabaseFileOverride).
QString GetDBServer();
// DBServer as the settings file holds it, whatever replaces it for this process.
QString GetDBServerSetting();
bool SetDBServer(const QString &AUrl);
// How many seconds the server may send nothing while a command waits for it before the command
// gives up: DBServerTimeout, 60 when missing or not a whole number above 0.
int GetDBServerTimeout();
// An address that replaces the setting for this process (command line, tests); empty resets.
void SetDatabaseOverride(const QString &AUrl);
QString DatabaseOverride();
// The data folder's database file replaces the server the setting names, for this process only
// (a start at which that server could not be opened); the setting stays as it is.
void SetDatabaseFileOverride(bool AUseFile);
bool DatabaseFileOverride();
