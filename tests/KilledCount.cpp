// Starts a count of the open project in the data folder given as the only argument and kills
// its own process, without any clean-up, while the count is half-way through.
#include "CountListenerClasses.h"
#include "CountThreadClasses.h"
#include "QMKManagerClasses.h"
#include "SettingsUtils.h"

#include <QCoreApplication>

#include <csignal>

namespace {

class TKiller : public ICountListener
{
    int FCount = 0;
    void InitializingStart() override {}
    void InitializingEnd(int ACount) override { FCount = ACount; }
    void Counting(int AIndex, const QString &) override
    {
        if (AIndex == FCount * 3 / 4)
            std::raise(SIGKILL);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication App(argc, argv);
    SetDataFolderOverride(QCoreApplication::arguments().value(1));
    TQMKManager Manager;
    Manager.Counters().AddStandardCounters();
    TKiller Killer;
    TCountThread(Manager, &Killer).Execute();
    return 0; // not reached
}
