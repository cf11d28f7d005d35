#include "ChartCommands.h"
#include "CliOutput.h"
#include "QuillmarkCli.h"

#include <QApplication>
#include <QCoreApplication>

#include <optional>

int main(int argc, char *argv[])
{
    ReserveStandardDescriptors();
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
