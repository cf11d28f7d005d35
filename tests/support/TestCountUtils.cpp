#include "TestCountUtils.h"

#include "CountThreadClasses.h"
#include "QMKManagerClasses.h"

void CountVersion(TQMKManager &AManager, const QString &AName, const QString &AComment)
{
    TCountThread Run(AManager, nullptr);
    Run.SetVersionInfo(AName, AComment);
    Run.Execute();
}
