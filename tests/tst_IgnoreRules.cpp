// Ignore rules against git itself: every case is laid out twice, once for git (in a fresh work
// tree, asked with check-ignore) and once for the matcher, and both must give the stated answers.
#include "IgnoreRulesClasses.h"
#include "TestFolderUtils.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// git with no user or system settings (a global excludes file would change the answers).
QByteArray Git(const QString &AFolder, const QStringList &AArgs, const QByteArray &AInput = {},
               int *AExitCode = nullptr)
{
    QProcessEnvironment Env;
    const QProcessEnvironment System = QProcessEnvironment::systemEnvironment();
    for (const QString &Name : System.keys())
        if (!Name.startsWith(u"GIT_"_s))
            Env.insert(Name, System.value(Name));
    Env.insert(u"HOME"_s, AFolder);
    Env.insert(u"XDG_CONFIG_HOME"_s, AFolder);
    Env.insert(u"GIT_CONFIG_NOSYSTEM"_s, u"1"_s);
    Env.insert(u"GIT_CONFIG_GLOBAL"_s, u"/dev/null"_s);
    QProcess P;
    P.setProcessEnvironment(Env);
    P.setWorkingDirectory(AFolder);
    P.start(u"git"_s, QStringList{u"-c"_s, u"init.defaultBranch=main"_s} + AArgs);
    if (!P.waitForStarted()) {
        qWarning("git cannot be started: %s", qPrintable(P.errorString()));
        return {};
    }
    P.write(AInput);
    P.closeWriteChannel();
    P.waitForFinished(30000);
    const int Code = P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
    if (AExitCode)
        *AExitCode = Code;
    else if (Code != 0)
        qWarning("git %s: %s", qPrintable(AArgs.join(u' ')), P.readAllStandardError().constData());
    return P.readAllStandardOutput();
}

// The paths among APaths that git check-ignore reports, in the work tree AFolder; false when git
// failed. Each is asked as "./path", so that a leading ":" is not taken for pathspec magic.
bool GitIgnored(const QString &AFolder, const QStringList &APaths, QSet<QString> &AIgnored)
{
    int Code = -1;
    QByteArray Input;
    for (const QString &Path : APaths)
        Input += "./" + Path.toUtf8() + '\0';
    const QByteArray Out = Git(AFolder, {u"check-ignore"_s, u"--no-index"_s, u"--stdin"_s, u"-z"_s}, Input, &Code);
    AIgnored.clear();
    for (const QByteArray &Line : Out.split('\0'))
        if (!Line.isEmpty())
            AIgnored.insert(QString::fromUtf8(Line.mid(2)));
    return Code == 0 || Code == 1; // 1: none ignored
}

} // namespace

class TestIgnoreRules : public QObject
{
    Q_OBJECT

private:
    // Writes the ignore files ("path:content") and the entries ("+path" when ignored, "-path"
    // when not, a trailing "/" for a folder) into the work tree ARoot. For git, whose own files are
    // only .gitignore, a .ignore is added after the .gitignore of its folder: the same rules in the
    // same order.
    static void Lay(const QString &ARoot, const QStringList &AFiles, const QStringList &APaths, bool AForGit)
    {
        QMap<QString, QByteArray> Files;
        for (const QString &File : AFiles) {
            const qsizetype Colon = File.indexOf(u':');
            QString Name = File.left(Colon);
            const QByteArray Content = File.mid(Colon + 1).toUtf8();
            if (AForGit && (Name == u".ignore"_s || Name.endsWith(u"/.ignore"_s)))
                Name.replace(Name.size() - 7, 7, u".gitignore"_s);
            Files[Name] += Content;
        }
        for (const QString &Path : APaths) {
            const QString Name = Path.mid(1);
            if (Name.endsWith(u'/'))
                QVERIFY(QDir().mkpath(ARoot + u'/' + Name));
            else
                WriteTestFile(ARoot + u'/' + Name, "x\n");
        }
        for (auto It = Files.cbegin(); It != Files.cend(); ++It)
            WriteTestFile(ARoot + u'/' + It.key(), It.value());
    }

    static QString Plain(const QString &APath)
    {
        QString Name = APath.mid(1);
        if (Name.endsWith(u'/'))
            Name.chop(1);
        return Name;
    }

private Q_SLOTS:
    void initTestCase()
    {
        int Code = -1;
        Git(QDir::tempPath(), {u"--version"_s}, {}, &Code);
        QVERIFY2(Code == 0, "git is needed: it is the reference these rules are checked against");
    }

    void sameAsGit_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("paths");
        const auto Row = [](const char *AName, const QStringList &AFiles, const QStringList &APaths) {
            QTest::newRow(AName) << AFiles << APaths;
        };
        // Lines, comments, quoting.
        Row("comments and blank lines", {u".gitignore:# a.py\n\n   \n#b.py\nc.py\n"_s},
            {u"-a.py"_s, u"-# a.py"_s, u"-#b.py"_s, u"+c.py"_s});
        Row("escaped hash and bang", {u".gitignore:\\#a.py\n\\!b.py\n"_s}, {u"+#a.py"_s, u"+!b.py"_s, u"-b.py"_s});
        Row("trailing spaces trimmed", {u".gitignore:a.py  \nb.py\t\n"_s}, {u"+a.py"_s, u"-b.py"_s, u"+b.py\t"_s});
        Row("escaped trailing space kept", {u".gitignore:a.py\\ \n"_s}, {u"+a.py "_s, u"-a.py"_s});
        Row("CRLF line ends", {u".gitignore:a.py\r\nb.py\r\n"_s}, {u"+a.py"_s, u"+b.py"_s});
        Row("byte order mark", {u".gitignore:\uFEFFa.py\n"_s}, {u"+a.py"_s});
        Row("no line end at the end", {u".gitignore:a.py"_s}, {u"+a.py"_s, u"-b.py"_s});
        // Negation and the order of rules.
        Row("negation re-includes", {u".gitignore:*.py\n!keep.py\n"_s}, {u"+a.py"_s, u"-keep.py"_s, u"+sub/b.py"_s});
        Row("later rule wins", {u".gitignore:!keep.py\n*.py\n"_s}, {u"+keep.py"_s, u"+a.py"_s});
        Row("no re-include in an excluded folder", {u".gitignore:build/\n!build/keep.py\n!keep.py\n"_s},
            {u"+build/keep.py"_s, u"+build/"_s});
        Row("folder excluded by a star", {u".gitignore:*\n!*.py\n"_s}, {u"-a.py"_s, u"+b.txt"_s, u"+sub/c.py"_s});
        Row("whitelist with folders re-included", {u".gitignore:*\n!*/\n!*.py\n"_s},
            {u"-a.py"_s, u"+b.txt"_s, u"-sub/c.py"_s, u"+sub/d.txt"_s});
        // Folders only, anchoring.
        Row("trailing slash matches folders only", {u".gitignore:build/\n"_s},
            {u"+build/"_s, u"+sub/build/"_s, u"-x/build"_s, u"+build/a.py"_s});
        Row("folder-only rule skipped for a file", {u".gitignore:*.d\n!*.d/\n"_s}, {u"+x.d"_s, u"-y.d/"_s});
        Row("name without slash at any depth", {u".gitignore:frotz\n"_s},
            {u"+frotz"_s, u"+a/frotz"_s, u"+b/c/frotz/"_s, u"+b/c/frotz/x.py"_s, u"-frotzy"_s});
        Row("leading slash anchors", {u".gitignore:/a.py\n"_s}, {u"+a.py"_s, u"-sub/a.py"_s});
        Row("middle slash anchors", {u".gitignore:doc/frotz/\n"_s},
            {u"+doc/frotz/"_s, u"-a/doc/frotz/"_s, u"+doc/frotz/a.py"_s});
        Row("star in a path stays in its component", {u".gitignore:foo/*\n"_s},
            {u"+foo/a.py"_s, u"+foo/bar/"_s, u"+foo/bar/b.py"_s, u"-foo/"_s, u"-x/foo/a.py"_s});
        Row("star-slash", {u".gitignore:*/a.py\n"_s}, {u"+x/a.py"_s, u"-a.py"_s, u"-x/y/a.py"_s});
        // Wildcards.
        Row("question mark", {u".gitignore:a?.py\nx/a?b\n"_s},
            {u"+ab.py"_s, u"-a.py"_s, u"-abc.py"_s, u"+x/acb"_s, u"-x/a/b"_s});
        Row("question mark is one byte", {u".gitignore:?.py\n??.js\n"_s},
            {u"-\u00e9.py"_s, u"+\u00e9.js"_s, u"+a.py"_s});
        Row("star within a name", {u".gitignore:a*b.py\n"_s}, {u"+ab.py"_s, u"+axxb.py"_s, u"-a/b.py"_s});
        Row("escaped star", {u".gitignore:\\*.py\n"_s}, {u"+*.py"_s, u"-a.py"_s});
        Row("bracket set and range", {u".gitignore:[ab].py\n[0-9]x.py\n"_s},
            {u"+a.py"_s, u"+b.py"_s, u"-c.py"_s, u"+5x.py"_s, u"-ax.py"_s});
        Row("bracket negation", {u".gitignore:[!a].py\n[^b].js\n"_s}, {u"-a.py"_s, u"+c.py"_s, u"-b.js"_s, u"+c.js"_s});
        Row("bracket specials", {u".gitignore:[]x].py\n[a-].js\n[!]]z.css\n"_s},
            {u"+].py"_s, u"+x.py"_s, u"+-.js"_s, u"+a.js"_s, u"-b.js"_s, u"-]z.css"_s, u"+az.css"_s});
        Row("bracket escapes", {u".gitignore:[\\]]a.py\n[\\!]b.py\n"_s}, {u"+]a.py"_s, u"+!b.py"_s, u"-xb.py"_s});
        Row("range after a range", {u".gitignore:[a-c-e].py\n"_s}, {u"+b.py"_s, u"+-.py"_s, u"+e.py"_s, u"-d.py"_s});
        Row("character classes", {u".gitignore:[[:digit:]].py\n[[:upper:]]*.js\n[[:space:][:punct:]]x.css\n"_s},
            {u"+1.py"_s, u"-a.py"_s, u"+Ab.js"_s, u"-ab.js"_s, u"+_x.css"_s, u"+ x.css"_s, u"-ax.css"_s});
        Row("class name not closed", {u".gitignore:[[:alpha]].py\n"_s}, {u"+:].py"_s, u"+a].py"_s, u"-a.py"_s});
        Row("unknown class and open bracket match nothing", {u".gitignore:[[:word:]].py\n[ab.py\n"_s},
            {u"-a.py"_s, u"-[ab.py"_s});
        Row("bracket never matches a slash", {u".gitignore:a[/]b\n"_s}, {u"-a/b"_s});
        // Two stars.
        Row("leading double star", {u".gitignore:**/foo\n**/bar/baz\n"_s},
            {u"+foo"_s, u"+a/b/foo"_s, u"+bar/baz"_s, u"+x/bar/baz"_s, u"-xfoo"_s});
        Row("trailing double star", {u".gitignore:abc/**\n!abc/keep.py\n"_s},
            {u"-abc/"_s, u"+abc/x.py"_s, u"+abc/d/y.py"_s, u"-abc/keep.py"_s});
        Row("middle double star", {u".gitignore:a/**/b\n"_s},
            {u"+a/b"_s, u"+a/x/b"_s, u"+a/x/y/b"_s, u"-a/xb"_s, u"-x/a/b"_s});
        Row("double star alone", {u".gitignore:**\n!*.py\n"_s}, {u"-a.py"_s, u"+b.txt"_s, u"+sub/c.py"_s});
        Row("other double stars are single", {u".gitignore:x**y.py\n/a/b**c\n"_s},
            {u"+xzy.py"_s, u"-x/y.py"_s, u"+a/bzc"_s, u"-a/bz/c"_s});
        Row("double star after a literal start", {u".gitignore:foo**/bar\n"_s},
            {u"+foox/bar"_s, u"+foo/x/bar"_s, u"-fo/x/bar"_s});
        // Several files.
        Row("deeper file wins", {u".gitignore:*.py\n!x.js\n"_s, u"sub/.gitignore:!keep.py\nx.js\n"_s},
            {u"+a.py"_s, u"-sub/keep.py"_s, u"+sub/b.py"_s, u"-x.js"_s, u"+sub/x.js"_s});
        Row("patterns relative to their file", {u"sub/.gitignore:/a.py\nc/d.py\n"_s},
            {u"+sub/a.py"_s, u"-a.py"_s, u"-sub/c/a.py"_s, u"+sub/c/d.py"_s, u"-c/d.py"_s});
        Row("info exclude is lowest", {u".git/info/exclude:*.py\nx.js\n"_s, u".gitignore:!keep.py\n"_s},
            {u"+a.py"_s, u"-keep.py"_s, u"+sub/x.js"_s});
        Row(".ignore over .gitignore", {u".gitignore:*.py\nkeep.js\n"_s, u".ignore:!keep.py\n!keep.js\n"_s},
            {u"+a.py"_s, u"-keep.py"_s, u"-keep.js"_s});
        Row("deeper .gitignore over .ignore", {u".ignore:!*.py\n"_s, u"sub/.gitignore:*.py\n"_s},
            {u"-a.py"_s, u"+sub/a.py"_s});
    }

    void sameAsGit()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, paths);
        QTemporaryDir GitTree, OwnTree;
        for (const QTemporaryDir *Tree : {&GitTree, &OwnTree})
            Git(Tree->path(), {u"init"_s, u"-q"_s});
        Lay(GitTree.path(), files, paths, true);
        Lay(OwnTree.path(), files, paths, false);
        QStringList Names;
        for (const QString &Path : paths)
            Names << Plain(Path);
        QSet<QString> ByGit;
        QVERIFY(GitIgnored(GitTree.path(), Names, ByGit));
        for (const QString &Path : paths) {
            const bool Expected = Path.startsWith(u'+');
            const QString Name = Plain(Path);
            QVERIFY2(ByGit.contains(Name) == Expected, qPrintable(u"git: "_s + Path));
            QVERIFY2(IsPathExcluded(OwnTree.path(), Name, Path.endsWith(u'/'), {true, {}}) == Expected,
                     qPrintable(u"matcher: "_s + Path));
        }
    }

    // Each star nests the match one step deeper: a pattern of some hundreds still matches, one of
    // very many matches nothing instead of running out of stack.
    void manyStars()
    {
        std::string Pattern;
        for (int I = 0; I < 300; ++I)
            Pattern += "*a";
        const std::string Text(400, 'a');
        QVERIFY(WildMatch(Pattern, Text));
        QVERIFY(!WildMatch(Pattern + "b", Text));
        std::string Huge;
        for (int I = 0; I < 200000; ++I)
            Huge += "*a";
        TIgnoreRuleList Rules;
        Rules.AddText(Huge + "\n");
        QVERIFY(Rules.Match(std::string(300000, 'a'), false) == TIgnoreRuleList::TVerdict::vdNone);
    }

    // Work trees whose ".git" is a file (a separate git folder; a linked work tree, whose
    // info/exclude is in the common folder), and work trees nested in another, where only the
    // inner rules apply, as git answers in the inner one.
    void otherWorkTrees()
    {
        QTemporaryDir Top;
        const QString T = Top.path();
        Git(T, {u"init"_s, u"-q"_s, u"--separate-git-dir="_s + T + u"/store"_s, T + u"/sep"_s});
        QVERIFY(QFileInfo(T + u"/sep/.git"_s).isFile());
        WriteTestFile(T + u"/store/info/exclude"_s, "*.css\n");
        Git(T + u"/sep"_s,
            {u"-c"_s, u"user.name=t"_s, u"-c"_s, u"user.email=t@t"_s, u"commit"_s, u"-q"_s, u"--allow-empty"_s, u"-m"_s,
             u"t"_s});
        Git(T + u"/sep"_s, {u"worktree"_s, u"add"_s, u"-q"_s, T + u"/linked"_s});
        QVERIFY(QFileInfo(T + u"/linked/.git"_s).isFile());

        Git(T, {u"init"_s, u"-q"_s, u"outer"_s});
        WriteTestFile(T + u"/outer/.gitignore"_s, "*.js\nvendor/\n");
        for (const char *Inner : {"outer/lib", "outer/vendor"})
            Git(T, {u"init"_s, u"-q"_s, QString::fromLatin1(Inner)});
        WriteTestFile(T + u"/outer/lib/.gitignore"_s, "x.py\n");

        struct TCase
        {
            QString GitTree, OwnTree, Path;
            bool Ignored;
        };
        const QList<TCase> Cases{
            {u"sep"_s, u"sep"_s, u"a.css"_s, true},           {u"sep"_s, u"sep"_s, u"a.py"_s, false},
            {u"linked"_s, u"linked"_s, u"sub/b.css"_s, true}, {u"outer"_s, u"outer"_s, u"a.js"_s, true},
            {u"outer/lib"_s, u"outer"_s, u"a.js"_s, false},   {u"outer/lib"_s, u"outer"_s, u"x.py"_s, true},
            {u"outer"_s, u"outer"_s, u"vendor/v.py"_s, true},
        };
        for (const TCase &C : Cases) {
            const QString OwnPath = C.OwnTree == C.GitTree ? C.Path
                                                           : C.GitTree.mid(C.OwnTree.size() + 1) + u'/' + C.Path;
            WriteTestFile(T + u'/' + C.GitTree + u'/' + C.Path, "x\n");
            QSet<QString> ByGit;
            QVERIFY(GitIgnored(T + u'/' + C.GitTree, {C.Path}, ByGit));
            QVERIFY2(ByGit.contains(C.Path) == C.Ignored, qPrintable(u"git: "_s + C.GitTree + u'/' + C.Path));
            QVERIFY2(IsPathExcluded(T + u'/' + C.OwnTree, OwnPath, false, {true, {}}) == C.Ignored,
                     qPrintable(u"matcher: "_s + C.OwnTree + u'/' + OwnPath));
        }
    }
};

QTEST_GUILESS_MAIN(TestIgnoreRules)
#include "tst_IgnoreRules.moc"
