// Counts files as `quillmark count` does, without the rest of the program:
//   qmk_count_bench DATA FILE...   counts each FILE by the counter of its extension, the settings
//                                  read from the data folder DATA, and prints its figures and the time
//                                  it took in milliseconds (bench/long_line_bench.sh)
//   qmk_count_bench --rate DATA LIST
//                                  reads the files named in LIST (separated by NUL characters) into
//                                  memory, counts them all again and again for a second, and prints
//                                  the megabytes counted per second (bench/languages_bench.sh)
#include "BaseCounterClasses.h"
#include "SettingsUtils.h"
#include "SourceFileDSClasses.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// The counters' own speed, without reading files or anything else of a count.
int CountRate(const TCounterRegistry &ARegistry, const QString &AList)
{
    QFile List(AList);
    if (!List.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(AList));
        return 1;
    }
    std::vector<std::pair<const IBaseCounter *, QByteArray>> Files;
    double Bytes = 0;
    for (const QByteArray &Name : List.readAll().split('\0')) {
        QFile F(QString::fromLocal8Bit(Name));
        const IBaseCounter *Counter = ARegistry.CounterOf(F.fileName());
        if (Name.isEmpty() || !Counter || !F.open(QIODevice::ReadOnly))
            continue;
        Files.emplace_back(Counter, F.readAll());
        Bytes += double(Files.back().second.size());
    }
    QElapsedTimer Timer;
    Timer.start();
    int Rounds = 0;
    while (Rounds == 0 || Timer.elapsed() < 1000) {
        for (const auto &[Counter, Text] : Files) {
            TSourceFile F;
            Counter->CountSourceBytes(std::string_view(Text.constData(), size_t(Text.size())), F);
        }
        ++Rounds;
    }
    std::printf("%.1f\n", Bytes * Rounds / 1e6 / (double(Timer.nsecsElapsed()) / 1e9));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication App(argc, argv);
    const bool Rate = argc == 4 && std::string(argv[1]) == "--rate";
    if (argc < 3) {
        std::fprintf(stderr, "usage: qmk_count_bench DATA FILE... | qmk_count_bench --rate DATA LIST\n");
        return 2;
    }
    SetDataFolderOverride(QString::fromLocal8Bit(argv[Rate ? 2 : 1]));
    TCounterRegistry Registry;
    Registry.AddStandardCounters();
    if (Rate)
        return CountRate(Registry, QString::fromLocal8Bit(argv[3]));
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
