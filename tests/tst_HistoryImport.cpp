// Importing a project's Git history: a repository made here with adds, edits, deletes, a rename,
// a tag, an ignore file and a merge. Every imported version is compared with a count of its commit
// checked out; then the choices of commits, names, a second import, a stopped one, content that
// is not counted twice, and repositories whose attributes or configuration convert what a checkout
// writes.
#include "CountListenerClasses.h"
#include "ErrorUtils.h"
#include "HistoryImportClasses.h"
#include "MainDM.h"
#include "QMKManagerClasses.h"
#include "SettingsUtils.h"
#include "TestCliUtils.h"
#include "TestFolderUtils.h"
#include "TestStoreUtils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 CFirstTime = 1700000000;

QStringList Values(const QJsonArray &AItems, const QString &AKey)
{
    QStringList Result;
    for (const QJsonValue &V : AItems)
        Result.append(V.toObject().value(AKey).toString());
    return Result;
}

// Stops an import as it reaches commit AStopAt.
class TStoppingListener : public TSilentCountListener
{
public:
    explicit TStoppingListener(int AStopAt) : FStopAt(AStopAt) {}
    void Counting(int AIndex, const QString &) override
    {
        if (AIndex == FStopAt)
            throw EQMKError(u"stopped"_s);
    }

private:
    int FStopAt;
};

// Asks an import to stop once AStopAfter versions are stored.
class TStopAfterStored : public TSilentCountListener
{
public:
    TStopAfterStored(const TQMKManager &AManager, int AStopAfter, std::atomic<bool> &AStop)
        : FManager(AManager), FStopAfter(AStopAfter), FStop(AStop)
    {}
    void Counting(int, const QString &) override
    {
        if (FManager.ProjectVersionList().Count() >= FStopAfter)
            FStop = true;
    }

private:
    const TQMKManager &FManager;
    int FStopAfter;
    std::atomic<bool> &FStop;
};

} // namespace

class TestHistoryImport : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FTemp;
    QString FRepo;
    int FSerial = 0;
    QHash<QString, QString> FCommits; // by subject
    QStringList FRootNames; // the versions of a whole-repository import, oldest first
    QString FReleases; // see MakeReleases
    QMap<QString, QStringList> FWholeReleases; // its versions imported in one run, all and tagged

    QByteArray Git(const QStringList &AArguments, qint64 ATime = 0) { return RunGit(FRepo, AArguments, ATime); }

    void Commit(const QString &ASubject)
    {
        FCommits.insert(ASubject, CommitAll(FRepo, ASubject, CFirstTime + 100 * FCommits.size()));
    }

    void Write(const QString &AName, const QByteArray &AContent) { WriteTestFile(FRepo + u'/' + AName, AContent); }

    TRun Run(const QString &AData, const QStringList &AArguments)
    {
        return RunCli(QStringList{u"--data-folder"_s, AData} + AArguments, FTemp.path());
    }

    QJsonObject Json(const QString &AData, const QStringList &AArguments)
    {
        const TRun R = Run(AData, AArguments + QStringList{u"--json"_s});
        if (!Ok(R))
            return {};
        return QJsonDocument::fromJson(R.Out).object();
    }

    // A new data folder with one open project on AFolder (below the repository).
    QString NewProject(const QString &AFolder = QString())
    {
        return NewProjectOn(AFolder.isEmpty() ? FRepo : FRepo + u'/' + AFolder);
    }

    QString NewProjectOn(const QString &APath)
    {
        const QString Data = FTemp.filePath(u"data%1"_s.arg(++FSerial));
        PrepareTestStore(Data);
        const TRun R = Run(Data, {u"project"_s, u"new"_s, u"P"_s, APath});
        if (!Ok(R))
            qFatal("project new failed");
        return Data;
    }

    // A repository of releases: a maintenance branch merged back with a tag that only the merge's
    // second parent reaches, commits whose committer times go back, a tag on a branch that was
    // never merged and one of a tree. Days since CFirstTime in brackets.
    void MakeReleases()
    {
        FReleases = FTemp.filePath(u"releases"_s);
        QVERIFY(QDir().mkpath(FReleases));
        const auto Git = [this](const QStringList &AArguments, int ADay = -1) {
            return RunGit(FReleases, AArguments, ADay < 0 ? 0 : CFirstTime + ADay * 86400);
        };
        const auto Commit = [&](const QString &ASubject, int ADay) {
            WriteTestFile(FReleases + u"/a.py"_s, u"# %1\nx = %2\n"_s.arg(ASubject).arg(ADay).toUtf8());
            CommitAll(FReleases, ASubject, CFirstTime + ADay * 86400);
        };
        Git({u"init"_s, u"-q"_s, u"-b"_s, u"main"_s});
        Commit(u"base"_s, 0);
        Git({u"tag"_s, u"-a"_s, u"-m"_s, u"first release"_s, u"v0.9"_s}, 0);
        Git({u"branch"_s, u"unmerged"_s});
        Commit(u"two"_s, 2);
        Git({u"checkout"_s, u"-q"_s, u"-b"_s, u"maint"_s});
        WriteTestFile(FReleases + u"/b.py"_s, "fix = 1\n");
        CommitAll(FReleases, u"fix"_s, CFirstTime + 3 * 86400);
        Git({u"tag"_s, u"v1.0.1"_s});
        Git({u"checkout"_s, u"-q"_s, u"main"_s});
        Commit(u"skewed"_s, 1); // committed on a machine whose clock was behind
        Commit(u"skewed again"_s, 1);
        Git({u"merge"_s, u"-q"_s, u"--no-ff"_s, u"-m"_s, u"merge maint"_s, u"maint"_s}, 4);
        Commit(u"last"_s, 5);
        Git({u"tag"_s, u"v2.0"_s});
        Git({u"tag"_s, u"tree-tag"_s, u"HEAD^{tree}"_s});
        Git({u"checkout"_s, u"-q"_s, u"unmerged"_s});
        Commit(u"experiment"_s, 6);
        Git({u"tag"_s, u"v-experiment"_s});
        Git({u"checkout"_s, u"-q"_s, u"main"_s});
    }

    // Every live version as stored: its fields and its files' rows, by commit.
    QMap<QString, QStringList> StoredVersions(const QString &AData)
    {
        SetDataFolderOverride(AData + u'/');
        TMainDataModule Module;
        if (!Module.InitialInstance())
            qFatal("cannot open the store");
        SetDataFolderOverride(QString());
        QMap<QString, QStringList> Result;
        auto Query = Module.OpenQuery(u"Select * From ProjectVersion Where IsDelete = 0"_s);
        while (Query->Next()) {
            QStringList &Fields = Result[Query->AsString("GitCommit")];
            for (const char *Column : {"Name", "CountTime", "CommitTime", "Comment", "NominalLines", "SourceLines",
                                       "CommentLines", "BlankLines", "FileNumber"})
                Fields << QString::fromLatin1(Column) + u'=' + Query->AsString(Column);
            auto Files = Module.OpenQuery(u"Select * From SourceFile Where VersionID = ? Order By DisplayOrder"_s,
                                          {Query->AsString("ID")});
            while (Files->Next()) {
                QString Row;
                for (const char *Column : {"FileName", "GitBlob", "NominalLines", "SourceLines", "FileMD5", "FileSize",
                                           "FileLastWriteTime", "DisplayOrder"})
                    Row += Files->AsString(Column) + u'|';
                Fields << Row;
            }
        }
        return Result;
    }

    // A repository of three commits: files (one with a CR already, and a link), then
    // .gitattributes holding AAttributes, then an edit; its work tree as a checkout writes it.
    QString ConversionRepository(const QStringList &AConfig, const QByteArray &AAttributes)
    {
        const QString Repo = FTemp.filePath(u"conversions%1"_s.arg(++FSerial));
        const auto Git = [&](const QStringList &AArguments, qint64 ATime = 0) {
            return RunGit(Repo, AArguments, ATime);
        };
        const auto Write = [&](const QString &AName, const QByteArray &AContent) {
            WriteTestFile(Repo + u'/' + AName, AContent);
        };
        if (!QDir().mkpath(Repo))
            qFatal("cannot make the repository");
        Git({u"init"_s, u"-q"_s, u"-b"_s, u"main"_s});
        for (const QString &C : AConfig)
            Git({u"config"_s, C.section(u'=', 0, 0), C.section(u'=', 1)});
        const QByteArray A = "# $Id$\nx = 1\n\ny = 2  # two\n";
        Write(u"src/a.py"_s, A);
        Write(u"src/mixed.py"_s, "p = 1\r\nq = 2\n");
        Write(u"src/b.js"_s, "var b; // b\n/* TODO */\n");
        Write(u"web/site.css"_s, "body { color: red; }\n");
        // Converted, where at all, by the attributes of the file it leads to.
        if (!QFile::link(u"b.js"_s, Repo + u"/src/alias.py"_s))
            qFatal("cannot make a link");
        CommitAll(Repo, u"files"_s, CFirstTime);
        // Only the files named: git would read the others again with the new attributes.
        Write(u".gitattributes"_s, AAttributes);
        Git({u"add"_s, u".gitattributes"_s});
        Git({u"commit"_s, u"-q"_s, u"-m"_s, u"attributes"_s}, CFirstTime + 100);
        // Without its CR the last commit's work tree is clean also where mixed.py is text.
        Write(u"src/a.py"_s, A + "z = 3\n");
        Write(u"src/mixed.py"_s, "p = 1\nq = 2\n");
        Git({u"add"_s, u"src/a.py"_s, u"src/mixed.py"_s});
        Git({u"commit"_s, u"-q"_s, u"-m"_s, u"edit"_s}, CFirstTime + 200);
        FreshCheckout(Repo, u"main"_s);
        Git({u"checkout"_s, u"-q"_s, u"main"_s});
        return Repo;
    }

    // ACommit checked out into an empty work tree: git rewrites no file it takes for unchanged.
    static void FreshCheckout(const QString &ARepo, const QString &ACommit)
    {
        RunGit(ARepo, {u"checkout"_s, u"-q"_s, u"-f"_s, u"--detach"_s, ACommit});
        for (const QFileInfo &Entry :
             QDir(ARepo).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            if (Entry.fileName() != u".git"_s)
                QVERIFY(Entry.isDir() && !Entry.isSymLink() ? QDir(Entry.filePath()).removeRecursively()
                                                            : QFile::remove(Entry.filePath()));
        RunGit(ARepo, {u"reset"_s, u"-q"_s, u"--hard"_s});
    }

    QStringList VersionNames(const QString &AData)
    {
        QStringList Names = Values(Json(AData, {u"versions"_s}).value(u"versions"_s).toArray(), u"Name"_s);
        std::reverse(Names.begin(), Names.end()); // oldest first
        return Names;
    }

    QString Short(const QString &ASubject) const { return FCommits.value(ASubject).left(10); }

    // The day ADays after CFirstTime's, as --since takes it.
    static QString Day(int ADays)
    {
        return QDateTime::fromSecsSinceEpoch(CFirstTime + ADays * 86400).date().toString(u"yyyy-MM-dd"_s);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FTemp.isValid());
        FRepo = FTemp.filePath(u"repo"_s);
        QVERIFY(QDir().mkpath(FRepo));
        Git({u"init"_s, u"-q"_s, u"-b"_s, u"main"_s});
        const QByteArray A1 = "# first\nx = 1\n\ny = 2  # two\n";
        Write(u"src/a.py"_s, A1);
        Write(u"src/b.js"_s, "var b; // b\n/* TODO */\n");
        Write(u"web/site.css"_s, "body { color: red; }\n");
        Write(u"src/.hidden.py"_s, "h = 1\n");
        Write(u"README.md"_s, "read me\n");
        Commit(u"add sources"_s);
        Write(u"src/a.py"_s, A1 + "z = 3\n");
        Commit(u"edit a"_s);
        Write(u"README.md"_s, "read me again\n");
        Commit(u"readme only"_s);
        QVERIFY(QFile::remove(FRepo + u"/src/b.js"_s));
        Write(u"src/c.py"_s, A1); // content counted before
        Commit(u"delete b, add c"_s);
        QVERIFY(QDir().mkpath(FRepo + u"/lib"_s));
        Git({u"mv"_s, u"src/c.py"_s, u"lib/c.py"_s});
        Commit(u"rename c"_s);
        Write(u"README.md"_s, "release\n");
        Commit(u"release"_s);
        Git({u"tag"_s, u"v1.0"_s});
        Write(u"gen/g.py"_s, "g = 1\n");
        Commit(u"generated"_s);
        Write(u".gitignore"_s, "gen/\n");
        Commit(u"ignore generated"_s);
        Git({u"checkout"_s, u"-q"_s, u"-b"_s, u"side"_s});
        Write(u"src/side.py"_s, "s = 1\n");
        Commit(u"side work"_s);
        Git({u"checkout"_s, u"-q"_s, u"main"_s});
        Write(u"src/a.py"_s, "a = 3\n");
        Commit(u"main work"_s);
        Git({u"merge"_s, u"-q"_s, u"--no-ff"_s, u"-m"_s, u"merge side"_s, u"side"_s},
            CFirstTime + 100 * FCommits.size());
        FCommits.insert(u"merge side"_s, QString::fromLatin1(Git({u"rev-parse"_s, u"HEAD"_s})));
        MakeReleases();
        FRootNames = QStringList{Short(u"add sources"_s),
                                 Short(u"edit a"_s),
                                 Short(u"delete b, add c"_s),
                                 Short(u"rename c"_s),
                                 u"v1.0"_s,
                                 Short(u"generated"_s),
                                 Short(u"ignore generated"_s),
                                 Short(u"main work"_s),
                                 Short(u"merge side"_s)};
    }

    // Each imported version holds what a count of its commit checked out gives, and the work tree
    // that is checked out is not taken for changed.
    void versionsAreCountsOfCheckouts_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("skipped");
        QTest::newRow("repository") << QString() << FRootNames << 1;
        QTest::newRow("subfolder")
            << u"src"_s << QStringList{Short(u"add sources"_s), Short(u"edit a"_s), Short(u"delete b, add c"_s),
                                       Short(u"rename c"_s),    u"v1.0"_s,          Short(u"main work"_s),
                                       Short(u"merge side"_s)}
            << 3;
    }

    void versionsAreCountsOfCheckouts()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, names);
        QFETCH(int, skipped);
        const QString Data = NewProject(folder);
        const QJsonObject Imported = Json(Data, {u"history"_s, u"import"_s});
        QCOMPARE(Values(Imported.value(u"imported"_s).toArray(), u"Name"_s), names);
        QCOMPARE(Imported.value(u"skipped"_s).toInt(), skipped);
        QCOMPARE(VersionNames(Data), names);
        const TRun Check = Run(Data, {u"check"_s});
        QVERIFY2(Check.ExitCode == 0, Check.Out.constData());

        const QString Folder = folder.isEmpty() ? FRepo : FRepo + u'/' + folder;
        const QString Head = QString::fromLatin1(Git({u"rev-parse"_s, u"HEAD"_s}));
        for (const QJsonValue &Item : Imported.value(u"imported"_s).toArray()) {
            const QJsonObject V = Item.toObject();
            const QString Commit = V.value(u"Commit"_s).toString();
            QCOMPARE(Commit.size(), 40);
            Git({u"checkout"_s, u"-q"_s, u"--detach"_s, Commit});
            const QJsonArray Counted = Json(Data, {u"count"_s, Folder}).value(u"files"_s).toArray();
            const QJsonObject Stored = Json(Data, {u"files"_s, V.value(u"Name"_s).toString()});
            const QJsonArray Files = Stored.value(u"files"_s).toArray();
            QVERIFY2(Counted.size() == Files.size(), qPrintable(V.value(u"Name"_s).toString()));
            for (qsizetype I = 0; I < Files.size(); ++I) {
                QJsonObject A = Files[I].toObject(), B = Counted[I].toObject();
                // A checkout writes its files now; the import takes the commit's time.
                A.remove(u"FileLastWriteTime"_s);
                B.remove(u"FileLastWriteTime"_s);
                QCOMPARE(A, B);
            }
            const qint64 Time =
                QDateTime::fromString(V.value(u"CountTime"_s).toString(), u"yyyy-MM-dd hh:mm:ss"_s).toSecsSinceEpoch();
            QCOMPARE(Time, qint64(Git({u"log"_s, u"-1"_s, u"--format=%ct"_s, Commit}).toLongLong()));
            QCOMPARE(Stored.value(u"version"_s).toObject().value(u"Comment"_s).toString(),
                     QString::fromUtf8(Git({u"log"_s, u"-1"_s, u"--format=%s"_s, Commit})));
            if (!Files.isEmpty() && Commit != Head)
                QCOMPARE(Files[0].toObject().value(u"FileLastWriteTime"_s).toString(),
                         V.value(u"CountTime"_s).toString());
        }
        Git({u"checkout"_s, u"-q"_s, u"main"_s});
    }

    // The newest version keeps the work tree's times for the files checked out as committed; they
    // were written after its count time, the commit's, so size and time cannot vouch for them: the
    // check reads them again. Unchanged, the project stays unchanged; an edit that keeps their size
    // and time is seen, and the next count stores it.
    void checkedOutFilesAreReadAgain()
    {
        const QString Data = NewProject();
        QVERIFY(Ok(Run(Data, {u"history"_s, u"import"_s})));
        QCOMPARE(Run(Data, {u"check"_s}).ExitCode, 0);
        const QString A = FRepo + u"/src/a.py"_s;
        const QDateTime Time = QFileInfo(A).lastModified();
        QVERIFY(Time.toSecsSinceEpoch() > CFirstTime + 86400);
        const auto Put = [&](const QByteArray &AContent) {
            WriteTestFile(A, AContent);
            QFile File(A);
            return File.open(QIODevice::ReadWrite) && File.setFileTime(Time, QFileDevice::FileModificationTime);
        };
        const auto Restore = qScopeGuard([&] { Put("a = 3\n"); });
        QVERIFY(Put("# = 3\n"));
        QCOMPARE(Run(Data, {u"check"_s}).ExitCode, 3);
        QVERIFY(Ok(Run(Data, {u"recount"_s})));
        QCOMPARE(Run(Data, {u"check"_s}).ExitCode, 0);
        QStringList Lines;
        for (const QJsonValue &F : Json(Data, {u"files"_s}).value(u"files"_s).toArray())
            if (F.toObject().value(u"DisplayName"_s).toString() == u"/src/a.py"_s)
                Lines << QString::number(F.toObject().value(u"SourceLines"_s).toInt()) + u'/'
                        + QString::number(F.toObject().value(u"CommentLines"_s).toInt());
        QCOMPARE(Lines, QStringList{u"0/1"_s});
    }

    // Files read as a checkout writes them, by the attributes of each commit and the configuration:
    // a history of three commits (files, then attributes, then an edit), each imported version
    // compared with a fresh checkout of its commit. A file with a CR already tells the text
    // conversion from the automatic one; a working-tree-encoding is not applied but named.
    void checkoutConversions_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("config");
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<int>("versions");
        QTest::addColumn<QStringList>("unconverted");
        // The files of the last commit stored with a conversion after their blob's id.
        QTest::addColumn<QStringList>("converted");
        const QByteArray Eol = "*.js eol=crlf\nmixed.py text eol=crlf\n";
        const QString AutoCrlf = u"core.autocrlf=true"_s;
        QTest::newRow("eol attribute") << QString() << QStringList() << Eol << 3 << QStringList()
                                       << QStringList{u"src/alias.py+crlf"_s, u"src/b.js+crlf"_s,
                                                      u"src/mixed.py+crlf"_s};
        QTest::newRow("eol attribute above the project")
            << u"src"_s << QStringList() << Eol << 3 << QStringList()
            << QStringList{u"alias.py+crlf"_s, u"b.js+crlf"_s, u"mixed.py+crlf"_s};
        QTest::newRow("text=auto, eol for other files")
            << QString() << QStringList() << QByteArray("* text=auto\n*.bat eol=crlf\n") << 2 << QStringList()
            << QStringList();
        QTest::newRow("autocrlf, one file not text")
            << QString() << QStringList{AutoCrlf} << QByteArray("b.js -text\n") << 3 << QStringList()
            << QStringList{u"src/a.py+autocrlf"_s, u"src/mixed.py+autocrlf"_s, u"web/site.css+autocrlf"_s};
        QTest::newRow("autocrlf, then text")
            << QString() << QStringList{AutoCrlf} << QByteArray("*.py text\n") << 3 << QStringList()
            << QStringList{u"src/a.py+crlf"_s, u"src/alias.py+autocrlf"_s, u"src/b.js+autocrlf"_s,
                           u"src/mixed.py+crlf"_s, u"web/site.css+autocrlf"_s};
        QTest::newRow("ident") << QString() << QStringList() << QByteArray("*.py ident\n") << 3 << QStringList()
                               << QStringList{u"src/a.py+ident"_s, u"src/mixed.py+ident"_s};
        QTest::newRow("working-tree-encoding")
            << QString() << QStringList{AutoCrlf} << QByteArray("site.css working-tree-encoding=UTF-16LE\n") << 3
            << QStringList{u"web/site.css"_s}
            << QStringList{u"src/a.py+autocrlf"_s, u"src/alias.py+autocrlf"_s, u"src/b.js+autocrlf"_s,
                           u"src/mixed.py+autocrlf"_s};
    }

    void checkoutConversions()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, config);
        QFETCH(QByteArray, attributes);
        QFETCH(int, versions);
        QFETCH(QStringList, unconverted);
        QFETCH(QStringList, converted);
        const QString Repo = ConversionRepository(config, attributes);
        const auto Git = [&](const QStringList &AArguments) { return RunGit(Repo, AArguments); };

        const QString Folder = folder.isEmpty() ? Repo : Repo + u'/' + folder;
        const QString Data = NewProjectOn(Folder);
        const TRun Import = Run(Data, {u"history"_s, u"import"_s});
        QVERIFY2(Ok(Import), Import.Err.constData());
        const int Skipped = 3 - versions;
        QString Summary = u"Imported %1 versions (%2)."_s.arg(versions).arg(
            Skipped == 0 ? u"0 commits skipped"_s
                : Skipped == 1
                ? u"1 commit skipped: it changed no counted file or was imported before"_s
                : u"%1 commits skipped: they changed no counted file or were imported before"_s.arg(Skipped));
        if (!unconverted.isEmpty())
            Summary +=
                u" 1 file was counted as committed, without the working-tree-encoding a checkout applies: %1."_s.arg(
                    unconverted.join(u", "_s));
        QCOMPARE(QString::fromUtf8(Import.Out).trimmed(), Summary);
        if (unconverted.isEmpty()) {
            const TRun Check = Run(Data, {u"check"_s});
            QVERIFY2(Check.ExitCode == 0, Check.Out.constData());
        }
        {
            SetDataFolderOverride(Data + u'/');
            TMainDataModule Module;
            QVERIFY(Module.InitialInstance());
            const std::unique_ptr<TQuery> Q = Module.OpenQuery(
                u"Select FileName, GitBlob From SourceFile Where VersionID In "
                "(Select ID From ProjectVersion Where GitCommit = ?) Order By DisplayOrder"_s,
                {QString::fromLatin1(Git({u"rev-parse"_s, u"HEAD"_s}))});
            QStringList Converted;
            while (Q->Next())
                if (Q->AsString("GitBlob").size() > 40)
                    Converted << Q->AsString("FileName").mid(Folder.size() + 1) + Q->AsString("GitBlob").mid(40);
            SetDataFolderOverride(QString());
            QCOMPARE(Converted, converted);
        }

        const QStringList Names = VersionNames(Data);
        QCOMPARE(Names.size(), versions);
        for (const QString &Name : Names) {
            const QString Commit = QString::fromLatin1(Git({u"rev-parse"_s, Name}));
            const bool WithAttributes = Git({u"log"_s, u"-1"_s, u"--format=%s"_s, Commit}) != "files";
            FreshCheckout(Repo, Commit);
            const QJsonArray Counted = Json(Data, {u"count"_s, Folder}).value(u"files"_s).toArray();
            const QJsonArray Files = Json(Data, {u"files"_s, Name}).value(u"files"_s).toArray();
            QCOMPARE(Files.size(), Counted.size());
            for (qsizetype I = 0; I < Files.size(); ++I) {
                QJsonObject Stored = Files[I].toObject(), Checked = Counted[I].toObject();
                Stored.remove(u"FileLastWriteTime"_s);
                Checked.remove(u"FileLastWriteTime"_s);
                const QString Path = Stored.value(u"DisplayName"_s).toString().mid(1);
                if (WithAttributes && unconverted.contains(Path)) {
                    // Counted as committed.
                    QCOMPARE(
                        Stored.value(u"FileSize"_s).toInteger(),
                        Git({u"cat-file"_s, u"-s"_s, Commit + u':' + (folder.isEmpty() ? Path : folder + u'/' + Path)})
                            .toLongLong());
                    QVERIFY(Stored.value(u"FileSize"_s) != Checked.value(u"FileSize"_s));
                    continue;
                }
                QCOMPARE(Stored, Checked);
            }
        }
    }

    // Converted content imported before is taken from the store under the id and its conversion:
    // a stored count that is marked shows up in a later commit, and the count of the same blob
    // unconverted is not taken for it.
    void convertedContentFromTheStore()
    {
        const QString Repo = ConversionRepository({}, "*.js eol=crlf\n");
        const QString Data = NewProjectOn(Repo);
        QVERIFY(Ok(Run(Data, {u"history"_s, u"import"_s, u"HEAD~1"_s})));
        const QString Blob = QString::fromLatin1(RunGit(Repo, {u"rev-parse"_s, u"HEAD:src/b.js"_s}));
        {
            SetDataFolderOverride(Data + u'/');
            TMainDataModule Module;
            QVERIFY(Module.InitialInstance());
            const QString Update = u"Update SourceFile Set NominalLines = ? Where GitBlob = ? And FileName = ?"_s;
            QCOMPARE(Module.ExecQuery(Update, {555, Blob, Repo + u"/src/b.js"_s}), 1);
            QCOMPARE(Module.ExecQuery(Update, {999, Blob + u"+crlf"_s, Repo + u"/src/b.js"_s}), 1);
            SetDataFolderOverride(QString());
        }
        QVERIFY(Ok(Run(Data, {u"history"_s, u"import"_s})));
        QStringList Lines;
        for (const QJsonValue &F : Json(Data, {u"files"_s, VersionNames(Data).last()}).value(u"files"_s).toArray())
            if (F.toObject().value(u"DisplayName"_s) == u"/src/b.js"_s)
                Lines << QString::number(F.toObject().value(u"NominalLines"_s).toInt());
        QCOMPARE(Lines, QStringList{u"999"_s});
    }

    // Which commits are taken, and a second import that finds nothing new.
    void commitsTaken_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("skipped");
        QTest::newRow("tags only") << QStringList{u"--tags-only"_s} << QStringList{u"v1.0"_s} << 0;
        QTest::newRow("newest two") << QStringList{u"--max-count"_s, u"2"_s}
                                    << QStringList{Short(u"main work"_s), Short(u"merge side"_s)} << 0;
        QTest::newRow("up to a revision") << QStringList{u"v1.0"_s} << FRootNames.mid(0, 5) << 1;
        const QDate NextDay = QDateTime::fromSecsSinceEpoch(CFirstTime).date().addDays(1);
        QTest::newRow("since a later day")
            << QStringList{u"--since"_s, NextDay.toString(u"yyyy-MM-dd"_s)} << QStringList() << 0;
    }

    void commitsTaken()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, names);
        QFETCH(int, skipped);
        const QString Data = NewProject();
        QJsonObject Result = Json(Data, QStringList{u"history"_s, u"import"_s} + arguments);
        QCOMPARE(Values(Result.value(u"imported"_s).toArray(), u"Name"_s), names);
        QCOMPARE(Result.value(u"skipped"_s).toInt(), skipped);
        // Again: everything was imported before.
        Result = Json(Data, QStringList{u"history"_s, u"import"_s} + arguments);
        QCOMPARE(Result.value(u"imported"_s).toArray().size(), 0);
        QCOMPARE(Result.value(u"skipped"_s).toInt(), skipped + int(names.size()));
        QCOMPARE(VersionNames(Data), names);
    }

    void summaryLine()
    {
        const QString Data = NewProject();
        TRun R = Run(Data, {u"history"_s, u"import"_s});
        QVERIFY(Ok(R));
        // The reason is part of the line: a bare number of skipped commits reads like commits lost.
        QCOMPARE(R.Out, "Imported 9 versions (1 commit skipped: it changed no counted file or was imported before).\n");
        R = Run(Data, {u"history"_s, u"import"_s, u"--tags-only"_s});
        QCOMPARE(R.Out, "Imported 0 versions (1 commit skipped: it changed no counted file or was imported before).\n");
        R = Run(Data, {u"history"_s, u"import"_s});
        QCOMPARE(R.Out,
                 "Imported 0 versions (10 commits skipped: they changed no counted file or were imported "
                 "before).\n");
    }

    // A name another version has is kept apart by the commit's id.
    void takenName()
    {
        const QString Data = NewProject();
        QVERIFY(Ok(Run(Data, {u"recount"_s, u"--name"_s, u"v1.0"_s})));
        const QJsonObject Result = Json(Data, {u"history"_s, u"import"_s, u"--tags-only"_s});
        QCOMPARE(Values(Result.value(u"imported"_s).toArray(), u"Name"_s),
                 QStringList{u"v1.0 (%1)"_s.arg(FCommits.value(u"release"_s).left(10))});
        // The count of today stays the newest version.
        QCOMPARE(VersionNames(Data).last(), u"v1.0"_s);
    }

    // An import that stops keeps what it stored; the next one goes on and ends where a whole one would.
    void stoppedImportContinues()
    {
        const QString Data = NewProject();
        SetDataFolderOverride(Data + u'/');
        {
            TQMKManager M(TDatabaseErrors::deRaise);
            M.Counters().AddStandardCounters();
            TStoppingListener Stop(4); // at "rename c": three versions stored
            QCOMPARE(M.Project().Path(), FRepo);
            try {
                THistoryImport(M, {}, &Stop).Execute();
                QFAIL("not stopped");
            } catch (const EQMKError &E) {
                QCOMPARE(E.Message(), u"stopped"_s);
            }
            QCOMPARE(M.ProjectVersionList().Count(), 3);
        }
        SetDataFolderOverride(QString());
        QCOMPARE(VersionNames(Data), FRootNames.mid(0, 3));
        const QJsonObject Result = Json(Data, {u"history"_s, u"import"_s});
        QCOMPARE(Values(Result.value(u"imported"_s).toArray(), u"Name"_s), FRootNames.mid(3));
        QCOMPARE(Result.value(u"skipped"_s).toInt(), 4);
        QCOMPARE(VersionNames(Data), FRootNames);
        QVERIFY(Run(Data, {u"check"_s}).ExitCode == 0);
    }

    // An import that fails on a commit keeps the versions stored before it, in the file for good.
    void failedImportKeepsWhatItStored()
    {
        const QString Copy = FTemp.filePath(u"broken%1"_s.arg(++FSerial));
        RunGit(FTemp.path(), {u"clone"_s, u"-q"_s, u"--no-hardlinks"_s, FRepo, Copy});
        // The content that "edit a" brings, gone from the repository's objects.
        const QString Blob = QString::fromLatin1(
            RunGit(Copy, {u"rev-parse"_s, FCommits.value(u"edit a"_s) + u":src/a.py"_s}));
        QVERIFY(QFile::remove(Copy + u"/.git/objects/"_s + Blob.left(2) + u'/' + Blob.mid(2)));
        const QString Data = NewProjectOn(Copy);
        const TRun R = Run(Data, {u"history"_s, u"import"_s});
        QCOMPARE(R.ExitCode, 1);
        QVERIFY2(R.Err.contains(Blob.toLatin1()), R.Err.constData());
        QCOMPARE(VersionNames(Data), FRootNames.mid(0, 1));
    }

    // Content imported before is taken from the store, not counted again: a stored count that is
    // marked shows up where the same content comes back under another name.
    void contentIsCountedOnce()
    {
        const QString Data = NewProject();
        QVERIFY(Ok(Run(Data, {u"history"_s, u"import"_s, FCommits.value(u"add sources"_s)})));
        const QString Blob = QString::fromLatin1(
            Git({u"rev-parse"_s, FCommits.value(u"add sources"_s) + u":src/a.py"_s}));
        {
            SetDataFolderOverride(Data + u'/');
            TMainDataModule Module;
            QVERIFY(Module.InitialInstance());
            QCOMPARE(Module.ExecQuery(u"Update SourceFile Set NominalLines = 999 Where GitBlob = ?"_s, {Blob}), 1);
            SetDataFolderOverride(QString());
        }
        QVERIFY(Ok(Run(Data, {u"history"_s, u"import"_s})));
        const QJsonArray Files = Json(Data, {u"files"_s, Short(u"delete b, add c"_s)}).value(u"files"_s).toArray();
        QStringList Lines;
        for (const QJsonValue &F : Files)
            Lines << F.toObject().value(u"DisplayName"_s).toString() + u'='
                    + QString::number(F.toObject().value(u"NominalLines"_s).toInt());
        QCOMPARE(Lines, (QStringList{u"/src/a.py=5"_s, u"/src/c.py=999"_s, u"/web/site.css=1"_s}));
    }

    // Stored versions keep the figures of the rules they were counted by, and their content is not
    // taken for content of today's rules; --recount counts imported commits again (the newest N
    // with --max-count), and each keeps its name, comment and times.
    void recountTakesTodaysRules()
    {
        const QString Data = NewProject();
        QVERIFY(Ok(Run(Data, {u"history"_s, u"import"_s})));
        const QJsonArray Before = Json(Data, {u"versions"_s}).value(u"versions"_s).toArray();
        {
            SetDataFolderOverride(Data + u'/');
            TMainDataModule Module;
            QVERIFY(Module.InitialInstance());
            Module.ExecQuery(u"Update SourceFile Set NominalLines = 999, CountRules = '0'"_s);
            Module.ExecQuery(u"Update ProjectVersion Set NominalLines = 999"_s);
            SetDataFolderOverride(QString());
        }
        const auto Lines = [&] {
            QList<int> Result;
            for (const QJsonValue &V : Json(Data, {u"versions"_s}).value(u"versions"_s).toArray())
                Result.append(V.toObject().value(u"NominalLines"_s).toInt());
            return Result;
        };
        QJsonObject Result = Json(Data, {u"history"_s, u"import"_s});
        QCOMPARE(Result.value(u"recounted"_s).toInt(), 0);
        QCOMPARE(Result.value(u"skipped"_s).toInt(), 10);
        QCOMPARE(Lines(), QList<int>(9, 999));
        QCOMPARE(Run(Data, {u"check"_s}).ExitCode, 3);

        Result = Json(Data, {u"history"_s, u"import"_s, u"--recount"_s, u"--max-count"_s, u"2"_s});
        QCOMPARE(Result.value(u"imported"_s).toArray().size(), 0);
        QCOMPARE(Result.value(u"recounted"_s).toInt(), 2);
        QCOMPARE(Lines().mid(2), QList<int>(7, 999));
        QCOMPARE(Run(Data, {u"check"_s}).ExitCode, 0);

        const TRun R = Run(Data, {u"history"_s, u"import"_s, u"--recount"_s});
        QVERIFY(Ok(R));
        QCOMPARE(R.Out,
                 "Imported 0 versions and counted 9 again (1 commit skipped: it changed no counted file or "
                 "was imported before).\n");
        QCOMPARE(Json(Data, {u"versions"_s}).value(u"versions"_s).toArray(), Before);
        QCOMPARE(Run(Data, {u"check"_s}).ExitCode, 0);
    }

    // Tags only: every tag that the revision reaches through any parent, by count time; a tag of a
    // tree and one on a branch never merged are left out.
    void tagsThroughAnyParent_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("all") << QStringList() << QStringList{u"v0.9"_s, u"v1.0.1"_s, u"v2.0"_s};
        QTest::newRow("newest two") << QStringList{u"--max-count"_s, u"2"_s} << QStringList{u"v1.0.1"_s, u"v2.0"_s};
        QTest::newRow("since the third day")
            << QStringList{u"--since"_s, Day(3)} << QStringList{u"v1.0.1"_s, u"v2.0"_s};
        QTest::newRow("up to the merge") << QStringList{u"main~1"_s} << QStringList{u"v0.9"_s, u"v1.0.1"_s};
        QTest::newRow("the unmerged branch") << QStringList{u"unmerged"_s} << QStringList{u"v0.9"_s, u"v-experiment"_s};
    }

    void tagsThroughAnyParent()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, names);
        const QString Data = NewProjectOn(FReleases);
        const QJsonObject Result = Json(Data, QStringList{u"history"_s, u"import"_s, u"--tags-only"_s} + arguments);
        QCOMPARE(Values(Result.value(u"imported"_s).toArray(), u"Name"_s), names);
        QCOMPARE(VersionNames(Data), names);
    }

    // A version's count time is its committer time, or a millisecond after its first parent's when
    // that is not earlier; the committer time is kept. Whatever an import takes, and however often
    // it stops, each commit gets the same times and rows.
    void timesAreTheCommitsOwn_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("stopAfter"); // versions stored before an import is stopped; -1: never
        QTest::addColumn<int>("versions");
        QTest::newRow("all") << QStringList() << -1 << 6;
        QTest::newRow("since the second day") << QStringList{u"--since"_s, Day(2)} << -1 << 3;
        QTest::newRow("newest three") << QStringList{u"--max-count"_s, u"3"_s} << -1 << 3;
        QTest::newRow("tags only") << QStringList{u"--tags-only"_s} << -1 << 3;
        QTest::newRow("stopped and resumed") << QStringList() << 3 << 6;
    }

    void timesAreTheCommitsOwn()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, stopAfter);
        QFETCH(int, versions);
        if (FWholeReleases.isEmpty()) {
            const QString Whole = NewProjectOn(FReleases);
            QVERIFY(Ok(Run(Whole, {u"history"_s, u"import"_s})));
            QVERIFY(Ok(Run(Whole, {u"history"_s, u"import"_s, u"--tags-only"_s})));
            FWholeReleases = StoredVersions(Whole);
        }
        const QString Data = NewProjectOn(FReleases);
        if (stopAfter >= 0) {
            SetDataFolderOverride(Data + u'/');
            TQMKManager M(TDatabaseErrors::deRaise);
            M.Counters().AddStandardCounters();
            std::atomic<bool> Stop = false;
            THistoryImportOptions Options;
            Options.Stop = &Stop;
            TStopAfterStored Listener(M, stopAfter, Stop);
            const THistoryImportResult Stopped = THistoryImport(M, Options, &Listener).Execute();
            SetDataFolderOverride(QString());
            QVERIFY(Stopped.Stopped);
            QCOMPARE(int(Stopped.Imported.size()), stopAfter);
            QVERIFY(ImportSummary(Stopped).startsWith(u"The import was stopped. Imported 3 versions"_s));
        }
        QVERIFY(Ok(Run(Data, QStringList{u"history"_s, u"import"_s} + arguments)));
        const QMap<QString, QStringList> Stored = StoredVersions(Data);
        QCOMPARE(Stored.size(), versions);
        for (auto It = Stored.begin(); It != Stored.end(); ++It)
            QCOMPARE(It.value(), FWholeReleases.value(It.key()));

        // "skewed" and "skewed again" were committed on the second day, after the third's "two".
        const auto Fields = [this](const QString &ARevision) {
            return FWholeReleases.value(QString::fromLatin1(RunGit(FReleases, {u"rev-parse"_s, ARevision})));
        };
        const auto Text = [](int ADays) {
            return QDateTime::fromSecsSinceEpoch(CFirstTime + ADays * 86400).toString(u"yyyy-MM-dd hh:mm:ss"_s);
        };
        QVERIFY2(Fields(u"main~3"_s).contains(u"CountTime="_s + Text(2) + u".001"_s),
                 qPrintable(Fields(u"main~3"_s).join(u' ')));
        QVERIFY2(Fields(u"main~2"_s).contains(u"CountTime="_s + Text(2) + u".002"_s),
                 qPrintable(Fields(u"main~2"_s).join(u' ')));
        QVERIFY(Fields(u"main~2"_s).contains(u"CommitTime="_s + Text(1)));
        QVERIFY(Fields(u"main"_s).contains(u"CountTime="_s + Text(5) + u".000"_s));
    }

    // versions --json gives each version's commit and committer time; a counted version has none.
    void versionsGiveTheirCommit()
    {
        const QString Data = NewProjectOn(FReleases);
        QVERIFY(Ok(Run(Data, {u"history"_s, u"import"_s, u"--max-count"_s, u"1"_s})));
        QVERIFY(Ok(Run(Data, {u"recount"_s, u"--force"_s, u"--name"_s, u"counted"_s})));
        const QJsonArray Versions = Json(Data, {u"versions"_s}).value(u"versions"_s).toArray();
        QCOMPARE(Versions.size(), 2);
        const QJsonObject Counted = Versions[0].toObject(), Imported = Versions[1].toObject();
        QVERIFY(Counted.value(u"Commit"_s).isNull());
        QVERIFY(Counted.value(u"CommitTime"_s).isNull());
        QCOMPARE(Imported.value(u"Commit"_s).toString(),
                 QString::fromLatin1(RunGit(FReleases, {u"rev-parse"_s, u"main"_s})));
        QCOMPARE(Imported.value(u"CommitTime"_s).toString(),
                 QDateTime::fromSecsSinceEpoch(CFirstTime + 5 * 86400).toString(u"yyyy-MM-dd hh:mm:ss"_s));
    }

    void refused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("folder"); // the project's: "repository", "plain" or "outer/gone"
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("not in a repository")
            << QStringList{u"history"_s, u"import"_s} << u"plain"_s << 1 << u"is not in a Git repository"_s;
        // Not the repository the folder was in, nor one above it: the folder is named.
        QTest::newRow("folder gone") << QStringList{u"history"_s, u"import"_s} << u"outer/gone"_s << 1
                                     << u"quillmark: Cannot read the folder \""_s + FTemp.filePath(u"outer/gone"_s)
                + u"\": No such file or directory\n"_s;
        QTest::newRow("unknown revision") << QStringList{u"history"_s, u"import"_s, u"no-such"_s} << u"repository"_s
                                          << 1 << u"Cannot find the revision \"no-such\""_s;
        QTest::newRow("bad date") << QStringList{u"history"_s, u"import"_s, u"--since"_s, u"yesterday"_s}
                                  << u"repository"_s << 2 << u"is not a date"_s;
        QTest::newRow("bad count") << QStringList{u"history"_s, u"import"_s, u"--max-count"_s, u"0"_s}
                                   << u"repository"_s << 2 << u"is not a positive number"_s;
        QTest::newRow("no subcommand") << QStringList{u"history"_s} << u"repository"_s << 2
                                       << u"usage: quillmark history"_s;
    }

    void refused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, folder);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QString Data;
        if (folder == u"repository") {
            Data = NewProject();
        } else {
            Data = FTemp.filePath(u"data%1"_s.arg(++FSerial));
            const QString Plain = FTemp.filePath(folder);
            QVERIFY(QDir().mkpath(Plain));
            QVERIFY(Ok(Run(Data, {u"project"_s, u"new"_s, u"P"_s, Plain})));
            if (folder == u"outer/gone") {
                // Inside a repository, which must not be taken for the project's.
                RunGit(FTemp.filePath(u"outer"_s), {u"init"_s, u"-q"_s});
                QVERIFY(QDir(Plain).removeRecursively());
            }
        }
        const TRun R = Run(Data, arguments);
        QCOMPARE(R.ExitCode, exitCode);
        QVERIFY2(R.Err.contains(message.toUtf8()), R.Err.constData());
        QVERIFY(VersionNames(Data).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHistoryImport)
#include "tst_HistoryImport.moc"
