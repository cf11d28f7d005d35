#pragma once

#include <QStringList>

class TCliContext;

// versions: the current project's versions, newest first, filtered.
int CommandVersions(const QStringList &AArgs, TCliContext &AContext);
// files: the code line report of one version.
int CommandFiles(const QStringList &AArgs, TCliContext &AContext);
// compare: two versions file by file.
int CommandCompare(const QStringList &AArgs, TCliContext &AContext);
// increments: the change from version to version, oldest first, filtered.
int CommandIncrements(const QStringList &AArgs, TCliContext &AContext);
// version rename|edit|delete
int CommandVersion(const QStringList &AArgs, TCliContext &AContext);
