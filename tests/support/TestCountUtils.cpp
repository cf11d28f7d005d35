#include "TestCountUtils.h"

#include "CountThreadClasses.h"
#include "QMKManagerClasses.h"

void CountVersion(TQMKManager &AManager, const QString &AName, const QString &AComment)
{
    TCountThread(AManager, nullptr).Execute();
    TProjectVersion V;
    V.Clone(*AManager.LastVersion());
    V.SetName(AName);
    V.SetComment(AComment);
    AManager.UpdateProjectVersion(V);
}
