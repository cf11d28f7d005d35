#pragma once

#include <QStringList>

class TCliContext;

// count: counts paths without storing anything.
int CommandCount(const QStringList &AArgs, TCliContext &AContext);
// history import: stores the project's Git history as versions.
int CommandHistory(const QStringList &AArgs, TCliContext &AContext);
// check: whether the current project changed since its newest version (exit status 3 if so).
int CommandCheck(const QStringList &AArgs, TCliContext &AContext);
// recount: counts the current project and stores the result as its new version.
int CommandRecount(const QStringList &AArgs, TCliContext &AContext);
