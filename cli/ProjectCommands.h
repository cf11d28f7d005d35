#pragma once

#include <QStringList>

class TCliContext;

// project new|list|open|edit|delete|move
int CommandProject(const QStringList &AArgs, TCliContext &AContext);
