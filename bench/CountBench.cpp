// Counts files as `quillmark count` does, without the rest of the program, for bench/long_line_bench.sh:
//   qmk_count_bench DATA FILE...   counts each FILE by the counter of its extension, the settings
//                                  read from the data folder DATA, and prints its figures and the time
//                                  it took in milliseconds
#include "BaseCounterClasses.h"
#include "SettingsUtils.h"
#include "SourceFileDSClasses.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication App(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: qmk_count_bench DATA FILE...\n");
        return 2;
    }
    SetDataFolderOverride(QString::fromLocal8Bit(argv[1]));
    TCounterRegistry Registry;
    Registry.AddStandardCounters();
    for (int I = 2; I < argc; ++I) {
        TSourceFile F;
        F.SetFileName(QString::fromLocal8Bit(argv[I]));
        QElapsedTimer Timer;
        Timer.start();
        Registry.CountSourceFile(F);
        std::printf("%s: %s lines %d, source %d, comment %d, todo %d, blank %d, mixed %d, %lld ms\n", argv[I],
                    qPrintable(F.LangName()), F.NominalLines(), F.SourceLines(), F.CommentLines(), F.ToDoLines(),
                    F.BlankLines(), F.MixedLines(), static_cast<long long>(Timer.elapsed()));
    }
    return 0;
}
