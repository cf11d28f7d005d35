#include "ReportCommands.h"

#include "CliOutput.h"
#include "ErrorUtils.h"
#include "ExcelExportUtils.h"
#include "ProjectRulesUtils.h"
#include "QMKManagerClasses.h"
#include "ReportColumnsUtils.h"
#include "ReportTableClasses.h"
#include "TextTableUtils.h"
#include "TextUtils.h"

namespace {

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
    const auto &Columns = VersionListColumns();
    AContext.Out << TextTable(Columns, ReportRows(List, int(Columns.size()), VersionListValue));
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

    const auto &Columns = CodeLineReportColumns();
    QHash<int, QVariant> Ratios; // under the ratio columns 4, 6, ... 12
    if (V.NominalLines() > 0)
        for (int I = 0; I < 5; ++I)
            Ratios.insert(4 + 2 * I, FooterRatio(I));
    if (Output.Kind != TReportFileKind::rkNone) {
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
        AContext.Out << "{\"version\": " << VersionJson(V) << ",\n\"files\": ";
        WriteSourceFilesJson(AContext.Out, Files);
        AContext.Out << ",\n\"footer\": " << Footer.Text() << "}\n";
        return 0;
    }
    AContext.Out
        << QStringLiteral("Version \"%1\" counted %2 in %3\n").arg(V.Name(), DateTimeToText(V.CountTime()), V.Path())
        << TextTable(Columns, ReportRows(Files, int(Columns.size()), CodeLineReportValue), Ratios);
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
    const auto &Columns = VersionCompareReportColumns();
    if (Output.Kind != TReportFileKind::rkNone) {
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
    AContext.Out << QStringLiteral("%1 <-> %2\n").arg(A->Name(), B->Name())
                 << TextTable(Columns, ReportRows(Rows, int(Columns.size()), VersionCompareReportValue));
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
    const auto &Columns = VersionIncrementalReportColumns();
    if (Output.Kind != TReportFileKind::rkNone) {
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
    AContext.Out << TextTable(Columns, ReportRows(List, int(Columns.size()), VersionIncrementalReportValue));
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
