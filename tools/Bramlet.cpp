// The compaction tool the desktop program starts when it ends: compacts the database that the
// program uses, found the same way, and ends. It never replaces the file; when it cannot compact
// it says so on standard error and ends all the same.
#include "BackupUtils.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication App(argc, argv);
    QString Error;
    if (!CompactDatabase(&Error))
        std::fprintf(stderr, "Bramlet: nothing compacted: %s\n", qPrintable(Error));
    return 0;
}
