#pragma once

#include <QString>

// Why no file can be made in AFolder (the system's reason: "Permission denied", "Read-only file
// system", "Not a directory"...), found by making one and removing it again; empty when one can.
// The folder's mode alone would not tell: it does not stop the superuser, nor show a file system
// mounted read-only.
QString FolderWriteError(const QString &AFolder);

// "the folder "AFolder" cannot be written: the reason" when AFolder takes no new files, else
// empty. A database needs them: its own file, and the journal SQLite keeps beside it as it writes.
QString FolderNotWritable(const QString &AFolder);

// Makes AFolder, and the folders above it, where missing; then as FolderNotWritable, or "the
// folder "AFolder" cannot be created: the reason".
QString MakeWritableFolder(const QString &AFolder);
