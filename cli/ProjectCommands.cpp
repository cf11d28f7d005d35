#include "ProjectCommands.h"

#include "CliOutput.h"
#include "ErrorUtils.h"
#include "ProjectRulesUtils.h"
#include "QMKManagerClasses.h"
#include "ReportColumnsUtils.h"
#include "TextTableUtils.h"
#include "TextUtils.h"

#include <QDir>
#include <QFileInfo>

namespace {

const char CProjectUsage[] =
    "project new NAME DIR [--notes TEXT] [--no-ignore] [--exclude PATTERN]... | list [--json] | open PROJECT | "
    "edit PROJECT [--name NAME] [--dir DIR] [--notes TEXT] [--ignore-files on|off] [--exclude PATTERN]... "
    "[--clear-excludes] | delete PROJECT | move DIR";

std::vector<QByteArray> JsonStrings(const QStringList &ATexts);

QByteArray ProjectJson(const TProject &P)
{
    return TJsonObject()
        .Add("ID", P.ID())
        .Add("Name", P.Name())
        .Add("Path", P.Path())
        .Add("Notes", P.Notes())
        .Add("IsOpened", P.IsOpened())
        .Add("LastVersion", P.LastVersion())
        .Add("LastFileNumber", P.LastFileNumber())
        .Add("LastCountTime", JsonDateTime(P.LastCountTime()))
        .Add("UseIgnoreFiles", P.UseIgnoreFiles())
        .Add("Excludes", JsonArray(JsonStrings(P.Excludes())))
        .Text();
}

std::vector<QByteArray> JsonStrings(const QStringList &ATexts)
{
    std::vector<QByteArray> Items;
    for (const QString &Text : ATexts)
        Items.push_back(JsonString(Text));
    return Items;
}

// The --exclude patterns, one stored line each.
QStringList CheckedExcludes(const TCliArgs &AArgs)
{
    const QStringList Patterns = AArgs.Values(QStringLiteral("--exclude"));
    for (const QString &Pattern : Patterns)
        if (Pattern.isEmpty() || Pattern.contains(u'\n') || Pattern.contains(u'\r'))
            throw TUsageError{QStringLiteral("--exclude needs a pattern of one line")};
    return Patterns;
}

// An existing folder, as an absolute path without a trailing separator.
QString CheckedDirectory(const QString &ADirectory)
{
    const QFileInfo Info(ADirectory);
    if (ADirectory.isEmpty() || !Info.isDir())
        throw EQMKError(QStringLiteral("The directory \"%1\" does not exist").arg(ADirectory));
    const QString Path = QDir::cleanPath(Info.absoluteFilePath());
    if (Path.size() > 255)
        throw EQMKError(QStringLiteral("The directory \"%1\" is longer than 255 characters").arg(Path));
    return Path;
}

TProject *FindProject(TProjectList &AList, const QString &AKey)
{
    return &FindByIDOrName(AList, AKey, QStringLiteral("There is no project \"%1\""), QStringLiteral("projects"));
}

void ReadProjects(TQMKManager &M, TProjectList &AProjects)
{
    NamedStep(QStringLiteral("Cannot read the projects"), [&] { M.RefreshProjectList(AProjects); });
}

void WriteProjects(TCliContext &AContext, const TProjectList &AList, bool AJson)
{
    if (AJson) {
        std::vector<QByteArray> Items;
        for (const auto &P : AList)
            Items.push_back(ProjectJson(*P));
        AContext.Out << "{\"projects\": " << JsonArray(Items) << "}\n";
        return;
    }
    using K = TReportFooterKind;
    static const QList<TReportColumn> CColumns = {
        {QString(), QStringLiteral("Opened"), QString(), K::rfNone, QString()},
        {QString(), QStringLiteral("Project Name"), QString(), K::rfNone, QString()},
        {QString(), QStringLiteral("Directory"), QString(), K::rfNone, QString()},
        {QString(), QStringLiteral("Current Version"), QString(), K::rfNone, QString()},
        {QString(), QStringLiteral("File Number"), QStringLiteral(",0"), K::rfNone, QString()},
        {QString(), QStringLiteral("Last Count Time"), QString(), K::rfNone, QString()},
        {QString(), QStringLiteral("Notes"), QString(), K::rfNone, QString()},
    };
    QList<QVariantList> Rows;
    for (const auto &P : AList)
        Rows.append({P->IsOpened() == 1 ? QStringLiteral("*") : QString(), P->Name(), P->Path(), P->LastVersion(),
                     P->LastFileNumber(), DateTimeToText(P->LastCountTime()), P->Notes()});
    AContext.Out << TextTable(CColumns, Rows);
}

} // namespace

int CommandProject(const QStringList &AArgs, TCliContext &AContext)
{
    if (AArgs.isEmpty())
        throw TUsageError{QStringLiteral("usage: quillmark %1").arg(QString::fromLatin1(CProjectUsage))};
    const QString Sub = AArgs.front();
    const QStringList Rest = AArgs.mid(1);
    TQMKManager &M = AContext.Manager();
    TProjectList Projects;

    if (Sub == u"new") {
        const TCliArgs Args(Rest, {QStringLiteral("--no-ignore")},
                            {QStringLiteral("--notes"), QStringLiteral("--exclude")});
        Args.ExpectPositional(
            2, 2, QStringLiteral("project new NAME DIR [--notes TEXT] [--no-ignore] [--exclude PATTERN]..."));
        TProject Project;
        Project.SetName(CheckedProjectName(Args.Positional[0]));
        Project.SetPath(CheckedDirectory(Args.Positional[1]));
        Project.SetNotes(Args.Value(QStringLiteral("--notes")));
        Project.SetUseIgnoreFiles(!Args.Has(QStringLiteral("--no-ignore")));
        Project.SetExcludes(CheckedExcludes(Args));
        NamedStep(QStringLiteral("Cannot create the project \"%1\"").arg(Project.Name()),
                  [&] { M.CreateProject(Project); });
        AContext.Out
            << QStringLiteral("Project \"%1\" created and opened (ID %2).\n").arg(Project.Name(), Project.ID());
        return 0;
    }
    if (Sub == u"list") {
        const TCliArgs Args(Rest, {QStringLiteral("--json")});
        Args.ExpectPositional(0, 0, QStringLiteral("project list [--json]"));
        ReadProjects(M, Projects);
        WriteProjects(AContext, Projects, Args.Has(QStringLiteral("--json")));
        return 0;
    }
    if (Sub == u"open") {
        const TCliArgs Args(Rest, {});
        Args.ExpectPositional(1, 1, QStringLiteral("project open NAME|ID"));
        ReadProjects(M, Projects);
        const TProject *P = FindProject(Projects, Args.Positional[0]);
        NamedStep(QStringLiteral("Cannot open the project \"%1\"").arg(P->Name()), [&] { M.OpenProject(*P); });
        AContext.Out << QStringLiteral("Project \"%1\" opened.\n").arg(P->Name());
        return 0;
    }
    if (Sub == u"edit") {
        const TCliArgs Args(Rest, {QStringLiteral("--clear-excludes")},
                            {QStringLiteral("--name"), QStringLiteral("--dir"), QStringLiteral("--notes"),
                             QStringLiteral("--ignore-files"), QStringLiteral("--exclude")});
        Args.ExpectPositional(1, 1,
                              QStringLiteral("project edit NAME|ID [--name NAME] [--dir DIR] [--notes TEXT] "
                                             "[--ignore-files on|off] [--exclude PATTERN]... [--clear-excludes]"));
        const QString IgnoreFiles = Args.Value(QStringLiteral("--ignore-files"));
        if (Args.Has(QStringLiteral("--ignore-files")) && IgnoreFiles != u"on" && IgnoreFiles != u"off")
            throw TUsageError{QStringLiteral("--ignore-files takes on or off")};
        const QStringList Excludes = CheckedExcludes(Args);
        ReadProjects(M, Projects);
        TProject Copy;
        Copy.Clone(*FindProject(Projects, Args.Positional[0]));
        if (Args.Has(QStringLiteral("--name")))
            Copy.SetName(CheckedProjectName(Args.Value(QStringLiteral("--name"))));
        if (Args.Has(QStringLiteral("--dir")))
            Copy.SetPath(CheckedDirectory(Args.Value(QStringLiteral("--dir"))));
        if (Args.Has(QStringLiteral("--notes")))
            Copy.SetNotes(Args.Value(QStringLiteral("--notes")));
        if (Args.Has(QStringLiteral("--ignore-files")))
            Copy.SetUseIgnoreFiles(IgnoreFiles == u"on");
        // --clear-excludes first: "--clear-excludes --exclude X" leaves X alone.
        Copy.SetExcludes((Args.Has(QStringLiteral("--clear-excludes")) ? QStringList() : Copy.Excludes()) + Excludes);
        NamedStep(QStringLiteral("Cannot save the project \"%1\"").arg(Copy.Name()), [&] { M.SaveProject(Copy); });
        AContext.Out << QStringLiteral("Project \"%1\" saved.\n").arg(Copy.Name());
        return 0;
    }
    if (Sub == u"delete") {
        const TCliArgs Args(Rest, {});
        Args.ExpectPositional(1, 1, QStringLiteral("project delete NAME|ID"));
        ReadProjects(M, Projects);
        const TProject *P = FindProject(Projects, Args.Positional[0]);
        // The refusal is told as it is, not as a failed step.
        try {
            M.DeleteProject(*P);
        } catch (const EProjectIsOpen &) {
            throw;
        } catch (const EQMKError &E) {
            throw EQMKError(QStringLiteral("Cannot delete the project \"%1\": %2").arg(P->Name(), E.Message()));
        }
        AContext.Out << QStringLiteral("Project \"%1\" deleted.\n").arg(P->Name());
        return 0;
    }
    if (Sub == u"move") {
        const TCliArgs Args(Rest, {});
        Args.ExpectPositional(1, 1, QStringLiteral("project move DIR"));
        TQMKManager &PM = AContext.ProjectManager();
        const QString Path = CheckedDirectory(Args.Positional[0]);
        NamedStep(QStringLiteral("Cannot move the project \"%1\"").arg(PM.Project().Name()),
                  [&] { PM.ChangeProjectPath(Path); });
        AContext.Out << QStringLiteral("The directory of project \"%1\" is now %2.\n").arg(PM.Project().Name(), Path);
        return 0;
    }
    throw TUsageError{QStringLiteral("usage: quillmark %1").arg(QString::fromLatin1(CProjectUsage))};
}
