#include "QuillmarkCli.h"

#include "ChartCommands.h"
#include "CliOutput.h"
#include "CountCommands.h"
#include "DatabaseCommands.h"
#include "DatabaseUrlUtils.h"
#include "ErrorUtils.h"
#include "MainDM.h"
#include "ProjectCommands.h"
#include "QMKManagerClasses.h"
#include "ReportCommands.h"
#include "SettingsUtils.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

namespace {

// The usage text in pieces: the whole usage is all of them in order; a command's own usage is the
// entries that name it, each under the heading it stands under here.
enum class TUsageKind { ukText, ukHeading, ukCommand };

struct TUsageEntry
{
    TUsageKind Kind;
    const char *Commands; // for ukCommand: the commands it describes, separated by blanks
    const char *Text;
};

const TUsageEntry CUsage[] = {
    {TUsageKind::ukText, "",
     "Usage: quillmark [--data-folder DIR] [--database URL] COMMAND [OPTIONS] [ARGUMENTS]\n"
     "\n"
     "Counts the lines of source code of software projects and keeps the history of the counts.\n"
     "\n"},
    {TUsageKind::ukHeading, "", "Counting without storing:\n"},
    {TUsageKind::ukCommand, "count",
     "  count [--json] [--no-ignore] PATH...\n"
     "                                count the source files of each PATH (a folder or a file),\n"
     "                                skipping what Git's ignore files exclude unless --no-ignore\n"},
    {TUsageKind::ukText, "", "\n"},
    {TUsageKind::ukHeading, "", "Projects (PROJECT is a name or an ID):\n"},
    {TUsageKind::ukCommand, "project",
     "  project new NAME DIR [--notes TEXT] [--no-ignore] [--exclude PATTERN]...\n"
     "                                        create a project and open it; it skips what Git's\n"
     "                                        ignore files exclude unless --no-ignore, and what\n"
     "                                        each PATTERN (Git's ignore syntax) matches\n"
     "  project list [--json]                 list the projects\n"
     "  project open PROJECT                  open a project\n"
     "  project edit PROJECT [--name NAME] [--dir DIR] [--notes TEXT] [--ignore-files on|off]\n"
     "               [--exclude PATTERN]... [--clear-excludes]\n"
     "                                        --exclude adds to the patterns\n"
     "  project delete PROJECT                delete a project that is not open\n"
     "  project move DIR                      change the directory of the open project\n"},
    {TUsageKind::ukText, "", "\n"},
    {TUsageKind::ukHeading, "", "The open project (VERSION is a name or an ID; DATE is YYYY-MM-DD):\n"},
    {TUsageKind::ukCommand, "check",
     "  check                         tell whether the files changed since the newest version\n"
     "                                (exit status 3 when they did)\n"},
    {TUsageKind::ukCommand, "recount",
     "  recount [--name NAME] [--comment TEXT] [--force]\n"
     "                                count the project and store a new version, if it changed\n"},
    {TUsageKind::ukCommand, "history",
     "  history import [REVISION] [--tags-only] [--since DATE] [--max-count N] [--recount] [--json]\n"
     "                                store the commits of the project's Git repository as versions:\n"
     "                                REVISION (default HEAD) and its first-parent ancestors that\n"
     "                                change the counted files or carry a tag (--tags-only: every\n"
     "                                tagged commit reachable from REVISION through any parent),\n"
     "                                made on or after DATE, the newest N of them; commits imported\n"
     "                                before are skipped (--recount: counted again by today's\n"
     "                                rules, keeping their versions' names, comments and times);\n"
     "                                Ctrl+C stops after the version being stored (exit status 130)\n"},
    {TUsageKind::ukCommand, "versions",
     "  versions [--from DATE] [--to DATE] [--name PART] [--comment PART] [--json | --output FILE]\n"
     "                                the versions with their comments, newest first\n"},
    {TUsageKind::ukCommand, "files",
     "  files [VERSION] [--json | --output FILE]\n"
     "                                the files of a version (the newest by default)\n"},
    {TUsageKind::ukCommand, "compare",
     "  compare [CURRENT [HISTORY]] [--json | --output FILE]\n"
     "                                compare two versions (the two newest by default)\n"},
    {TUsageKind::ukCommand, "increments",
     "  increments [--from DATE] [--to DATE] [--name PART] [--comment PART] [--json | --output FILE]\n"
     "                                the change from version to version, oldest first\n"},
    {TUsageKind::ukCommand, "versions files compare increments",
     "  --output FILE writes the report as the desktop program exports it: a spreadsheet (.xls),\n"
     "  an HTML page (.html), a plain text table (.txt) or comma-separated values (.csv), by\n"
     "  FILE's extension.\n"},
    {TUsageKind::ukCommand, "chart",
     "  chart --output FILE.svg|FILE.png [--type KIND,...] [--since DATE] [--until DATE] [--size WxH]\n"
     "                                draw the version change line chart of the versions counted\n"
     "                                from DATE to DATE (both days included) as the desktop program\n"
     "                                draws it, as SVG or PNG by FILE's extension; KIND is nominal\n"
     "                                (the default), source, comment, todo, blank or mixed, several\n"
     "                                separated by commas; the size in pixels defaults to 900x500\n"},
    {TUsageKind::ukCommand, "version",
     "  version rename VERSION NEWNAME\n"
     "  version edit VERSION [--name NAME] [--comment TEXT]\n"
     "  version delete VERSION\n"},
    {TUsageKind::ukText, "", "\n"},
    {TUsageKind::ukHeading, "", "The database:\n"},
    {TUsageKind::ukCommand, "backup",
     "  backup [FILE]                 copy the database to FILE (default QMK<date and time>.bak)\n"},
    {TUsageKind::ukCommand, "restore",
     "  restore FILE                  use a copy of the backup FILE as the database from the next\n"
     "                                start on\n"},
    {TUsageKind::ukCommand, "store",
     "  store copy --to URL|FILE      copy every project, version and file row (deleted ones too)\n"
     "                                into an empty store: a PostgreSQL database or a database file\n"},
    {TUsageKind::ukText, "", "\n"},
    {TUsageKind::ukHeading, "", "Options:\n"},
    {TUsageKind::ukText, "",
     "  --data-folder DIR             use DIR as the data folder (settings and database)\n"
     "  --database URL                use the store on a PostgreSQL server for this command:\n"
     "                                postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME; better give\n"
     "                                the password in PGPASSWORD or ~/.pgpass, which no other user\n"
     "                                can read, than in the address (shell histories keep it)\n"
     "  -h, --help                    show this help and exit\n"},
    {TUsageKind::ukCommand, "help",
     "  help [COMMAND], COMMAND --help\n"
     "                                show the usage of COMMAND alone\n"},
    {TUsageKind::ukText, "", "  --version                     show the version and exit\n"},
};

QByteArray WholeUsage()
{
    QByteArray Text;
    for (const TUsageEntry &E : CUsage)
        Text += E.Text;
    return Text;
}

// Empty for a command the usage does not describe.
QByteArray CommandUsage(const QString &ACommand)
{
    QByteArray Text;
    const char *Heading = "";
    const char *Shown = nullptr; // the heading already written
    for (const TUsageEntry &E : CUsage) {
        if (E.Kind == TUsageKind::ukHeading)
            Heading = E.Text;
        if (E.Kind != TUsageKind::ukCommand || !QString::fromLatin1(E.Commands).split(u' ').contains(ACommand))
            continue;
        if (Shown != Heading)
            Text += QByteArray(Text.isEmpty() ? "" : "\n") + Heading;
        Shown = Heading;
        Text += E.Text;
    }
    if (Text.isEmpty())
        return Text;
    return "Usage: quillmark [--data-folder DIR] [--database URL] " + ACommand.toUtf8() + " [OPTIONS] [ARGUMENTS]\n\n"
        + Text;
}

using TCommand = std::function<int(const QStringList &, TCliContext &)>;

int CommandHelp(const QStringList &AArgs, TCliContext &AContext)
{
    if (AArgs.isEmpty()) {
        AContext.Out << WholeUsage();
        return 0;
    }
    if (AArgs.size() > 1)
        throw TUsageError{QStringLiteral("usage: quillmark help [COMMAND]")};
    const QByteArray Usage = CommandUsage(AArgs[0]);
    if (Usage.isEmpty())
        throw TUsageError{QStringLiteral("unknown command %1").arg(AArgs[0])};
    AContext.Out << Usage;
    return 0;
}

const std::map<QString, TCommand> &Commands()
{
    static const std::map<QString, TCommand> CCommands = {
        {QStringLiteral("count"), CommandCount},       {QStringLiteral("project"), CommandProject},
        {QStringLiteral("check"), CommandCheck},       {QStringLiteral("recount"), CommandRecount},
        {QStringLiteral("versions"), CommandVersions}, {QStringLiteral("files"), CommandFiles},
        {QStringLiteral("compare"), CommandCompare},   {QStringLiteral("increments"), CommandIncrements},
        {QStringLiteral("version"), CommandVersion},   {QStringLiteral("backup"), CommandBackup},
        {QStringLiteral("restore"), CommandRestore},   {QStringLiteral("history"), CommandHistory},
        {QStringLiteral("store"), CommandStore},       {QStringLiteral("help"), CommandHelp},
        {QStringLiteral("chart"), CommandChart},
    };
    return CCommands;
}

// The process-wide state that a command may change, put back when the call ends, however it
// ends, so that one call leaves nothing behind for the next.
class TProcessStateGuard
{
public:
    TProcessStateGuard()
        : FDataFolderOverride(DataFolderOverride()), FDatabaseOverride(DatabaseOverride()),
          FBusyTimeout(TMainDataModule::BusyTimeout()), FManager(QMKManagerOrNull()),
          FVisitLinkHandler(TQMKManager::VisitLinkHandler)
    {}
    ~TProcessStateGuard()
    {
        SetDataFolderOverride(FDataFolderOverride);
        SetDatabaseOverride(FDatabaseOverride);
        TMainDataModule::SetBusyTimeout(FBusyTimeout);
        SetQMKManager(FManager);
        TQMKManager::VisitLinkHandler = std::move(FVisitLinkHandler);
    }
    TProcessStateGuard(const TProcessStateGuard &) = delete;
    TProcessStateGuard &operator=(const TProcessStateGuard &) = delete;

private:
    QString FDataFolderOverride;
    QString FDatabaseOverride;
    int FBusyTimeout;
    TQMKManager *FManager;
    std::function<bool(const QString &)> FVisitLinkHandler;
};

int RunCommandLine(const QStringList &AArguments, TCliContext &AContext)
{
    try {
        qsizetype I = 1;
        for (; I < AArguments.size(); ++I) {
            const QString &A = AArguments[I];
            if (A == u"-h" || A == u"--help") {
                AContext.Out << WholeUsage();
                return 0;
            }
            if (A == u"--version") {
                AContext.Out << "quillmark " QMK_VERSION "\n";
                return 0;
            }
            if (A == u"--data-folder" || A.startsWith(u"--data-folder=")) {
                QString Folder = A.section(u'=', 1);
                if (A == u"--data-folder" && ++I < AArguments.size())
                    Folder = AArguments[I];
                if (Folder.isEmpty())
                    throw TUsageError{QStringLiteral("--data-folder needs a folder")};
                SetDataFolderOverride(QFileInfo(Folder).absoluteFilePath());
            } else if (A == u"--database" || A.startsWith(u"--database=")) {
                QString Url = A.mid(qsizetype(sizeof("--database=") - 1));
                if (A == u"--database" && ++I < AArguments.size())
                    Url = AArguments[I];
                if (Url.isEmpty())
                    throw TUsageError{QStringLiteral("--database needs a postgresql:// address")};
                try {
                    TDatabaseUrl::Parse(Url);
                } catch (const EQMKError &E) {
                    throw TUsageError{E.Message()}; // told without the password
                }
                SetDatabaseOverride(Url);
            } else if (A.startsWith(u'-')) {
                throw TUsageError{QStringLiteral("unknown option %1").arg(A)};
            } else {
                break;
            }
        }
        if (I == AArguments.size())
            throw TUsageError{QStringLiteral("no command given")};
        const auto Command = Commands().find(AArguments[I]);
        if (Command == Commands().end())
            throw TUsageError{QStringLiteral("unknown command %1").arg(AArguments[I])};
        const QStringList Rest = AArguments.mid(I + 1);
        if (Rest.contains(QStringLiteral("--help")) || Rest.contains(QStringLiteral("-h"))) {
            AContext.Out << CommandUsage(AArguments[I]);
            return 0;
        }
        return Command->second(Rest, AContext);
    } catch (const TUsageError &E) {
        AContext.Err << "quillmark: " << E.Message << "\nTry 'quillmark --help'.\n";
        return 2;
    } catch (...) {
        AContext.Out.Flush();
        AContext.Err << "quillmark: " << CurrentErrorMessage() << "\n";
        return 1;
    }
}

} // namespace

int RunQuillmark(const QStringList &AArguments, FILE *AOut, FILE *AErr)
{
    // Declared first: restored only after the context has closed the database.
    TProcessStateGuard Guard;
    TCliContext Context(AOut, AErr);
    const int Status = RunCommandLine(AArguments, Context);
    // Output that did not reach its place (a full disk, a closed stream) fails the command.
    if (const int Error = Context.Out.Finish(); Error != 0) {
        Context.Err << "quillmark: Cannot write to the standard output: "
                    << QString::fromLocal8Bit(std::strerror(Error)) << "\n";
        return 1;
    }
    return Status;
}

void HideArgumentPasswords(int AArgc, char *AArgv[])
{
    for (int I = 1; I < AArgc; ++I) {
        char *const Scheme = std::strstr(AArgv[I], "://");
        if (!Scheme)
            continue;
        char *const UserInfo = Scheme + 3;
        char *const At = std::strchr(UserInfo, '@');
        char *const Slash = std::strchr(UserInfo, '/');
        if (!At || (Slash && Slash < At))
            continue;
        // Written over where it stands: the system shows the process's own argument memory.
        if (char *const Colon = static_cast<char *>(std::memchr(UserInfo, ':', size_t(At - UserInfo))))
            std::fill(Colon + 1, At, 'x');
    }
}
