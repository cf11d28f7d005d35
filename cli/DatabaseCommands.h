#pragma once

#include <QStringList>

class TCliContext;

// backup [FILE]: copies the database to FILE (default "QMK" + date and time + ".bak").
int CommandBackup(const QStringList &AArgs, TCliContext &AContext);
// restore FILE: makes a copy of the backup FILE the database of the next start.
int CommandRestore(const QStringList &AArgs, TCliContext &AContext);
// store copy --to URL|FILE: copies every row of the store into an empty one.
int CommandStore(const QStringList &AArgs, TCliContext &AContext);
