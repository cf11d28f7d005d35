#pragma once

#include <QString>

#include <sys/types.h>

// Who may read the files of a data folder: they hold the whole history and the settings, a
// server's password among them. A user's own folder is made 0700 and the files made in it 0600.
// A folder shared by a group - its setgid bit set, so that files made in it take the folder's
// group, and its group allowed to write in it, as the installer makes it (02770) - gets files
// 0660, so that every member can go on using them. Other users never get a bit; folders and
// files that exist keep their modes.

constexpr mode_t CPrivateFolderMode = 0700;
constexpr mode_t CSharedFolderMode = 02770;

// Whether AFolder is shared by its group (above).
bool IsSharedFolder(const QString &AFolder);
// The mode of a data file made as AFileName: 0660 in a shared folder, else 0600.
mode_t DataFileMode(const QString &AFileName);

// Makes AFolder with its missing parents (those get the umask's modes); the folder itself, when
// made here, gets exactly AMode. True when it is a folder afterwards.
bool MakeDataFolder(const QString &AFolder, mode_t AMode = CPrivateFolderMode);
// Makes AFileName as an empty file of DataFileMode, for a library that takes an empty file for a
// new one. False when it exists or cannot be made (errno says which).
bool CreateDataFile(const QString &AFileName);
// Copies ASource to ATarget, never over a file there. The copy has DataFileMode before a byte is
// written and shows under its name only when complete; a failure leaves nothing behind.
bool CopyDataFile(const QString &ASource, const QString &ATarget);
