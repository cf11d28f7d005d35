#pragma once

#include <QString>

// What the installer does: prepares the data folder from the templates beside it and records
// the folder in "Install.ini" in its own folder.

// Copies "QMK.dat" to data folder + "QMK.ini" and "QMK.dll" to "QMK.mdb" (and to the spare copy
// "QMK.abf"), never replacing a file, as data files (FileModeUtils.h); true when the database is in
// place.
bool CopyTemplateFiles(const QString &AProgramFolder, const QString &ADataFolder);
// Write one key of section "Install" of "Install.ini"; false when the file cannot be written.
bool WriteDBFolder(const QString &AProgramFolder, const QString &APath);
bool WriteError(const QString &AProgramFolder, const QString &AMessage);
// The whole run; messages about an unwritable "Install.ini" go to standard error.
void RunVaultprep();
