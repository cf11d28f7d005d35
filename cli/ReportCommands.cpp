#include "ReportCommands.h"

#include "CliOutput.h"
#include "DisplayFormatUtils.h"
#include "ErrorUtils.h"
#include "ExcelExportUtils.h"
#include "ProjectRulesUtils.h"
#include "QMKManagerClasses.h"
#include "ReportColumnsUtils.h"
#include "ReportTableClasses.h"
#include "TextUtils.h"

namespace {

const QString CCount = QStringLiteral(",0");
const QString CRatio = QStringLiteral(",0.00%");
const QString CChange = QStringLiteral("+,0;-,0");
const QString CIncrement = QStringLiteral("+0;-0");

const QString COutput = QStringLiteral("--output");
const QStringList CFilterOptions{QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--name"),
                                 QStringLiteral("--comment"), COutput};

enum class TReportFileKind { rkNone, rkExcel, rkHtml, rkText, rkCsv };

// The file that --output names and the writer its extension picks; checked before anything is
// read, so that a wrong name costs nothing.
struct TOutputFile
{
    QString FileName;
    TReportFileKind Kind = TReportFileKind::rkNone;
};

TOutputFile OutputFileOf(const TCliArgs &AArgs)
{
    if (!AArgs.Has(COutput))
        return {};
    const QString FileName = AArgs.Value(COutput);
    if (FileName.isEmpty())
        throw TUsageError{QStringLiteral("--output needs a file name")};
    if (AArgs.Has(QStringLiteral("--json")))
        throw TUsageError{QStringLiteral("--output and --json cannot be used together")};
    const QString Ext = ExtractFileExt(FileName);
    if (SameTextAscii(Ext, u".xls"))
        return {FileName, TReportFileKind::rkExcel};
    if (SameTextAscii(Ext, u".html"))
        return {FileName, TReportFileKind::rkHtml};
    if (SameTextAscii(Ext, u".txt"))
        return {FileName, TReportFileKind::rkText};
    if (SameTextAscii(Ext, u".csv"))
        return {FileName, TReportFileKind::rkCsv};
    throw TUsageError{QStringLiteral("cannot write the report to \"%1\": the file name must end in .xls, .html, "
                                     ".txt or .csv")
                          .arg(FileName)};
}

// Writes the report file in one piece; ATitle names the sheet or the page.
void WriteReportFile(TCliContext &AContext, const TOutputFile &AOutput, const TReportTable &ATable,
                     const QString &ATitle)
{
    QString Error;
    bool Written = false;
    switch (AOutput.Kind) {
    case TReportFileKind::rkExcel: Written = WriteExcelFile(ATable, ATitle, AOutput.FileName, &Error); break;
    case TReportFileKind::rkHtml: Written = WriteHtmlFile(ATable, ATitle, AOutput.FileName, &Error); break;
    case TReportFileKind::rkText: Written = WriteTextFile(ATable, AOutput.FileName, &Error); break;
    case TReportFileKind::rkCsv: Written = WriteCsvFile(ATable, AOutput.FileName, &Error); break;
    case TReportFileKind::rkNone: return;
    }
    if (!Written)
        throw EQMKError(QStringLiteral("Cannot write the report to \"%1\": %2").arg(AOutput.FileName, Error));
    AContext.Out << QStringLiteral("Report written to \"%1\".\n").arg(AOutput.FileName);
}

template <typename TList, typename TValueOf>
QList<QVariantList> ReportRows(const TList &AList, int AColumnCount, TValueOf AValueOf)
{
    QList<QVariantList> Rows;
    for (const auto &Item : AList) {
        QVariantList Values;
        for (int Column = 0; Column < AColumnCount; ++Column)
            Values << AValueOf(*Item, Column);
        Rows << Values;
    }
    return Rows;
}

QString Fmt(double AValue, const QString &APattern)
{
    return FormatNumber(AValue, APattern);
}

QByteArray VersionJson(const TProjectVersion &V)
{
    return TJsonObject()
        .Add("ID", V.ID())
        .Add("ProjectID", V.ProjectID())
        .Add("Project", V.Project())
        .Add("Name", V.Name())
        .Add("Path", V.Path())
        .Add("NominalLines", V.NominalLines())
        .Add("SourceLines", V.SourceLines())
        .Add("CommentLines", V.CommentLines())
        .Add("ToDoLines", V.ToDoLines())
        .Add("BlankLines", V.BlankLines())
        .Add("MixedLines", V.MixedLines())
        .Add("Comment", V.Comment())
        .Add("CountTime", JsonDateTime(V.CountTime()))
        .Add("FileNumber", V.FileNumber())
        .Add("Commit", V.GitCommit().isEmpty() ? QByteArray("null") : JsonString(V.GitCommit()))
        .Add("CommitTime", JsonDateTime(V.CommitTime()))
        .Text();
}

QString OneLine(const QString &AText)
{
    return QString(AText).replace(u'\n', u' ').replace(u'\r', u' ');
}

const TProjectVersion &FindVersion(const TQMKManager &M, const QString &AKey)
{
    return FindByIDOrName(M.ProjectVersionList(), AKey, QStringLiteral("The project has no version \"%1\""),
                          QStringLiteral("versions"));
}

struct TFilters
{
    TDateTime From, To;
    QString Name, Comment;
};

TFilters FiltersOf(const TCliArgs &AArgs)
{
    return {ParseDateOption(AArgs.Value(QStringLiteral("--from")), QStringLiteral("--from")),
            ParseDateOption(AArgs.Value(QStringLiteral("--to")), QStringLiteral("--to")),
            TrimControl(AArgs.Value(QStringLiteral("--name"))).toString(),
            TrimControl(AArgs.Value(QStringLiteral("--comment"))).toString()};
}

} // namespace

int CommandVersions(const QStringList &AArgs, TCliContext &AContext)
{
    const TCliArgs Args(AArgs, {QStringLiteral("--json")}, CFilterOptions);
    Args.ExpectPositional(0, 0,
                          QStringLiteral("versions [--from DATE] [--to DATE] [--name PART] [--comment PART] "
                                         "[--json | --output FILE]"));
    const TOutputFile Output = OutputFileOf(Args);
    const TFilters F = FiltersOf(Args);
    TProjectVersionList List;
    TQMKManager &M = AContext.ProjectManager();
    NamedStep(QStringLiteral("Cannot read the versions"),
              [&] { M.RefreshProjectVersionList(List, F.From, F.To, F.Name, F.Comment); });
    if (Output.Kind != TReportFileKind::rkNone) {
        const auto &Columns = VersionCommentsColumns();
        WriteReportFile(AContext, Output,
                        MakeReportTable(Columns, ReportRows(List, int(Columns.size()), VersionCommentsValue)),
                        M.Project().Name());
        return 0;
    }
    if (Args.Has(QStringLiteral("--json"))) {
        std::vector<QByteArray> Items;
        for (const auto &V : List)
            Items.push_back(VersionJson(*V));
        AContext.Out << "{\"versions\": " << JsonArray(Items) << "}\n";
        return 0;
    }
    std::vector<QStringList> Rows{{QStringLiteral("Time"), QStringLiteral("Version"), QStringLiteral("File Number"),
                                   QStringLiteral("Nominal Lines"), QStringLiteral("Source Code Lines"),
                                   QStringLiteral("Comment Lines"), QStringLiteral("#TODO: Lines"),
                                   QStringLiteral("Blank Lines"), QStringLiteral("Mixed Lines"),
                                   QStringLiteral("Comments")}};
    for (const auto &V : List)
        Rows.push_back({DateTimeToText(V->CountTime()), V->Name(), Fmt(V->FileNumber(), CCount),
                        Fmt(double(V->NominalLines()), CCount), Fmt(double(V->SourceLines()), CCount),
                        Fmt(double(V->CommentLines()), CCount), Fmt(double(V->ToDoLines()), CCount),
                        Fmt(double(V->BlankLines()), CCount), Fmt(double(V->MixedLines()), CCount),
                        OneLine(V->Comment())});
    Rows.push_back({Fmt(List.Count(), QStringLiteral(",0 Version(s)"))});
    WriteTable(AContext.Out, Rows, {true, true, false, false, false, false, false, false, false, true});
    return 0;
}

int CommandFiles(const QStringList &AArgs, TCliContext &AContext)
{
    const TCliArgs Args(AArgs, {QStringLiteral("--json")}, {COutput});
    Args.ExpectPositional(0, 1, QStringLiteral("files [VERSION] [--json | --output FILE]"));
    const TOutputFile Output = OutputFileOf(Args);
    TQMKManager &M = AContext.ProjectManager();
    if (!M.LastVersion())
        throw EQMKError(QStringLiteral("The project has no version yet"));
    const TProjectVersion &V = Args.Positional.isEmpty() ? *M.LastVersion() : FindVersion(M, Args.Positional[0]);
    TSourceFileList Files;
    M.RefreshSourceFileList(Files, V.ID());
    const TLineSums FileSums = SumOf(Files);
    const qint64 *Sums = FileSums.Lines;
    // The footer ratios come from the version's own totals, not from the files' ratios.
    const double Totals[5] = {double(V.SourceLines()), double(V.CommentLines()), double(V.ToDoLines()),
                              double(V.BlankLines()), double(V.MixedLines())};
    const auto FooterRatio = [&](int AKind) { return Totals[AKind] / double(V.NominalLines()) * 100; };

    if (Output.Kind != TReportFileKind::rkNone) {
        const auto &Columns = CodeLineReportColumns();
        QHash<int, QVariant> Ratios; // under the ratio columns 4, 6, ... 12
        if (V.NominalLines() > 0)
            for (int I = 0; I < 5; ++I)
                Ratios.insert(4 + 2 * I, FooterRatio(I));
        WriteReportFile(AContext, Output,
                        MakeReportTable(Columns, ReportRows(Files, int(Columns.size()), CodeLineReportValue), Ratios),
                        V.Name());
        return 0;
    }

    if (Args.Has(QStringLiteral("--json"))) {
        TJsonObject Footer;
        Footer.Add("FileNumber", Files.Count())
            .Add("NominalLines", Sums[0])
            .Add("SourceLines", Sums[1])
            .Add("CommentLines", Sums[2])
            .Add("ToDoLines", Sums[3])
            .Add("BlankLines", Sums[4])
            .Add("MixedLines", Sums[5]);
        const char *const RatioKeys[5] = {"SourceLinesRatio", "CommentLinesRatio", "ToDoLinesRatio", "BlankLinesRatio",
                                          "MixedLinesRatio"};
        for (int I = 0; I < 5; ++I)
            Footer.Add(RatioKeys[I], V.NominalLines() > 0 ? JsonNumber(FooterRatio(I)) : QByteArray("null"));
        AContext.Out << "{\"version\": " << VersionJson(V) << ",\n\"files\": [";
        for (int I = 0; I < Files.Count(); ++I)
            AContext.Out << (I ? ",\n  " : "\n  ") << SourceFileJson(*Files.Items(I));
        AContext.Out << (Files.Count() ? "\n" : "") << "],\n\"footer\": " << Footer.Text() << "}\n";
        return 0;
    }
    std::vector<QStringList> Rows{
        {QStringLiteral("File Name"), QStringLiteral("Source Type"), QStringLiteral("Nominal Lines"),
         QStringLiteral("Source Code Lines"), QStringLiteral("Source Code Lines (%)"), QStringLiteral("Comment Lines"),
         QStringLiteral("Comment Lines (%)"), QStringLiteral("#TODO: Lines"), QStringLiteral("#TODO: Lines (%)"),
         QStringLiteral("Blank Lines"), QStringLiteral("Blank Lines (%)"), QStringLiteral("Mixed Lines"),
         QStringLiteral("Mixed Lines (%)")}};
    for (const auto &F : Files)
        Rows.push_back(
            {F->DisplayName(), F->LangName(), Fmt(F->NominalLines(), CCount), Fmt(F->SourceLines(), CCount),
             Fmt(F->SourceLinesRatio(), CRatio), Fmt(F->CommentLines(), CCount), Fmt(F->CommentLinesRatio(), CRatio),
             Fmt(F->ToDoLines(), CCount), Fmt(F->ToDoLinesRatio(), CRatio), Fmt(F->BlankLines(), CCount),
             Fmt(F->BlankLinesRatio(), CRatio), Fmt(F->MixedLines(), CCount), Fmt(F->MixedLinesRatio(), CRatio)});
    QStringList Footer{Fmt(Files.Count(), QStringLiteral(",0 files")), QString(), Fmt(double(Sums[0]), CCount)};
    for (int I = 0; I < 5; ++I)
        Footer << Fmt(double(Sums[I + 1]), CCount) << (V.NominalLines() > 0 ? Fmt(FooterRatio(I), CRatio) : QString());
    Rows.push_back(Footer);
    AContext.Out
        << QStringLiteral("Version \"%1\" counted %2 in %3\n").arg(V.Name(), DateTimeToText(V.CountTime()), V.Path());
    WriteTable(AContext.Out, Rows, {true, true});
    return 0;
}

int CommandCompare(const QStringList &AArgs, TCliContext &AContext)
{
    const TCliArgs Args(AArgs, {QStringLiteral("--json")}, {COutput});
    Args.ExpectPositional(0, 2, QStringLiteral("compare [CURRENT [HISTORY]] [--json | --output FILE]"));
    const TOutputFile Output = OutputFileOf(Args);
    TQMKManager &M = AContext.ProjectManager();
    const TProjectVersionList &All = M.ProjectVersionList();
    const TProjectVersion *A = Args.Positional.size() > 0 ? &FindVersion(M, Args.Positional[0])
        : All.Count() > 0                                 ? All.Items(0)
                                                          : nullptr;
    const TProjectVersion *B = Args.Positional.size() > 1 ? &FindVersion(M, Args.Positional[1])
        : All.Count() > 1                                 ? All.Items(1)
                                                          : nullptr;
    if (!A || !B)
        throw EQMKError(QStringLiteral("The project needs two versions to compare"));
    TSourceCompareList Rows;
    M.RefreshSourceCompareList(Rows, A->ID(), B->ID());
    if (Output.Kind != TReportFileKind::rkNone) {
        const auto &Columns = VersionCompareReportColumns();
        WriteReportFile(AContext, Output,
                        MakeReportTable(Columns, ReportRows(Rows, int(Columns.size()), VersionCompareReportValue)),
                        A->Name() + u'-' + B->Name());
        return 0;
    }
    qint64 Sums[6] = {};
    for (const auto &R : Rows) {
        const int Changes[6] = {R->NominalCompare(), R->SourceCompare(), R->CommentCompare(),
                                R->ToDoCompare(),    R->BlankCompare(),  R->MixedCompare()};
        for (int I = 0; I < 6; ++I)
            Sums[I] += Changes[I];
    }
    if (Args.Has(QStringLiteral("--json"))) {
        std::vector<QByteArray> Items;
        for (const auto &R : Rows)
            Items.push_back(TJsonObject()
                                .Add("ID", R->ID())
                                .Add("FileName", R->FileName())
                                .Add("NominalLines", R->NominalLines())
                                .Add("NominalCompare", R->NominalCompare())
                                .Add("SourceLines", R->SourceLines())
                                .Add("SourceCompare", R->SourceCompare())
                                .Add("CommentLines", R->CommentLines())
                                .Add("CommentCompare", R->CommentCompare())
                                .Add("ToDoLines", R->ToDoLines())
                                .Add("ToDoCompare", R->ToDoCompare())
                                .Add("BlankLines", R->BlankLines())
                                .Add("BlankCompare", R->BlankCompare())
                                .Add("MixedLines", R->MixedLines())
                                .Add("MixedCompare", R->MixedCompare())
                                .Add("FileMD5", R->FileMD5())
                                .Add("IsModified", R->IsModified())
                                .Text());
        AContext.Out << "{\"current\": " << VersionJson(*A) << ",\n\"history\": " << VersionJson(*B)
                     << ",\n\"rows\": " << JsonArray(Items) << ",\n\"footer\": "
                     << TJsonObject()
                            .Add("FileNumber", Rows.Count())
                            .Add("NominalCompare", Sums[0])
                            .Add("SourceCompare", Sums[1])
                            .Add("CommentCompare", Sums[2])
                            .Add("ToDoCompare", Sums[3])
                            .Add("BlankCompare", Sums[4])
                            .Add("MixedCompare", Sums[5])
                            .Text()
                     << "}\n";
        return 0;
    }
    std::vector<QStringList> Table{
        {QStringLiteral("File Name"), QStringLiteral("Nominal Lines"), QStringLiteral("Nominal Compare"),
         QStringLiteral("Source Code Lines"), QStringLiteral("Source Compare"), QStringLiteral("Comment Lines"),
         QStringLiteral("Comment Compare"), QStringLiteral("TODO Lines"), QStringLiteral("TODO Compare"),
         QStringLiteral("Blank Lines"), QStringLiteral("Blank Compare"), QStringLiteral("Mixed Lines"),
         QStringLiteral("Mixed Compare"), QStringLiteral("Modified")}};
    for (const auto &R : Rows)
        Table.push_back({R->FileName(), Fmt(R->NominalLines(), CCount), Fmt(R->NominalCompare(), CChange),
                         Fmt(R->SourceLines(), CCount), Fmt(R->SourceCompare(), CChange),
                         Fmt(R->CommentLines(), CCount), Fmt(R->CommentCompare(), CChange), Fmt(R->ToDoLines(), CCount),
                         Fmt(R->ToDoCompare(), CChange), Fmt(R->BlankLines(), CCount), Fmt(R->BlankCompare(), CChange),
                         Fmt(R->MixedLines(), CCount), Fmt(R->MixedCompare(), CChange),
                         R->IsModified() ? QStringLiteral("Yes") : QStringLiteral("No")});
    QStringList Footer{Fmt(Rows.Count(), QStringLiteral(",0 files"))};
    for (int I = 0; I < 6; ++I)
        Footer << QString() << Fmt(double(Sums[I]), CChange);
    Table.push_back(Footer);
    AContext.Out << QStringLiteral("%1 <-> %2\n").arg(A->Name(), B->Name());
    WriteTable(AContext.Out, Table, {true});
    return 0;
}

int CommandIncrements(const QStringList &AArgs, TCliContext &AContext)
{
    const TCliArgs Args(AArgs, {QStringLiteral("--json")}, CFilterOptions);
    Args.ExpectPositional(0, 0,
                          QStringLiteral("increments [--from DATE] [--to DATE] [--name PART] [--comment PART] "
                                         "[--json | --output FILE]"));
    const TOutputFile Output = OutputFileOf(Args);
    const TFilters F = FiltersOf(Args);
    TVersionIncrementalList List;
    TQMKManager &M = AContext.ProjectManager();
    M.RefreshVersionIncrementalList(List, F.From, F.To, F.Name, F.Comment);
    if (Output.Kind != TReportFileKind::rkNone) {
        const auto &Columns = VersionIncrementalReportColumns();
        WriteReportFile(AContext, Output,
                        MakeReportTable(Columns, ReportRows(List, int(Columns.size()), VersionIncrementalReportValue)),
                        M.Project().Name());
        return 0;
    }
    if (Args.Has(QStringLiteral("--json"))) {
        std::vector<QByteArray> Items;
        for (const auto &R : List)
            Items.push_back(TJsonObject()
                                .Add("Name", R->Name())
                                .Add("NominalLines", R->NominalLines())
                                .Add("SourceLines", R->SourceLines())
                                .Add("CommentLines", R->CommentLines())
                                .Add("ToDoLines", R->ToDoLines())
                                .Add("BlankLines", R->BlankLines())
                                .Add("MixedLines", R->MixedLines())
                                .Add("FileNumber", R->FileNumber())
                                .Add("CountTime", JsonDateTime(R->CountTime()))
                                .Add("Comment", R->Comment())
                                .Text());
        AContext.Out << "{\"increments\": " << JsonArray(Items) << "}\n";
        return 0;
    }
    std::vector<QStringList> Rows{{QStringLiteral("Version"), QStringLiteral("Nominal Lines"),
                                   QStringLiteral("Source Lines"), QStringLiteral("Comment Lines"),
                                   QStringLiteral("#TODO: Lines"), QStringLiteral("Blank Lines"),
                                   QStringLiteral("Mixed Lines"), QStringLiteral("File Number"),
                                   QStringLiteral("Count Time"), QStringLiteral("Comments")}};
    for (const auto &R : List)
        Rows.push_back({R->Name(), Fmt(double(R->NominalLines()), CIncrement),
                        Fmt(double(R->SourceLines()), CIncrement), Fmt(double(R->CommentLines()), CIncrement),
                        Fmt(double(R->ToDoLines()), CIncrement), Fmt(double(R->BlankLines()), CIncrement),
                        Fmt(double(R->MixedLines()), CIncrement), Fmt(R->FileNumber(), CIncrement),
                        DateTimeToText(R->CountTime()), OneLine(R->Comment())});
    Rows.push_back({Fmt(List.Count(), QStringLiteral(",0 Version(s)"))});
    WriteTable(AContext.Out, Rows, {true, false, false, false, false, false, false, false, true, true});
    return 0;
}

int CommandVersion(const QStringList &AArgs, TCliContext &AContext)
{
    const QString Usage = QStringLiteral("version rename VERSION NEWNAME | edit VERSION [--name NAME] "
                                         "[--comment TEXT] | delete VERSION");
    if (AArgs.isEmpty())
        throw TUsageError{QStringLiteral("usage: quillmark %1").arg(Usage)};
    const QString Sub = AArgs.front();
    const QStringList Rest = AArgs.mid(1);
    if (Sub == u"rename") {
        const TCliArgs Args(Rest, {});
        Args.ExpectPositional(2, 2, QStringLiteral("version rename VERSION NEWNAME"));
        TQMKManager &M = AContext.ProjectManager();
        TProjectVersion Copy;
        Copy.Clone(FindVersion(M, Args.Positional[0]));
        Copy.SetName(CheckedVersionName(Args.Positional[1]));
        M.UpdateProjectVersionName(Copy);
        AContext.Out << QStringLiteral("Version renamed to \"%1\".\n").arg(Copy.Name());
        return 0;
    }
    if (Sub == u"edit") {
        const TCliArgs Args(Rest, {}, {QStringLiteral("--name"), QStringLiteral("--comment")});
        Args.ExpectPositional(1, 1, QStringLiteral("version edit VERSION [--name NAME] [--comment TEXT]"));
        TQMKManager &M = AContext.ProjectManager();
        TProjectVersion Copy;
        Copy.Clone(FindVersion(M, Args.Positional[0]));
        Copy.SetName(CheckedVersionName(Args.Has(QStringLiteral("--name")) ? Args.Value(QStringLiteral("--name"))
                                                                           : Copy.Name()));
        if (Args.Has(QStringLiteral("--comment")))
            Copy.SetComment(Args.Value(QStringLiteral("--comment")));
        M.UpdateProjectVersion(Copy); // refuses a name another version has
        AContext.Out << QStringLiteral("Version \"%1\" saved.\n").arg(Copy.Name());
        return 0;
    }
    if (Sub == u"delete") {
        const TCliArgs Args(Rest, {});
        Args.ExpectPositional(1, 1, QStringLiteral("version delete VERSION"));
        TQMKManager &M = AContext.ProjectManager();
        TProjectVersion Copy;
        Copy.Clone(FindVersion(M, Args.Positional[0]));
        M.DeleteProjectVersionByID(Copy);
        AContext.Out << QStringLiteral("Version \"%1\" deleted.\n").arg(Copy.Name());
        return 0;
    }
    throw TUsageError{QStringLiteral("usage: quillmark %1").arg(Usage)};
}
