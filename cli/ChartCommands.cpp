/*
 * Turns the chart command's options into a picture of the current project's versions and writes it
 * as SVG or PNG. The option texts are parsed into line kinds, a size and two dates; the dates
 * choose versions from the manager's list, and the rest goes to the chart writer with them. A
 * wrong option raises TUsageError, while a failure to write raises EQMKError. IsChartCommandLine
 * stands apart: it looks at the raw arguments alone, so it can be asked before an application
 * object exists.
 */
#include "ChartCommands.h"

#include "CliOutput.h"
#include "ErrorUtils.h"
#include "QMKManagerClasses.h"
#include "TextUtils.h"
#include "VersionLineChartClasses.h"

#include <QApplication>
#include <QRegularExpression>

namespace {

const QString CChartUsage = QStringLiteral("chart --output FILE.svg|FILE.png [--type KIND,...] [--since DATE] "
                                           "[--until DATE] [--size WxH]");
// About the chart's share of the desktop program's window.
const QSize CDefaultChartSize(900, 500);
const int CMaxChartSide = 10000;

// Accepts a comma list, a repeated option or both, and marks each kind in a table indexed by the
// enumerator's number, so duplicates fall together. For example, "blank,source" followed by
// "source" marks 4 and 1 and returns source, then blank.
QList<TLineKind> KindsOf(const QStringList &AValues)
{
    if (AValues.isEmpty())
        return {TLineKind::lkNominal};
    bool Chosen[CLineKindCount] = {};
    for (const QString &Value : AValues)
        for (const QString &Word : Value.split(u',')) {
            TLineKind Kind;
            if (!LineKindOfWord(Word.trimmed(), Kind))
                throw TUsageError{QStringLiteral("--type: \"%1\" is no kind of line; the kinds are nominal, source, "
                                                 "comment, todo, blank and mixed")
                                      .arg(Word)};
            Chosen[int(Kind)] = true;
        }
    // Drawn in the desktop program's order, whatever the order given.
    QList<TLineKind> Kinds;
    for (int Kind = 0; Kind < CLineKindCount; ++Kind)
        if (Chosen[Kind])
            Kinds << TLineKind(Kind);
    return Kinds;
}

QSize SizeOf(const QString &AText)
{
    if (AText.isEmpty())
        return CDefaultChartSize;
    // "1200x800" yields the captures 1200 and 800. Text that does not match yields a default
    // QSize, whose sides are -1, so the range check below refuses it with the same message. At
    // most five digits keep toInt from overflowing.
    static const QRegularExpression CSize(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"));
    const QRegularExpressionMatch Match = CSize.match(AText);
    const QSize Size = Match.hasMatch() ? QSize(Match.captured(1).toInt(), Match.captured(2).toInt()) : QSize();
    if (Size.width() < 100 || Size.height() < 100 || Size.width() > CMaxChartSide || Size.height() > CMaxChartSide)
        throw TUsageError{
            QStringLiteral("--size: \"%1\" is no size of the form WIDTHxHEIGHT, each from 100 to %2 pixels")
                .arg(AText)
                .arg(CMaxChartSide)};
    return Size;
}

} // namespace

// With --database URL chart, the option makes the loop step over URL, and chart is the first word
// without a dash. An option written --database=URL is one argument and is passed over like other
// dashed words.
bool IsChartCommandLine(const QStringList &AArguments)
{
    // The global options that take a value in the next argument, as the command line reads them.
    for (qsizetype I = 1; I < AArguments.size(); ++I) {
        const QString &A = AArguments[I];
        if (A == u"--data-folder" || A == u"--database")
            ++I;
        else if (!A.startsWith(u'-'))
            return A == u"chart";
    }
    return false;
}

int CommandChart(const QStringList &AArgs, TCliContext &AContext)
{
    const TCliArgs Args(AArgs, {},
                        {QStringLiteral("--output"), QStringLiteral("--type"), QStringLiteral("--since"),
                         QStringLiteral("--until"), QStringLiteral("--size")});
    Args.ExpectPositional(0, 0, CChartUsage);
    // Everything is checked before the store is opened, so that a wrong name costs nothing.
    const QString FileName = Args.Value(QStringLiteral("--output"));
    if (FileName.isEmpty())
        throw TUsageError{QStringLiteral("--output needs a file name; usage: quillmark %1").arg(CChartUsage)};
    const QString Ext = ExtractFileExt(FileName);
    if (!SameTextAscii(Ext, u".svg") && !SameTextAscii(Ext, u".png"))
        throw TUsageError{
            QStringLiteral("cannot write the chart to \"%1\": the file name must end in .svg or .png").arg(FileName)};
    const QList<TLineKind> Kinds = KindsOf(Args.Values(QStringLiteral("--type")));
    const QSize Size = SizeOf(Args.Value(QStringLiteral("--size")));
    const TDateTime Since = ParseDateOption(Args.Value(QStringLiteral("--since")), QStringLiteral("--since"));
    const TDateTime Until = ParseDateOption(Args.Value(QStringLiteral("--until")), QStringLiteral("--until"));
    // The cast also fails for a plain QCoreApplication, which cannot carry widgets.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw EQMKError(QStringLiteral("The chart needs a QApplication"));

    TQMKManager &M = AContext.ProjectManager();
    // ParseDateOption gives 0 for a missing option; the null date made of it leaves that side of
    // the period open.
    const auto Day = [](TDateTime ADate) { return ADate > 0 ? DateTimeToQDateTime(ADate).date() : QDate(); };
    const QList<const TProjectVersion *> Versions = VersionsInPeriod(M.ProjectVersionList(), Day(Since), Day(Until));
    if (!WriteVersionLineChartImage(Versions, Kinds, Size, FileName))
        throw EQMKError(QStringLiteral("Cannot write the chart to \"%1\"").arg(FileName));
    AContext.Out << QStringLiteral("Chart of %1 version(s) written to \"%2\".\n").arg(Versions.size()).arg(FileName);
    return 0;
}
