#pragma once

#include <QString>

class TQMKManager;

// Counts the manager's current project as its new version named AName (the next default name
// when empty), as the command line does.
void CountVersion(TQMKManager &AManager, const QString &AName, const QString &AComment = QString());
