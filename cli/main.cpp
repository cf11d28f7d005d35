#include "ChartCommands.h"
#include "CliOutput.h"
#include "QuillmarkCli.h"

#include <QApplication>
#include <QCoreApplication>

#include <malloc.h>
#include <optional>

int main(int argc, char *argv[])
{
    ReserveStandardDescriptors();
    // A count reads file after file into buffers of like sizes: a freed one stays with the process
    // for the next file, rather than going back to the system and being faulted in again.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    QStringList Arguments;
    for (int I = 0; I < argc; ++I)
        Arguments << QString::fromLocal8Bit(argv[I]);
    // Only the chart draws with widgets; it needs no display, Qt's offscreen platform will do.
    std::optional<QCoreApplication> Core;
    std::optional<QApplication> Gui;
    if (IsChartCommandLine(Arguments)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        Gui.emplace(argc, argv);
    } else {
        Core.emplace(argc, argv);
    }
    const QStringList Given = QCoreApplication::arguments();
    HideArgumentPasswords(argc, argv);
    return RunQuillmark(Given, stdout, stderr);
}
