// Reading a project's Git history: the first-parent commits with their tags, and a commit's files
// below the project's folder, checked against what git itself says of a repository made here.
#include "ErrorUtils.h"
#include "GitHistoryClasses.h"
#include "SourceFileDSClasses.h"
#include "SourceScanUtils.h"
#include "TestFolderUtils.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// Runs the history reader against two real repositories that initTestCase builds once in a
// temporary folder; the tests after it only read them. FRepo has a short history with tags and a
// merge, for the commit list and the files of single commits. FRules has one commit full of ignore
// rules and links, for which the files read from Git must equal those a scan of the disk finds.
// Expected ids come from git itself, and the commit times are fixed so that filtering by time can
// be checked.
class TestGitHistory : public QObject
{
    Q_OBJECT

private:
    // QTemporaryDir deletes the folder and both repositories in it when the test object is
    // destroyed.
    QTemporaryDir FTemp;
    QString FRepo;
    QString FRules; // a repository whose files ignore rules leave out

    // Works in FRepo only; commands for FRules call RunGit directly. The output is compared with
    // ids as it stands, so it has to come without git's closing line break.
    QByteArray Git(const QStringList &AArguments, qint64 ATime = 0) { return RunGit(FRepo, AArguments, ATime); }

    void Commit(const QString &ASubject, qint64 ATime) { CommitAll(FRepo, ASubject, ATime); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FTemp.isValid());
        FRepo = FTemp.filePath(u"repo"_s);
        QVERIFY(QDir().mkpath(FRepo));
        // Naming the branch makes the later checkout of main independent of the user's Git
        // settings.
        Git({u"init"_s, u"-q"_s, u"-b"_s, u"main"_s});
        WriteTestFile(FRepo + u"/app/a.py"_s, "x = 1\n");
        WriteTestFile(FRepo + u"/README"_s, "read me\n");
        Commit(u"first"_s, 1000000000);
        WriteTestFile(FRepo + u"/app/lib/b.js"_s, "var b;\n");
        Commit(u"second"_s, 1000000100);
        Git({u"tag"_s, u"v1"_s});
        // An annotated tag is an object with an id of its own, so the reader must follow it to the
        // commit, unlike the plain tag v1.
        Git({u"tag"_s, u"-a"_s, u"-m"_s, u"annotated"_s, u"B-release"_s}, 1000000100);
        // A side branch merged back: only the first parents are the project's history.
        Git({u"checkout"_s, u"-q"_s, u"-b"_s, u"side"_s});
        WriteTestFile(FRepo + u"/app/side.py"_s, "s = 1\n");
        Commit(u"on the side"_s, 1000000200);
        Git({u"checkout"_s, u"-q"_s, u"main"_s});
        WriteTestFile(FRepo + u"/app/a.py"_s, "x = 2\n");
        // This commit on main makes the two branches diverge. The merge below runs on main, so
        // "third" becomes its first parent and "on the side" its second.
        Commit(u"third"_s, 1000000300);
        Git({u"merge"_s, u"-q"_s, u"--no-ff"_s, u"-m"_s, u"merge side"_s, u"side"_s}, 1000000400);

        FRules = FTemp.filePath(u"rules"_s);
        // The root .gitignore begins with a UTF-8 byte order mark, which must not count as part of
        // its first pattern. The slash in /only_here.py ties that pattern to app, so it does not
        // cover app/sub/only_here.py.
        const QList<QPair<QString, QByteArray>> Files{
            {u".gitignore"_s, "\xEF\xBB\xBF*.gen.js\n!keep.gen.js\nbuild/\n"},
            {u"top.py"_s, "t = 1\n"},
            {u"x.gen.js"_s, "g;\n"},
            {u"keep.gen.js"_s, "k;\n"},
            {u"build/out.js"_s, "o;\n"},
            {u"secret.py"_s, "s = 1\n"},
            {u"app/.gitignore"_s, "local_*.py\n/only_here.py\n"},
            {u"app/.ignore"_s, "!local_ok.py\n"},
            {u"app/local_a.py"_s, "l = 1\n"},
            {u"app/local_ok.py"_s, "l = 2\n"},
            {u"app/only_here.py"_s, "h = 1\n"},
            {u"app/B.py"_s, "b = 1\n"},
            {u"app/a.py"_s, "a = 1\n"},
            {u"app/_u.py"_s, "u = 1\n"},
            {u"app/Zeta/z.css"_s, "z {}\n"},
            {u"app/sub/only_here.py"_s, "h = 2\n"},
            {u"app/sub/page.HTML"_s, "<p>\n"},
            {u"app/sub/build/b.py"_s, "b = 2\n"},
            {u"app/.hidden/h.py"_s, "h = 3\n"},
            {u"app/notes.txt"_s, "n\n"},
        };
        // Nothing else creates FRules or its subfolders, so WriteTestFile has to make missing
        // folders.
        for (const auto &[Name, Content] : Files)
            WriteTestFile(FRules + u'/' + Name, Content);
        // Links to files count as the files; a link to a folder does not count.
        QVERIFY(QFile::link(u"a.py"_s, FRules + u"/app/link.py"_s));
        // A link to a link: chain.py leads to link.py and from there to a.py.
        QVERIFY(QFile::link(u"link.py"_s, FRules + u"/app/chain.py"_s));
        // The target lies above app, so reading app alone still has to look outside that folder to
        // resolve it.
        QVERIFY(QFile::link(u"../top.py"_s, FRules + u"/app/up.py"_s));
        // The name ends in .py, but the target is a folder, so the extension alone must not
        // decide.
        QVERIFY(QFile::link(u"Zeta"_s, FRules + u"/app/folder.py"_s));
        RunGit(FRules, {u"init"_s, u"-q"_s, u"-b"_s, u"main"_s});
        // With -f git adds ignored files too. Without it they would be missing from the commit,
        // and leaving them out when reading would prove nothing.
        RunGit(FRules, {u"add"_s, u"-A"_s, u"-f"_s});
        RunGit(FRules, {u"commit"_s, u"-q"_s, u"-m"_s, u"all"_s}, 1000000000);
        // This file belongs to the repository, not to a commit, so its rule cannot be found among
        // the committed files.
        WriteTestFile(FRules + u"/.git/info/exclude"_s, "secret.py\n");
    }

    void firstParentCommits()
    {
        const TGitHistory History(FRepo + u"/app"_s);
        // The prefix is the path from the work tree's root, with a closing slash.
        QCOMPARE(History.Prefix(), u"app/"_s);
        const std::vector<TGitCommit> All = History.FirstParentCommits(u"HEAD"_s);
        QStringList Subjects;
        for (const TGitCommit &C : All)
            Subjects << C.Subject;
        // The oldest commit comes first, and "on the side" is absent because it is reached only
        // through the merge's second parent.
        QCOMPARE(Subjects, (QStringList{u"first"_s, u"second"_s, u"third"_s, u"merge side"_s}));
        QCOMPARE(All.back().ID, QString::fromLatin1(Git({u"rev-parse"_s, u"HEAD"_s})));
        QCOMPARE(All[1].Time, 1000000100);
        QCOMPARE(All[1].Tags, (QStringList{u"B-release"_s, u"v1"_s})); // byte order, annotated followed
        QVERIFY(All[0].Tags.isEmpty());

        const auto Subjects2 = [](const std::vector<TGitCommit> &ACommits) {
            QStringList Result;
            for (const TGitCommit &C : ACommits)
                Result << C.Subject;
            return Result;
        };
        // The time limit is inclusive: "second" was made at exactly 1000000100 and stays in.
        QCOMPARE(Subjects2(History.FirstParentCommits(u"HEAD"_s, 1000000100)),
                 (QStringList{u"second"_s, u"third"_s, u"merge side"_s}));
        // A limit of 2 keeps the two newest commits, still listed oldest first.
        QCOMPARE(Subjects2(History.FirstParentCommits(u"HEAD"_s, 0, 2)), (QStringList{u"third"_s, u"merge side"_s}));
        QCOMPARE(Subjects2(History.FirstParentCommits(u"v1"_s)), (QStringList{u"first"_s, u"second"_s}));
        // An unknown revision must raise an error, not pass for an empty history.
        QVERIFY_THROWS_EXCEPTION(EQMKError, History.FirstParentCommits(u"no-such-revision"_s));
    }

    // A commit's files below the folder, as a count of it checked out would take them: the ids git
    // gives, the bytes, the count's order and its choices.
    void sourceFilesOfACommit()
    {
        const TGitHistory History(FRepo + u"/app"_s);
        const QStringList Exts{u".py"_s, u".js"_s};
        const std::vector<TGitCommit> All = History.FirstParentCommits(u"HEAD"_s);
        QVERIFY(All[0].ParentID.isEmpty());
        QCOMPARE(All[1].ParentID, All[0].ID);
        const std::vector<TGitFile> First = History.SourceFiles(All[0].ID, Exts, {});
        // The commit also holds README, but that lies outside app.
        QCOMPARE(First.size(), size_t(1));
        QCOMPARE(First[0].Path, u"a.py"_s);
        // Git wants the path from the repository's root here, while Path is relative to app.
        QCOMPARE(First[0].BlobID, QString::fromLatin1(Git({u"rev-parse"_s, All[0].ID + u":app/a.py"_s})));
        QCOMPARE(History.Blob(First[0].BlobID), QByteArray("x = 1\n"));

        const auto Paths = [](const std::vector<TGitFile> &AFiles) {
            QStringList Result;
            for (const TGitFile &F : AFiles)
                Result << F.Path;
            return Result;
        };
        // A folder's own files come before those of its subfolders; sorting by whole path would
        // put lib/b.js ahead of side.py. The merge brings in side.py although its own commit is
        // not listed.
        QCOMPARE(Paths(History.SourceFiles(All.back().ID, Exts, {})),
                 (QStringList{u"a.py"_s, u"side.py"_s, u"lib/b.js"_s}));
        QCOMPARE(Paths(History.SourceFiles(All.back().ID, {u".js"_s}, {})), QStringList{u"lib/b.js"_s});
        TIgnoreOptions Excluding;
        Excluding.Excludes = QStringList{u"lib/"_s};
        QCOMPARE(Paths(History.SourceFiles(All.back().ID, Exts, Excluding)), (QStringList{u"a.py"_s, u"side.py"_s}));
        // The whole work tree from its root; README is not a source file.
        QCOMPARE(Paths(TGitHistory(FRepo).SourceFiles(All[0].ID, Exts, {})), QStringList{u"app/a.py"_s});
        QCOMPARE(History.HeadCommitID(), All.back().ID);
    }

    // A commit's files are those a scan of it checked out takes, in the same order, whichever
    // ignore rules apply: the files of the folders from the work tree's root down, the .ignore
    // files, negations, anchored patterns, info/exclude, and the project's own patterns.
    void sourceFilesAreThoseOfAScan_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("useIgnoreFiles");
        QTest::addColumn<QStringList>("excludes");
        QTest::newRow("root") << QString() << true << QStringList();
        QTest::newRow("root without rules") << QString() << false << QStringList();
        QTest::newRow("root with excludes") << QString() << true << QStringList{u"app/sub/"_s, u"*.css"_s};
        QTest::newRow("subfolder") << u"app"_s << true << QStringList();
        QTest::newRow("subfolder with excludes") << u"app"_s << true << QStringList{u"/a.py"_s, u"!local_a.py"_s};
        QTest::newRow("subfolder without rules") << u"app"_s << false << QStringList{u"Zeta"_s};
        // The root's build/ rule reaches down here, leaving only_here.py and page.HTML. Both are
        // needed to pass the check for more than one file, so .HTML must match .html.
        QTest::newRow("folder of a folder") << u"app/sub"_s << true << QStringList();
    }

    void sourceFilesAreThoseOfAScan()
    {
        QFETCH(QString, folder);
        QFETCH(bool, useIgnoreFiles);
        QFETCH(QStringList, excludes);
        // The root case gets no trailing slash, because the names are cut at Folder.size() + 1
        // below: FRules/app/a.py becomes app/a.py.
        const QString Folder = folder.isEmpty() ? FRules : FRules + u'/' + folder;
        const QStringList Exts{u".py"_s, u".js"_s, u".css"_s, u".htm"_s, u".html"_s};
        TIgnoreOptions Options;
        Options.UseIgnoreFiles = useIgnoreFiles;
        Options.Excludes = excludes;
        TSourceFileList Scanned;
        ScanSourceFiles(Folder, Exts, Scanned, Options);
        QStringList Expected;
        for (const auto &F : Scanned)
            Expected << F->FileName().mid(Folder.size() + 1);
        // Two empty lists would be equal as well, so the scan must have found something.
        QVERIFY(Expected.size() > 1);
        // With the rules off, this makes sure the scan itself treats links as intended before it
        // serves as the measure.
        if (folder == u"app"_s && !useIgnoreFiles)
            QVERIFY(Expected.contains(u"chain.py"_s) && Expected.contains(u"up.py"_s)
                    && !Expected.contains(u"folder.py"_s));
        const TGitHistory History(Folder);
        QStringList Paths;
        for (const TGitFile &F : History.SourceFiles(History.HeadCommitID(), Exts, Options))
            Paths << F.Path;
        // Comparing the lists checks the order as well as the names.
        QCOMPARE(Paths, Expected);
    }

    void folderOutsideARepository()
    {
        // The folder lies beside the two repositories, not inside one, since git also searches the
        // parent folders.
        const QString Outside = FTemp.filePath(u"plain"_s);
        QVERIFY(QDir().mkpath(Outside));
        try {
            // The constructor itself has to throw; a later call would be too late.
            TGitHistory History(Outside);
            QFAIL("opened");
        } catch (const EQMKError &E) {
            QCOMPARE(E.Message(), u"The folder \"%1\" is not in a Git repository"_s.arg(Outside));
        }
    }
};

// No widgets are used, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestGitHistory)
#include "tst_GitHistory.moc"
