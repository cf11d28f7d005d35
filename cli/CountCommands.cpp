#include "CountCommands.h"

#include "CheckModificationThreadClasses.h"
#include "CliOutput.h"
#include "CountFileUtils.h"
#include "CountListenerClasses.h"
#include "CountPoolClasses.h"
#include "CountThreadClasses.h"
#include "DisplayFormatUtils.h"
#include "ErrorUtils.h"
#include "HistoryImportClasses.h"
#include "ProjectRulesUtils.h"
#include "QMKManagerClasses.h"
#include "ReportColumnsUtils.h"
#include "SourceScanUtils.h"
#include "TextTableUtils.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <atomic>
#include <climits>
#include <csignal>
#include <unistd.h>

namespace {

const QString CNoChanges = QStringLiteral("The current project has no changes.");

// File-wide because a signal handler receives no context of its own, and atomic because it is set
// there while the import reads it through Options.Stop.
std::atomic<bool> GStopImport = false;

// While it lives, Ctrl+C and SIGTERM ask the import to stop after the version being stored; a
// second one ends the program as usual.
class TStopOnSignals
{
public:
    TStopOnSignals()
    {
        // Cleared before the handlers are installed, so that a stop left from an earlier import
        // does not end this one and a new signal is not lost.
        GStopImport = false;
        struct sigaction Action = {};
        Action.sa_handler = [](int) { GStopImport = true; };
        // Puts back the default action as the handler is entered, separately for each signal; this
        // is how a second Ctrl+C ends the program.
        Action.sa_flags = SA_RESETHAND;
        sigemptyset(&Action.sa_mask);
        ::sigaction(SIGINT, &Action, &FOldInt);
        ::sigaction(SIGTERM, &Action, &FOldTerm);
    }
    ~TStopOnSignals()
    {
        ::sigaction(SIGINT, &FOldInt, nullptr);
        ::sigaction(SIGTERM, &FOldTerm, nullptr);
    }
    // A copy would put the old handlers back too early, when the first of the two objects is
    // destroyed.
    TStopOnSignals(const TStopOnSignals &) = delete;
    TStopOnSignals &operator=(const TStopOnSignals &) = delete;

private:
    struct sigaction FOldInt = {}, FOldTerm = {};
};

// The table of a count: short captions of its own over the values of the files report's columns
// (by their numbers there).
const int CCountedColumns[] = {0, 1, 2, 3, 5, 7, 9, 11};
// Must keep the length and order of CCountedColumns, because CommandCount fills each row by
// walking that array. Its fifth entry, 5, for instance, supplies the value shown under the fifth
// caption, Comment.
const QList<TReportColumn> &CountColumns()
{
    using K = TReportFooterKind;
    const QString Count = QStringLiteral(",0");
    static const QList<TReportColumn> CColumns = {
        {QString(), QStringLiteral("File"), QString(), K::rfCount, QStringLiteral("Total: ,0 file(s)")},
        {QString(), QStringLiteral("Language"), QString(), K::rfNone, QString()},
        {QString(), QStringLiteral("Lines"), Count, K::rfSum, Count},
        {QString(), QStringLiteral("Code"), Count, K::rfSum, Count},
        {QString(), QStringLiteral("Comment"), Count, K::rfSum, Count},
        {QString(), QStringLiteral("TODO"), Count, K::rfSum, Count},
        {QString(), QStringLiteral("Blank"), Count, K::rfSum, Count},
        {QString(), QStringLiteral("Mixed"), Count, K::rfSum, Count},
    };
    return CColumns;
}

// Appends the records of one PATH: the files below a folder that AIgnore leaves in, or the file
// itself, which was asked for by name. Each is handed to AFound once its names are set.
void CollectFiles(const QString &APath, const QStringList &AExts, const TIgnoreOptions &AIgnore,
                  TSourceFileList &AFiles, const TFoundFile &AFound)
{
    const QFileInfo Info(APath);
    if (!Info.exists())
        throw EQMKError(QStringLiteral("Cannot find \"%1\": no such file or directory").arg(APath));
    // Never opened: reading a pipe would wait for a writer, a device may do anything.
    if (!Info.isDir() && !Info.isFile())
        throw EQMKError(QStringLiteral("Cannot count \"%1\": not a regular file or folder").arg(APath));
    QString Base;
    const auto Found = [&](TSourceFile &AFile) {
        AFile.SetDisplayName(AFile.FileName().mid(Base.size()));
        AFile.SetDisplayOrder(AFiles.Count());
        AFound(AFile);
    };
    if (Info.isDir()) {
        Base = APath;
        while (Base.size() > 1 && Base.endsWith(u'/'))
            Base.chop(1);
        ScanSourceFiles(Base, AExts, AFiles, AIgnore, Found);
    } else {
        Base = Info.path();
        auto File = std::make_unique<TSourceFile>();
        File->SetFileName(Base + u'/' + Info.fileName());
        File->SetFileSize(int(std::min<qint64>(Info.size(), INT_MAX)));
        File->SetFileLastWriteTime(GetFileLastWriteTime(File->FileName()));
        TSourceFile &Added = *File;
        AFiles.Add(std::move(File));
        Found(Added);
    }
}

// Progress on a terminal: "Counting... 3/17 file" on one line, redrawn now and then.
class TTerminalProgress : public ICountListener
{
public:
    explicit TTerminalProgress(FILE *AStream, const QString &AVerb = QStringLiteral("Counting"))
        : FStream(AStream), FVerb(AVerb)
    {
        FTimer.start();
    }
    ~TTerminalProgress() override
    {
        // Erases the line on destruction, so the commands reset their progress object before
        // printing. If nothing was shown, no escape codes are written.
        if (FShown)
            std::fputs("\r\033[K", FStream);
    }
    void InitializingStart() override { Show(QStringLiteral("Initializing...")); }
    void InitializingEnd(int ACount) override { FCount = ACount; }
    void Counting(int AIndex, const QString &AFile) override
    {
        // Redraws at most once in 100 ms, as a terminal write for each small file would slow the
        // work. The index counts from 0: index 2 of 17 is shown as 3/17.
        if (FTimer.elapsed() >= 100) {
            FTimer.restart();
            Show(QStringLiteral("%1... %2/%3 %4").arg(FVerb).arg(AIndex + 1).arg(FCount).arg(AFile));
        }
    }

private:
    void Show(const QString &AText)
    {
        // Returns to the line's start and clears it before writing. The cut to 100 characters
        // limits wrapping, since a wrapped line could not be erased this way. The flush is needed
        // because no newline follows.
        std::fprintf(FStream, "\r\033[K%s", AText.left(100).toUtf8().constData());
        std::fflush(FStream);
        FShown = true;
    }
    FILE *FStream;
    const QString FVerb;
    QElapsedTimer FTimer;
    int FCount = 0;
    bool FShown = false;
};

} // namespace

int CommandCount(const QStringList &AArgs, TCliContext &AContext)
{
    const TCliArgs Args(AArgs, {QStringLiteral("--json"), QStringLiteral("--no-ignore")});
    if (Args.Positional.isEmpty())
        throw TUsageError{QStringLiteral("count: no PATH given")};

    TCounterRegistry Registry;
    Registry.AddStandardCounters();
    TIgnoreOptions Ignore;
    Ignore.UseIgnoreFiles = !Args.Has(QStringLiteral("--no-ignore"));
    TSourceFileList Files;
    TCountPool(Registry, AvailableCores()).CountWhileFinding([&](const TFoundFile &AFound) {
        for (const QString &Path : Args.Positional)
            CollectFiles(Path, Registry.GetExts(), Ignore, Files, AFound);
    });

    const TLineSums Totals = SumOf(Files);
    const qint64 *T = Totals.Lines;
    if (Args.Has(QStringLiteral("--json"))) {
        AContext.Out << "{\"files\": ";
        WriteSourceFilesJson(AContext.Out, Files);
        AContext.Out << ", \"totals\": "
                     << TJsonObject()
                            .Add("FileNumber", Files.Count())
                            .Add("NominalLines", T[0])
                            .Add("SourceLines", T[1])
                            .Add("CommentLines", T[2])
                            .Add("ToDoLines", T[3])
                            .Add("BlankLines", T[4])
                            .Add("MixedLines", T[5])
                            .Text()
                     << "}\n";
        return 0;
    }
    QList<QVariantList> Rows;
    for (const auto &F : Files) {
        QVariantList Values;
        for (const int Column : CCountedColumns)
            Values << CodeLineReportValue(*F, Column);
        Rows << Values;
    }
    AContext.Out << TextTable(CountColumns(), Rows);
    return 0;
}

int CommandHistory(const QStringList &AArgs, TCliContext &AContext)
{
    const QString Usage = QStringLiteral(
        "history import [REVISION] [--tags-only] [--since DATE] [--max-count N] [--recount] [--json]");
    if (AArgs.isEmpty() || AArgs.front() != u"import")
        throw TUsageError{QStringLiteral("usage: quillmark %1").arg(Usage)};
    const TCliArgs Args(AArgs.mid(1),
                        {QStringLiteral("--tags-only"), QStringLiteral("--recount"), QStringLiteral("--json")},
                        {QStringLiteral("--since"), QStringLiteral("--max-count")});
    Args.ExpectPositional(0, 1, Usage);
    THistoryImportOptions Options;
    if (!Args.Positional.isEmpty())
        Options.Revision = Args.Positional.front();
    Options.TagsOnly = Args.Has(QStringLiteral("--tags-only"));
    Options.Recount = Args.Has(QStringLiteral("--recount"));
    if (const TDateTime Since = ParseDateOption(Args.Value(QStringLiteral("--since")), QStringLiteral("--since"));
        Since > 0)
        Options.Since = DateTimeToQDateTime(Since).toSecsSinceEpoch();
    if (Args.Has(QStringLiteral("--max-count"))) {
        bool Ok = false;
        Options.MaxCount = Args.Value(QStringLiteral("--max-count")).toInt(&Ok);
        // Ok is false for text that is no number and also for one too large for an int; 0 and
        // negative numbers fall to the second test.
        if (!Ok || Options.MaxCount < 1)
            throw TUsageError{QStringLiteral("--max-count: \"%1\" is not a positive number")
                                  .arg(Args.Value(QStringLiteral("--max-count")))};
    }

    TQMKManager &M = AContext.ProjectManager();
    std::unique_ptr<TTerminalProgress> Progress;
    // Escape codes belong only on a terminal. With the error stream redirected, Progress stays
    // null and the import runs without a listener.
    if (::isatty(::fileno(AContext.Err.File())))
        Progress = std::make_unique<TTerminalProgress>(AContext.Err.File(), QStringLiteral("Importing"));
    THistoryImportResult Result;
    {
        // The inner block limits the handlers to the import itself: once it closes, Ctrl+C acts as
        // before, also while the result is printed.
        const TStopOnSignals StopOnSignals;
        Options.Stop = &GStopImport;
        Result = THistoryImport(M, Options, Progress.get()).Execute();
    }
    Progress.reset();
    // What was stored stays; the next import goes on from there.
    const int Status = Result.Stopped ? 130 : 0;

    if (Args.Has(QStringLiteral("--json"))) {
        AContext.Out << "{\"imported\": [";
        for (size_t I = 0; I < Result.Imported.size(); ++I) {
            const TImportedVersion &V = Result.Imported[I];
            AContext.Out << (I ? ",\n  " : "\n  ")
                         << TJsonObject()
                                .Add("Name", V.Name)
                                .Add("Commit", V.Commit)
                                .Add("CountTime", JsonDateTime(V.CountTime))
                                .Text();
        }
        AContext.Out << (Result.Imported.empty() ? "" : "\n") << "], \"recounted\": " << qint64(Result.Recounted)
                     << ", \"skipped\": " << qint64(Result.Skipped)
                     << ", \"stopped\": " << (Result.Stopped ? "true" : "false") << "}\n";
        // A stopped import still reports in full what it stored; only the status differs from a
        // finished one.
        return Status;
    }
    AContext.Out << ImportSummary(Result) << "\n";
    return Status;
}

int CommandCheck(const QStringList &AArgs, TCliContext &AContext)
{
    // The temporary does all the checking: its constructor refuses options, since none are listed,
    // and the call refuses positional arguments.
    TCliArgs(AArgs, {}).ExpectPositional(0, 0, QStringLiteral("check"));
    TQMKManager &M = AContext.ProjectManager();
    TCheckModificationThread Check(M);
    const bool Modified = Check.Execute();
    M.SetProjectIsModified(Modified);
    if (!Modified) {
        AContext.Out << CNoChanges << "\n";
        return 0;
    }
    AContext.Out << "The current project has been modified.\n";
    // A status apart from 0 lets a script tell a modified project from an unchanged one, and it
    // differs from the 2 of wrong usage.
    return 3;
}

int CommandRecount(const QStringList &AArgs, TCliContext &AContext)
{
    const TCliArgs Args(AArgs, {QStringLiteral("--force")}, {QStringLiteral("--name"), QStringLiteral("--comment")});
    Args.ExpectPositional(0, 0, QStringLiteral("recount [--name NAME] [--comment TEXT] [--force]"));
    TQMKManager &M = AContext.ProjectManager();
    if (!Args.Has(QStringLiteral("--force")) && !TCheckModificationThread(M).Execute()) {
        AContext.Out << CNoChanges << "\n";
        return 0;
    }
    // A given name that is refused now is refused before anything is counted. A default name is
    // chosen only as the version is stored: another program may store versions meanwhile.
    const QString Name = Args.Value(QStringLiteral("--name"));
    if (Args.Has(QStringLiteral("--name")))
        M.CheckVersionNameIsFree(CheckedVersionName(Name), QString());

    std::unique_ptr<TTerminalProgress> Progress;
    if (::isatty(::fileno(AContext.Err.File())))
        Progress = std::make_unique<TTerminalProgress>(AContext.Err.File());
    TCountThread Run(M, Progress.get());
    // Checked again as it is stored, where no other program can take the name.
    Run.SetVersionInfo(Name, Args.Value(QStringLiteral("--comment")));
    Run.Execute();
    Progress.reset();

    const TProjectVersion &Stored = *M.LastVersion();
    AContext.Out << QStringLiteral("Version \"%1\" stored: %2, %3.\n")
                        .arg(Stored.Name(),
                             CountOf(Stored.FileNumber(), QStringLiteral("file"), QStringLiteral("files")),
                             CountOf(Stored.NominalLines(), QStringLiteral("line"), QStringLiteral("lines")));
    if (const QString Note = Run.Summary().Note(); !Note.isEmpty())
        AContext.Out << Note << "\n";
    return 0;
}
