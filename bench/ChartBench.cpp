// The line chart on a long history, for bench/chart_bench.sh:
//   qmk_chart_bench make DATA N     a project "Long" in the data folder DATA with N versions, one
//                                   transaction for all: mostly commit ids, every 100th a tag
//   qmk_chart_bench zoom DATA RUNS  times the redraw after a zoom (the range changed, the chart laid
//                                   out and painted) of the project's six lines; prints the median
//                                   and the slowest in milliseconds
#include "DateTimeUtils.h"
#include "QMKManagerClasses.h"
#include "SettingsUtils.h"
#include "VersionLineChartClasses.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

int MakeHistory(const QString &AData, int ACount)
{
    QDir().mkpath(AData);
    SetDataFolderOverride(QDir(AData).absolutePath());
    TQMKManager M(TDatabaseErrors::deRaise);
    M.NewProject(QStringLiteral("Long"), QDir(AData).absolutePath(), QString());
    const TDateTime Start = EncodeDateTime(2015, 1, 1, 9, 0, 0);
    M.InTransaction([&] {
        for (int I = 0; I < ACount; ++I) {
            auto V = M.NewVersion();
            const QString Commit = QString::fromLatin1(
                QCryptographicHash::hash(QByteArray::number(I), QCryptographicHash::Sha1).toHex());
            V->SetGitCommit(Commit);
            V->SetName(I % 100 == 99 ? QStringLiteral("v1.%1").arg(I / 100) : Commit.left(10));
            V->SetComment(QStringLiteral("Change %1").arg(I));
            const int Lines = 20000 + I * 7 + int(QRandomGenerator::global()->bounded(400));
            V->SetNominalLines(Lines);
            V->SetSourceLines(Lines * 6 / 10);
            V->SetCommentLines(Lines * 2 / 10);
            V->SetToDoLines(Lines / 100);
            V->SetBlankLines(Lines * 15 / 100);
            V->SetMixedLines(Lines / 20);
            const QString ID = V->ID();
            M.InsertLastVersion(std::move(V));
            // A day apart, as imported history would be.
            M.DataModule().ExecQuery(QStringLiteral("Update ProjectVersion Set CountTime = ? Where ID = ?"),
                                     {FormatDateTimeText(Start + I, true), ID});
        }
    });
    std::printf("%d versions made\n", ACount);
    return 0;
}

int TimeZoom(const QString &AData, int ARuns)
{
    SetDataFolderOverride(QDir(AData).absolutePath());
    TQMKManager M(TDatabaseErrors::deRaise);
    QList<const TProjectVersion *> Versions;
    const TProjectVersionList &List = M.ProjectVersionList();
    for (int I = List.Count() - 1; I >= 0; --I)
        Versions << List.Items(I);
    TVersionLineChartView View;
    View.ApplyLook(View.font());
    View.setAttribute(Qt::WA_DontShowOnScreen);
    View.resize(917, 548);
    View.show();
    View.SetVersions(Versions,
                     {TLineKind::lkNominal, TLineKind::lkSource, TLineKind::lkComment, TLineKind::lkToDo,
                      TLineKind::lkBlank, TLineKind::lkMixed});
    View.SettleLayout();
    QImage Canvas(View.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> Times;
    QRandomGenerator Random(7);
    const int N = int(Versions.size());
    for (int Run = 0; Run < ARuns; ++Run) {
        QElapsedTimer Timer;
        Timer.start();
        // In by a drag over a stretch of the history, out again to the whole by turns.
        if (Run % 2 == 0) {
            const int From = int(Random.bounded(N / 2));
            View.ZoomTo(From, From + 50 + int(Random.bounded(N / 2)));
        } else {
            View.ZoomWhole();
        }
        View.SettleLayout();
        QPainter Painter(&Canvas);
        View.render(&Painter);
        Painter.end();
        Times.push_back(double(Timer.nsecsElapsed()) / 1e6);
    }
    std::sort(Times.begin(), Times.end());
    std::printf("%d versions, %d redraws after a zoom: median %.1f ms, slowest %.1f ms\n", N, ARuns,
                Times[Times.size() / 2], Times.back());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    const QStringList Args = QApplication::arguments();
    if (Args.size() == 4 && Args[1] == u"make")
        return MakeHistory(Args[2], Args[3].toInt());
    if (Args.size() == 4 && Args[1] == u"zoom")
        return TimeZoom(Args[2], qMax(1, Args[3].toInt()));
    std::fprintf(stderr, "usage: qmk_chart_bench make DATA N | zoom DATA RUNS\n");
    return 2;
}
