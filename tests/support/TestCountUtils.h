#pragma once

#include <QString>

class TQMKManager;

// Counts the manager's current project as its new version and names it, as the completion
// dialog would.
void CountVersion(TQMKManager &AManager, const QString &AName, const QString &AComment = QString());
