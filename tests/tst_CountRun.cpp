// The count run, its pool of counting threads and the modification check: reuse of unchanged
// files, totals, failures that store nothing, and checks that each answer for themselves.
#include "CheckModificationThreadClasses.h"
#include "CountListenerClasses.h"
#include "CountPoolClasses.h"
#include "CountThreadClasses.h"
#include "ErrorUtils.h"
#include "QMKManagerClasses.h"
#include "SettingsUtils.h"
#include "SourceScanUtils.h"
#include "TestFolderUtils.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utime.h>

using namespace Qt::StringLiterals;

namespace {

class TRecorder : public ICountListener
{
public:
    QStringList Calls;
    QSet<Qt::HANDLE> Threads;
    void InitializingStart() override { Record(QStringLiteral("start")); }
    void InitializingEnd(int ACount) override { Record(QStringLiteral("end %1").arg(ACount)); }
    void Counting(int AIndex, const QString &AFile) override
    {
        Record(QStringLiteral("%1 %2").arg(AIndex).arg(QFileInfo(AFile).fileName()));
    }

private:
    void Record(const QString &ACall)
    {
        Calls.append(ACall);
        Threads.insert(QThread::currentThreadId());
    }
};

// Claims ".bad" files and fails on each the way it is told.
class TFailingCounter : public IBaseCounter
{
public:
    enum TFailure { fNone, fQMKError, fStdError, fOther, fAllocation };
    TFailure Failure = fNone;

    void CountSourceFile(TSourceFile &) const override
    {
        switch (Failure) {
        case fNone: break;
        case fQMKError: throw EQMKError(QStringLiteral("broken counter"));
        case fStdError: throw std::runtime_error("broken counter");
        case fOther: throw 42;
        case fAllocation: throw std::bad_alloc();
        }
    }
    void CountSourceBytes(std::string_view, TSourceFile &AFile) const override { CountSourceFile(AFile); }
    QString GetName() const override { return QStringLiteral("Failing"); }
    QString RulesKey() const override { return {}; }
    const QStringList &GetExts() const override { return FExts; }
    void SetExts(const QString &) override {}
    bool HasLineComments() const override { return false; }
    const QStringList &GetToDos() const override { return FToDos; }
    void SetToDos(const QString &) override {}

private:
    QStringList FExts{QStringLiteral(".bad")};
    QStringList FToDos;
};

// Claims ".t" files and notes which threads count them (threads that come and go get new
// numbers even when the system reuses their identifiers); waits a little for names with "slow"
// and fails for names with "fail".
class TProbeCounter : public IBaseCounter
{
public:
    void CountSourceFile(TSourceFile &AFile) const override
    {
        static std::atomic<int> Serials{0};
        thread_local const int Serial = ++Serials;
        ++InFlight;
        {
            const std::lock_guard<std::mutex> Lock(FLock);
            FThreads.insert(Serial);
        }
        if (AFile.FileName().contains(u"slow"))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ++Counted;
        --InFlight;
        if (AFile.FileName().contains(u"fail"))
            throw EQMKError(AFile.FileName());
    }
    void CountSourceBytes(std::string_view, TSourceFile &AFile) const override { CountSourceFile(AFile); }
    QString GetName() const override { return QStringLiteral("Probe"); }
    QString RulesKey() const override { return {}; }
    const QStringList &GetExts() const override { return FExts; }
    void SetExts(const QString &) override {}
    bool HasLineComments() const override { return false; }
    const QStringList &GetToDos() const override { return FToDos; }
    void SetToDos(const QString &) override {}
    size_t Threads() const
    {
        const std::lock_guard<std::mutex> Lock(FLock);
        return FThreads.size();
    }

    mutable std::atomic<int> InFlight{0};
    mutable std::atomic<int> Counted{0};

private:
    QStringList FExts{QStringLiteral(".t")};
    QStringList FToDos;
    mutable std::mutex FLock;
    mutable std::set<int> FThreads;
};

// Records of the given names, and the plain pointers a pool takes.
struct TProbeFiles
{
    explicit TProbeFiles(const QStringList &ANames)
    {
        for (const QString &Name : ANames) {
            TSourceFile *F = List.Add(std::make_unique<TSourceFile>());
            F->SetFileName(Name);
            Records.push_back(F);
        }
    }
    TSourceFileList List;
    std::vector<TSourceFile *> Records;
};

QStringList ProbeNames(int ACount, const QString &APrefix = QStringLiteral("f"))
{
    QStringList Names;
    for (int I = 0; I < ACount; ++I)
        Names << QStringLiteral("/%1%2.t").arg(APrefix).arg(I);
    return Names;
}

} // namespace

class TestCountRun : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> FTemp;
    QString FProject;
    std::unique_ptr<TQMKManager> FManager;

    // New content of the same size, with the old write time put back.
    static void ReplaceQuietly(const QString &AFileName, const QByteArray &AContent)
    {
        const QFileInfo Before(AFileName);
        QCOMPARE(Before.size(), AContent.size());
        const time_t Time = time_t(Before.lastModified().toSecsSinceEpoch());
        WriteTestFile(AFileName, AContent);
        struct utimbuf Times = {Time, Time};
        QCOMPARE(::utime(QFile::encodeName(AFileName).constData(), &Times), 0);
    }

    static void SetTime(const QString &AFileName, qint64 ASecondsFromNow)
    {
        const time_t Time = time_t(QDateTime::currentSecsSinceEpoch() + ASecondsFromNow);
        struct utimbuf Times = {Time, Time};
        QCOMPARE(::utime(QFile::encodeName(AFileName).constData(), &Times), 0);
    }

    TQMKManager &M() { return *FManager; }

    int Rows(const char *ATable)
    {
        auto Q = M().DataModule().OpenQuery(
            QStringLiteral("Select count(*) As N From %1").arg(QString::fromLatin1(ATable)));
        Q->Next();
        return Q->AsInteger("N");
    }

    const TSourceFile *Newest(const QString &ADisplayName)
    {
        for (const auto &F : M().SourceFileList())
            if (F->DisplayName() == ADisplayName)
                return F.get();
        return nullptr;
    }

    bool CheckModified() { return TCheckModificationThread(M()).Execute(); }

private Q_SLOTS:
    void init()
    {
        FTemp = std::make_unique<QTemporaryDir>();
        SetDataFolderOverride(FTemp->filePath(QStringLiteral("data")));
        FProject = FTemp->filePath(QStringLiteral("project"));
        WriteTestFile(FProject + QStringLiteral("/a.py"), "x = 1\n# c\n\n");
        WriteTestFile(FProject + QStringLiteral("/lib/b.js"), "var b; // TODO: x\n");
        WriteTestFile(FProject + QStringLiteral("/notes.txt"), "not counted\n");
        // Written long before the counts: only then can a count tell them unchanged without reading.
        for (const char *Name : {"/a.py", "/lib/b.js", "/notes.txt"})
            SetTime(FProject + QLatin1String(Name), -3600);
        FManager = std::make_unique<TQMKManager>();
        M().Counters().AddStandardCounters();
        M().NewProject(QStringLiteral("P"), FProject, QString());
    }

    void cleanup() { FManager.reset(); }

    void countStoresVersionAndFiles()
    {
        TRecorder Recorder;
        TCountThread(M(), &Recorder).Execute();
        QCOMPARE(Recorder.Calls, (QStringList{u"start"_s, u"end 2"_s, u"0 a.py"_s, u"1 b.js"_s}));
        const TProjectVersion &V = *M().LastVersion();
        QCOMPARE(V.FileNumber(), 2);
        QCOMPARE(V.NominalLines(), 4);
        QCOMPARE(V.SourceLines(), 2);
        QCOMPARE(V.CommentLines(), 2);
        QCOMPARE(V.ToDoLines(), 1);
        QCOMPARE(V.BlankLines(), 1);
        QCOMPARE(V.MixedLines(), 1);
        QVERIFY(V.Name().isEmpty()); // named afterwards
        QCOMPARE(V.Path(), FProject);
        const TSourceFile *B = Newest(QStringLiteral("/lib/b.js"));
        QVERIFY(B);
        QCOMPARE(B->VersionID(), V.ID());
        QCOMPARE(B->DisplayOrder(), 2);
        QCOMPARE(B->MixedLinesRatio(), 100.0);
        QCOMPARE(Rows("SourceFile"), 2);
        // What a fresh start reads back is what the run kept in memory.
        const QString BID = B->ID();
        FManager = std::make_unique<TQMKManager>();
        QCOMPARE(M().SourceFileList().Count(), 2);
        QCOMPARE(M().SourceFileList().Items(1)->ID(), BID);
        QCOMPARE(M().SourceFileList().Items(1)->ToDoLinesRatio(), 100.0);
    }

    void unchangedFilesAreCopied()
    {
        TCountThread(M(), nullptr).Execute();
        const TSourceFile OldA = *Newest(QStringLiteral("/a.py"));
        QVERIFY(!CheckModified());
        // Same name, size and time: the stored figures are copied, the content is not read.
        ReplaceQuietly(FProject + QStringLiteral("/a.py"), "# 1xx\n# c\n\n");
        QVERIFY(!CheckModified());
        TCountThread(M(), nullptr).Execute();
        const TSourceFile &NewA = *Newest(QStringLiteral("/a.py"));
        QCOMPARE(NewA.FileMD5(), OldA.FileMD5());
        QCOMPARE(NewA.SourceLines(), 1);
        QVERIFY(NewA.ID() != OldA.ID());
        QCOMPARE(NewA.VersionID(), M().LastVersion()->ID());
        QCOMPARE(M().ProjectVersionList().Items(0)->NominalLines(), M().ProjectVersionList().Items(1)->NominalLines());

        // A new write time makes it count again, and now the new content shows.
        SetTime(FProject + QStringLiteral("/a.py"), -7200);
        QVERIFY(CheckModified());
        TCountThread(M(), nullptr).Execute();
        QCOMPARE(Newest(QStringLiteral("/a.py"))->SourceLines(), 0);
        QVERIFY(Newest(QStringLiteral("/a.py"))->FileMD5() != OldA.FileMD5());
    }

    // An edit that keeps the size is told by the write time, to the second (in its two-second steps).
    void sameSizeEditIsCounted_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::newRow("2 seconds later") << 2;
        QTest::newRow("40 seconds later") << 40;
        QTest::newRow("40 seconds earlier") << -40;
    }

    void sameSizeEditIsCounted()
    {
        QFETCH(int, seconds);
        TCountThread(M(), nullptr).Execute();
        const TSourceFile OldA = *Newest(u"/a.py"_s);
        const QString A = FProject + u"/a.py"_s;
        const qint64 Old = QFileInfo(A).lastModified().toSecsSinceEpoch() & ~qint64(1);
        WriteTestFile(A, "# = 1\n# c\n\n");
        struct utimbuf Times = {time_t(Old + seconds), time_t(Old + seconds)};
        QCOMPARE(::utime(QFile::encodeName(A).constData(), &Times), 0);
        QVERIFY(CheckModified());
        TCountThread(M(), nullptr).Execute();
        const TSourceFile &NewA = *Newest(u"/a.py"_s);
        QCOMPARE(NewA.SourceLines(), 0);
        QCOMPARE(NewA.CommentLines(), 2);
        QVERIFY(NewA.FileMD5() != OldA.FileMD5());
        QCOMPARE(NewA.FileLastWriteTime(), GetFileLastWriteTime(A));
        QVERIFY(!CheckModified());
    }

    // The count time is taken before any file is read, so that a file written more than two
    // seconds before it cannot have changed after it was read; the count time that comes after all
    // the reading could not vouch for files written while the count ran.
    void countTimeIsWhenTheCountBegan()
    {
        struct TClock : ICountListener
        {
            TDateTime Listing = 0;
            void InitializingStart() override { Listing = DateTimeFromQDateTime(QDateTime::currentDateTime()); }
            void InitializingEnd(int) override
            {
                // The files are read from here on, in a later millisecond.
                const qint64 Start = QDateTime::currentMSecsSinceEpoch();
                while (QDateTime::currentMSecsSinceEpoch() <= Start + 1)
                    std::this_thread::yield();
            }
            void Counting(int, const QString &) override {}
        } Clock;
        TCountThread(M(), &Clock).Execute();
        const TDateTime Counted = M().LastVersion()->CountTime();
        QVERIFY(Counted > 0);
        QVERIFY(Counted <= Clock.Listing);
        FManager = std::make_unique<TQMKManager>(); // as stored
        QCOMPARE(DateTimeToMSecs(M().LastVersion()->CountTime()), DateTimeToMSecs(Counted));
    }

    // A file written in the last two seconds before a count, or after it, may have changed again
    // within its two-second step after the count read it: its size and time cannot tell, so the
    // check and the next count read it again.
    void recentFilesAreReadAgain_data()
    {
        QTest::addColumn<int>("countAfter"); // milliseconds from the file's write time to the count time
        QTest::addColumn<bool>("settled");
        QTest::newRow("written 3 s before the count") << 3000 << true;
        QTest::newRow("written 2 s before the count") << 2000 << false;
        QTest::newRow("written 1 s before the count") << 1000 << false;
        QTest::newRow("written after the count") << -5000 << false;
    }

    void recentFilesAreReadAgain()
    {
        QFETCH(int, countAfter);
        QFETCH(bool, settled);
        TCountThread(M(), nullptr).Execute();
        const TProjectVersion &V = *M().LastVersion();
        const TDateTime Written = Newest(u"/a.py"_s)->FileLastWriteTime();
        M().DataModule().ExecQuery(u"Update ProjectVersion Set CountTime = ? Where ID = ?"_s,
                                   {CountTimeToSQL(Written + countAfter / 86400000.0), V.ID()});
        FManager = std::make_unique<TQMKManager>();
        M().Counters().AddStandardCounters();
        QVERIFY(!CheckModified()); // read again, it is as counted
        ReplaceQuietly(FProject + u"/a.py"_s, "# = 1\n# c\n\n");
        QCOMPARE(CheckModified(), !settled);
        TCountThread(M(), nullptr).Execute();
        QCOMPARE(Newest(u"/a.py"_s)->SourceLines(), settled ? 1 : 0); // settled: copied unread
        QCOMPARE(Newest(u"/lib/b.js"_s)->SourceLines(), 1);
    }

    // The project's rules decide what is counted, and what the check looks at: a change to an
    // excluded file is no change; a change of the rules that changes the counted set is.
    void projectRulesDecideWhatIsCounted()
    {
        WriteTestFile(FProject + u"/.gitignore"_s, "build/\n*.min.js\n");
        WriteTestFile(FProject + u"/build/gen.py"_s, "x = 1\n");
        WriteTestFile(FProject + u"/lib/app.min.js"_s, "var a;\n");
        const auto Counted = [&] {
            QStringList Names;
            for (const auto &F : M().SourceFileList())
                Names << F->DisplayName();
            return Names;
        };
        TCountThread(M(), nullptr).Execute();
        QCOMPARE(Counted(), (QStringList{u"/a.py"_s, u"/lib/b.js"_s}));

        WriteTestFile(FProject + u"/build/gen.py"_s, "x = 1\ny = 2\n");
        QVERIFY(!CheckModified());

        TProject Edited;
        Edited.Clone(M().Project());
        Edited.SetExcludes({u"lib/"_s});
        M().InsertOrUpdateProject(Edited);
        M().Project().Clone(Edited);
        QVERIFY(CheckModified());
        TCountThread(M(), nullptr).Execute();
        QCOMPARE(Counted(), QStringList{u"/a.py"_s});

        // Off: every file with a counted extension, the project's own patterns still apply.
        Edited.SetUseIgnoreFiles(false);
        M().InsertOrUpdateProject(Edited);
        M().Project().Clone(Edited);
        QVERIFY(CheckModified());
        TCountThread(M(), nullptr).Execute();
        QCOMPARE(Counted(), (QStringList{u"/a.py"_s, u"/build/gen.py"_s}));
    }

    // A file rewritten after the folders were listed is stored with the size and time of the
    // bytes counted, not those the listing saw: the next check finds it unchanged.
    void fileChangedAfterListingIsStoredAsCounted()
    {
        struct TRewriter : ICountListener
        {
            QString File;
            void InitializingStart() override {}
            void InitializingEnd(int) override
            {
                WriteTestFile(File, "x = 1\ny = 2\nz = 3\n");
                SetTime(File, -3600);
            }
            void Counting(int, const QString &) override {}
        } Rewriter;
        Rewriter.File = FProject + u"/a.py"_s;
        TCountThread(M(), &Rewriter).Execute();
        const TSourceFile &A = *Newest(u"/a.py"_s);
        QCOMPARE(A.SourceLines(), 3);
        QCOMPARE(A.FileSize(), 18);
        QCOMPARE(A.FileLastWriteTime(), GetFileLastWriteTime(Rewriter.File));
        QVERIFY(!CheckModified());
    }

    void touchedFileKeepsItsFingerprint()
    {
        TCountThread(M(), nullptr).Execute();
        SetTime(FProject + QStringLiteral("/lib/b.js"), -7200);
        QVERIFY(CheckModified());
        TCountThread(M(), nullptr).Execute();
        TSourceCompareList Rows;
        M().RefreshSourceCompareList(Rows, M().ProjectVersionList().Items(0)->ID(),
                                     M().ProjectVersionList().Items(1)->ID());
        QVERIFY(std::none_of(Rows.begin(), Rows.end(), [](const auto &R) { return R->IsModified(); }));
    }

    // Figures made by rules the counter no longer has are out of date: the check says so, and the
    // next count reads those files again, and only those, and tells how many.
    void filesOfOlderRulesAreCountedAgain()
    {
        TCountThread(M(), nullptr).Execute();
        const QString Current = Newest(u"/a.py"_s)->CountRules();
        QVERIFY(!Current.isEmpty());
        QCOMPARE(Newest(u"/lib/b.js"_s)->CountRules(), M().Counters().CounterOf(u"b.js")->RulesKey());
        M().DataModule().ExecQuery(u"Update SourceFile Set CountRules = '0', SourceLines = 99 Where FileName Like ?"_s,
                                   {u"%a.py"_s});
        FManager = std::make_unique<TQMKManager>();
        M().Counters().AddStandardCounters();
        QVERIFY(CheckModified());

        TCountThread Run(M(), nullptr);
        Run.Execute();
        QCOMPARE(Run.Summary().RulesRecounted, 1);
        QCOMPARE(Newest(u"/a.py"_s)->SourceLines(), 1);
        QCOMPARE(Newest(u"/a.py"_s)->CountRules(), Current);
        QVERIFY(!CheckModified());
        TCountThread Again(M(), nullptr);
        Again.Execute();
        QCOMPARE(Again.Summary().RulesRecounted, 0);

        // The TODO markers are part of the rules: changed, that language's files are read again.
        WriteTestFile(FProject + u"/a.py"_s, "x = 1\n# todo c\n\n");
        SetTime(FProject + u"/a.py"_s, -600);
        M().CounterList().Items(0)->Counter()->SetToDos(u"# TODO;#TODO"_s);
        QVERIFY(CheckModified());
        TCountThread Marked(M(), nullptr);
        Marked.Execute();
        QCOMPARE(Marked.Summary().RulesRecounted, 0); // rewritten: read anyway, and not for its rules
        QCOMPARE(Newest(u"/a.py"_s)->ToDoLines(), 1);
        M().CounterList().Items(0)->Counter()->SetToDos(u"#TODO:"_s);
        QVERIFY(CheckModified());
        TCountThread Back(M(), nullptr);
        Back.Execute();
        QCOMPARE(Back.Summary().RulesRecounted, 1);
        QCOMPARE(Newest(u"/a.py"_s)->ToDoLines(), 0);
        QCOMPARE(Newest(u"/a.py"_s)->CountRules(), Current);

        QCOMPARE(TCountSummary().Note(), QString());
        QCOMPARE((TCountSummary{2, {}}.Note()),
                 u"2 unchanged files were counted again because the counting rules of their language changed."_s);
    }

    // A project counted before the program counted some of its languages (here: their extensions
    // taken away) takes their files in at the next count: the check reports it, the count says
    // which languages are new, and the versions stored before keep their figures.
    void languagesCountedFromTheNextCountOn()
    {
        WriteTestFile(FProject + u"/Main.java"_s, "class Main {} // x\n");
        WriteTestFile(FProject + u"/lib/util.el"_s, ";; util\n");
        const auto Language = [this](const char *AName) {
            return M().CounterList().FindItemByName(QString::fromLatin1(AName))->Counter();
        };
        Language("Java")->SetExts(QString());
        Language("Lisp")->SetExts(QString());
        M().UpdateExts();
        TCountThread First(M(), nullptr);
        First.Execute();
        QCOMPARE(First.Summary().NewLanguages, QStringList()); // the project's first version
        TCountThread(M(), nullptr).Execute();
        const qint64 Before = M().LastVersion()->NominalLines();
        const QString BeforeID = M().LastVersion()->ID();
        QVERIFY(!CheckModified());

        Language("Lisp")->SetExts(u".el"_s);
        Language("Java")->SetExts(u".java"_s);
        M().UpdateExts();
        QVERIFY(CheckModified());
        TCountThread Run(M(), nullptr);
        Run.Execute();
        QCOMPARE(Run.Summary().NewLanguages, (QStringList{u"Java"_s, u"Lisp"_s})); // in the table's order
        QCOMPARE(Run.Summary().Note(), u"Counted for the first time in this project: Java, Lisp."_s);
        QCOMPARE(Newest(u"/Main.java"_s)->MixedLines(), 1);
        QCOMPARE(M().LastVersion()->NominalLines(), Before + 2);
        TProjectVersionList Versions; // as stored
        M().RefreshProjectVersionList(Versions, 0, 0, QString(), QString());
        bool Kept = false;
        for (int I = 0; I < Versions.Count(); ++I)
            Kept |= Versions.Items(I)->ID() == BeforeID && Versions.Items(I)->NominalLines() == Before;
        QVERIFY(Kept);

        TCountThread Again(M(), nullptr);
        Again.Execute();
        QCOMPARE(Again.Summary().Note(), QString());
    }

    void otherCounterClaimsAnExtension()
    {
        TCountThread(M(), nullptr).Execute();
        M().CounterList().Items(0)->Counter()->SetExts(QString());
        M().CounterList().Items(1)->Counter()->SetExts(QStringLiteral(".js;.py"));
        M().UpdateExts();
        WriteTestFile(FProject + QStringLiteral("/new.py"), "// js now\n");
        TCountThread(M(), nullptr).Execute();
        QCOMPARE(Newest(QStringLiteral("/a.py"))->LangIndex(), 3); // unchanged: copied as stored
        QCOMPARE(Newest(QStringLiteral("/new.py"))->LangIndex(), 5); // counted by its new counter
        QCOMPARE(Newest(QStringLiteral("/new.py"))->CommentLines(), 1);
    }

    void emptyAndVanishedDirectories()
    {
        QVERIFY(CheckModified()); // files, but no version yet
        const QString Empty = FTemp->filePath(QStringLiteral("empty"));
        QVERIFY(QDir().mkpath(Empty));
        M().ChangeProjectPath(Empty);
        QVERIFY(!CheckModified());
        TCountThread(M(), nullptr).Execute();
        QCOMPARE(M().LastVersion()->FileNumber(), 0);
        QCOMPARE(M().LastVersion()->NominalLines(), 0);

        // A folder below the project's that goes away takes its files with it.
        M().ChangeProjectPath(FProject);
        TCountThread(M(), nullptr).Execute();
        QVERIFY(QDir(FProject + u"/lib"_s).removeRecursively());
        QVERIFY(CheckModified());
        TCountThread(M(), nullptr).Execute();
        QCOMPARE(M().LastVersion()->FileNumber(), 1);
    }

    // A project whose folder is gone, or cannot be listed, is not a project without files: the
    // count and the check fail naming the folder, on the calling thread and on their own, and
    // nothing is stored. Once the folder is back, all is as before.
    void missingProjectFolderStoresNothing_data()
    {
        QTest::addColumn<bool>("fileInItsPlace");
        QTest::addColumn<QString>("reason");
        QTest::newRow("moved away") << false << u"No such file or directory"_s;
        QTest::newRow("a file in its place") << true << u"Not a directory"_s;
    }

    void missingProjectFolderStoresNothing()
    {
        QFETCH(bool, fileInItsPlace);
        QFETCH(QString, reason);
        TCountThread(M(), nullptr).Execute();
        const QString Before = M().LastVersion()->ID();
        const int Files = Rows("SourceFile");
        QVERIFY(QDir(FTemp->path()).rename(u"project"_s, u"moved"_s));
        if (fileInItsPlace)
            WriteTestFile(FProject, "x = 1\n");
        const QString Expected = u"Cannot read the folder \""_s + FProject + u"\": "_s + reason;

        for (const bool Force : {false, true}) {
            try {
                if (Force)
                    TCountThread(M(), nullptr).Execute();
                else
                    CheckModified();
                QFAIL("it went through");
            } catch (const EQMKError &E) {
                QCOMPARE(E.Message(), Expected);
            }
        }
        TCountThread Count(M(), nullptr);
        QSignalSpy Counted(&Count, &TCountThread::Completed);
        Count.Start();
        QVERIFY(Counted.wait(30000));
        QCOMPARE(Counted.at(0).at(0).toString(), Expected);
        QVERIFY(Count.wait(30000));
        TCheckModificationThread Check(M());
        QSignalSpy Checked(&Check, &TCheckModificationThread::Completed);
        Check.Start();
        QVERIFY(Checked.wait(30000));
        QCOMPARE(Checked.at(0).at(1).toString(), Expected);
        QVERIFY(Check.wait(30000));
        QCOMPARE(M().ProjectVersionList().Count(), 1);
        QCOMPARE(M().LastVersion()->ID(), Before);
        QCOMPARE(Rows("ProjectVersion"), 1);
        QCOMPARE(Rows("SourceFile"), Files);

        QFile::remove(FProject);
        QVERIFY(QDir(FTemp->path()).rename(u"moved"_s, u"project"_s));
        QVERIFY(!CheckModified());
    }

    // Names that are not UTF-8 are counted by their real bytes, stored in the same text each time:
    // the next check finds nothing changed, and a count copies the files' figures over.
    void undecodableNamesAreCountedAndKept()
    {
        const QByteArray Folder = QFile::encodeName(FProject) + "/d\xFF";
        QCOMPARE(::mkdir(Folder.constData(), 0700), 0);
        const QByteArray File = Folder + "/f\xFE.py";
        const int Fd = ::open(File.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(Fd >= 0);
        QCOMPARE(::write(Fd, "x = 1\n# c\n", 11), ssize_t(11));
        ::close(Fd);
        TCountThread(M(), nullptr).Execute();
        const QString Name = u"/d\\xFF/f\\xFE.py"_s;
        const TSourceFile *F = Newest(Name);
        QVERIFY(F);
        QCOMPARE(F->FileName(), FProject + Name);
        QCOMPARE(F->SourceLines(), 1);
        QCOMPARE(F->CommentLines(), 1);
        const QString ID = F->ID();

        // As read back by a fresh start: the same name, and no change.
        FManager = std::make_unique<TQMKManager>();
        M().Counters().AddStandardCounters();
        QVERIFY(Newest(Name));
        QCOMPARE(Newest(Name)->ID(), ID);
        QVERIFY(!CheckModified());
        TCountThread Run(M(), nullptr);
        Run.Execute();
        QCOMPARE(M().ProjectVersionList().Count(), 2);
        QCOMPARE(Newest(Name)->CommentLines(), 1);
        QCOMPARE(Run.Summary().RulesRecounted, 0);
    }

    // A pipe put in a file's place after the folders were listed fails the count at once, naming
    // the file; the count does not wait for a writer.
    void pipeInAFilesPlaceIsNotWaitedFor()
    {
        struct TPipeMaker : ICountListener
        {
            QString File;
            void InitializingStart() override {}
            void InitializingEnd(int) override
            {
                QFile::remove(File);
                QCOMPARE(::mkfifo(QFile::encodeName(File).constData(), 0600), 0);
            }
            void Counting(int, const QString &) override {}
        } PipeMaker;
        PipeMaker.File = FProject + u"/a.py"_s;
        // Should the count wait after all, a writer lets it go on, and the test fails.
        std::atomic<bool> Done = false, Released = false;
        std::thread Watch([&] {
            for (int I = 0; I < 200 && !Done; ++I)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            while (!Done) {
                const int Fd = ::open(QFile::encodeName(PipeMaker.File).constData(), O_WRONLY | O_NONBLOCK);
                if (Fd >= 0) {
                    Released = true;
                    ::close(Fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        QString Error;
        try {
            TCountThread(M(), &PipeMaker).Execute();
        } catch (const EQMKError &E) {
            Error = E.Message();
        }
        Done = true;
        Watch.join();
        QVERIFY(!Released);
        QCOMPARE(Error, u"Cannot read file \""_s + PipeMaker.File + u"\": not a regular file"_s);
        QCOMPARE(M().ProjectVersionList().Count(), 0);
    }

    void failedCountStoresNothing()
    {
        TCountThread(M(), nullptr).Execute();
        const QString Before = M().LastVersion()->ID();
        WriteTestFile(FProject + QStringLiteral("/z.py"), "x\n");
        const QString Broken = FProject + QStringLiteral("/zz.py");
        QVERIFY(QFile::link(FProject + QStringLiteral("/nowhere"), Broken));
        try {
            TCountThread(M(), nullptr).Execute();
            QFAIL("the count went through");
        } catch (const EQMKError &E) {
            QVERIFY2(E.Message().contains(Broken), qPrintable(E.Message()));
        }
        QCOMPARE(M().ProjectVersionList().Count(), 1);
        QCOMPARE(M().LastVersion()->ID(), Before);
        QCOMPARE(M().SourceFileList().Count(), 2);
        QCOMPARE(Rows("ProjectVersion"), 1);
        QCOMPARE(Rows("SourceFile"), 2);
    }

    void runsOnItsOwnThread()
    {
        TRecorder Recorder;
        TCountThread Thread(M(), &Recorder);
        QSignalSpy Done(&Thread, &TCountThread::Completed);
        Thread.start();
        QVERIFY(Done.wait(30000));
        QCOMPARE(Done.at(0).at(0).toString(), QString());
        QVERIFY(Thread.wait(30000));
        QVERIFY(!Recorder.Threads.contains(QThread::currentThreadId()));
        QCOMPARE(M().ProjectVersionList().Count(), 1);

        // A failure reaches the caller as a message.
        QVERIFY(QFile::link(FProject + QStringLiteral("/nowhere"), FProject + QStringLiteral("/gone.py")));
        TCountThread Failing(M(), nullptr);
        QSignalSpy Failed(&Failing, &TCountThread::Completed);
        Failing.start();
        QVERIFY(Failed.wait(30000));
        QVERIFY(Failed.at(0).at(0).toString().contains(QStringLiteral("gone.py")));
        Failing.wait();
        QCOMPARE(M().ProjectVersionList().Count(), 1);
    }

    // Whatever fails, on whichever thread, reaches the caller as the run's error and nothing is
    // stored; on its own thread the run reports it instead of ending the program.
    void failuresReachTheCaller_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("counter: program error") << int(TFailingCounter::fQMKError) << u"broken counter"_s;
        QTest::newRow("counter: standard exception") << int(TFailingCounter::fStdError) << u"broken counter"_s;
        QTest::newRow("counter: anything else") << int(TFailingCounter::fOther) << u"An unexpected error occurred"_s;
        QTest::newRow("counter: out of memory")
            << int(TFailingCounter::fAllocation) << u"Cannot count \"<project>/lib/x.bad\": not enough memory"_s;
        QTest::newRow("folder that cannot be listed") << int(TFailingCounter::fNone) << u"Cannot list folder"_s;
    }

    void failuresReachTheCaller()
    {
        QFETCH(int, failure);
        QFETCH(QString, message);
        message.replace(u"<project>"_s, FProject);
        TFailingCounter Counter;
        Counter.Failure = TFailingCounter::TFailure(failure);
        M().AddCounter(&Counter);
        TCountThread(M(), nullptr).Execute();
        const int Files = Rows("SourceFile");
        WriteTestFile(FProject + QStringLiteral("/lib/x.bad"), "x\n");
        std::unique_ptr<TTooDeepFolder> Deep;
        if (Counter.Failure == TFailingCounter::fNone)
            Deep = std::make_unique<TTooDeepFolder>(FProject);

        try {
            TCountThread(M(), nullptr).Execute();
            QFAIL("the count went through");
        } catch (const EQMKError &E) {
            QVERIFY2(E.Message().startsWith(message), qPrintable(E.Message()));
        }
        TCountThread Thread(M(), nullptr);
        QSignalSpy Done(&Thread, &TCountThread::Completed);
        Thread.Start();
        QVERIFY(Done.wait(30000));
        QVERIFY2(Done.at(0).at(0).toString().startsWith(message), qPrintable(Done.at(0).at(0).toString()));
        QVERIFY(Thread.wait(30000));

        QCOMPARE(M().ProjectVersionList().Count(), 1);
        QCOMPARE(Rows("ProjectVersion"), 1);
        QCOMPARE(Rows("SourceFile"), Files);
    }

    // A check that fails has no answer: it does not pass for one that found no change, neither
    // on the calling thread nor on its own.
    void failedCheckAnswersNothing()
    {
        TCountThread(M(), nullptr).Execute();
        const TTooDeepFolder Deep(FProject);
        QVERIFY_THROWS_EXCEPTION(EQMKError, CheckModified());

        M().SetProjectIsModified(true);
        TCheckModificationThread Check(M());
        QSignalSpy Done(&Check, &TCheckModificationThread::Completed);
        Check.Start();
        QVERIFY(Done.wait(30000));
        QCOMPARE(Done.at(0).at(0).toBool(), false);
        const QString Error = Done.at(0).at(1).toString();
        QVERIFY2(Error.startsWith(QStringLiteral("Cannot list folder \"") + Deep.Root()), qPrintable(Error));
        QVERIFY(!M().ProjectIsModified());
    }

    // The pool's threads serve every chunk of a run: however many chunks, no more threads count
    // than the pool was given.
    void poolKeepsItsThreads()
    {
        TProbeCounter Probe;
        TCounterRegistry Registry;
        Registry.AddCounter(&Probe);
        {
            TCountPool Pool(Registry, 3);
            for (int Chunk = 0; Chunk < 20; ++Chunk) {
                TProbeFiles Files(ProbeNames(8, QStringLiteral("c%1-").arg(Chunk)));
                Pool.CountFiles(Files.Records);
            }
            Pool.CountFiles({});
        }
        QCOMPARE(Probe.Counted.load(), 160);
        QVERIFY2(Probe.Threads() <= 3, QByteArray::number(qulonglong(Probe.Threads())));
    }

    // When files fail, the error of the first failing one in list order is raised, once nothing
    // is being counted any more, even when a later one failed first; the pool goes on serving.
    void poolRaisesFirstFailureInListOrder()
    {
        TProbeCounter Probe;
        TCounterRegistry Registry;
        Registry.AddCounter(&Probe);
        TCountPool Pool(Registry, 4);
        QStringList Names = ProbeNames(16);
        Names[2] = QStringLiteral("/slow-fail.t");
        Names[9] = QStringLiteral("/fail.t");
        Names[12] = QStringLiteral("/slow.t");
        TProbeFiles Failing(Names);
        try {
            Pool.CountFiles(Failing.Records);
            QFAIL("the files were counted");
        } catch (const EQMKError &E) {
            QCOMPARE(E.Message(), QStringLiteral("/slow-fail.t"));
        }
        QCOMPARE(Probe.InFlight.load(), 0);

        TProbeFiles Good(ProbeNames(10, QStringLiteral("g")));
        const int Before = Probe.Counted.load();
        Pool.CountFiles(Good.Records);
        QCOMPARE(Probe.Counted.load() - Before, 10);
    }

    // Files counted while they are being found: the first ones on a thread of their own before
    // the finding ends, each once; the error of the first failing one in the order found, whether
    // counted early or late; an error of the finding itself raised once nothing is counted.
    void countWhileFinding_data()
    {
        QTest::addColumn<QList<int>>("failing");
        QTest::addColumn<int>("finderFailsAt");
        QTest::addColumn<QString>("error");
        QTest::newRow("all counted") << QList<int>{} << -1 << QString();
        QTest::newRow("late failure") << QList<int>{500} << -1 << u"/f500-fail.t"_s;
        QTest::newRow("early failure before a late one") << QList<int>{500, 10} << -1 << u"/f10-fail.t"_s;
        QTest::newRow("finder fails") << QList<int>{} << 300 << u"finder"_s;
    }

    void countWhileFinding()
    {
        QFETCH(QList<int>, failing);
        QFETCH(int, finderFailsAt);
        QFETCH(QString, error);
        TProbeCounter Probe;
        TCounterRegistry Registry;
        Registry.AddCounter(&Probe);
        QStringList Names = ProbeNames(600);
        for (const int I : failing)
            Names[I] = QStringLiteral("/f%1-fail.t").arg(I);
        TProbeFiles Files(Names);
        bool CountedEarly = false;
        QString Raised;
        try {
            TCountPool(Registry, 2).CountWhileFinding([&](const TFoundFile &AFound) {
                for (int I = 0; I < Files.List.Count(); ++I) {
                    if (I == finderFailsAt)
                        throw EQMKError(QStringLiteral("finder"));
                    AFound(*Files.Records[size_t(I)]);
                    if (I == 299) {
                        QDeadlineTimer Deadline(10000);
                        while (Probe.Counted.load() == 0 && !Deadline.hasExpired())
                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        CountedEarly = Probe.Counted.load() > 0;
                    }
                }
            });
        } catch (const EQMKError &E) {
            Raised = E.Message();
        }
        QCOMPARE(Raised, error);
        QCOMPARE(Probe.InFlight.load(), 0);
        QVERIFY(CountedEarly);
        if (finderFailsAt < 0)
            QCOMPARE(Probe.Counted.load(), 600);
    }

    void checksAnswerForThemselves()
    {
        TCountThread(M(), nullptr).Execute();
        WriteTestFile(FProject + QStringLiteral("/added.py"), "x\n");
        // The first check compares with the files as they were; the second with the new count.
        TCheckModificationThread First(M());
        TCountThread(M(), nullptr).Execute();
        TCheckModificationThread Second(M());
        QSignalSpy FirstDone(&First, &TCheckModificationThread::Completed);
        QSignalSpy SecondDone(&Second, &TCheckModificationThread::Completed);
        First.start();
        Second.start();
        QVERIFY(FirstDone.wait(30000) || FirstDone.count() == 1);
        QVERIFY(SecondDone.count() == 1 || SecondDone.wait(30000));
        QCOMPARE(FirstDone.at(0), (QVariantList{true, QString()}));
        QCOMPARE(SecondDone.at(0), (QVariantList{false, QString()}));
    }

    void modificationRules()
    {
        TCountThread(M(), nullptr).Execute();
        QVERIFY(QFile::rename(FProject + QStringLiteral("/a.py"), FProject + QStringLiteral("/A.py")));
        QVERIFY(CheckModified()); // a change of letter case is a new name
        QVERIFY(QFile::rename(FProject + QStringLiteral("/A.py"), FProject + QStringLiteral("/a.py")));
        QVERIFY(!CheckModified());
        QVERIFY(QFile::remove(FProject + QStringLiteral("/lib/b.js")));
        WriteTestFile(FProject + QStringLiteral("/c.css"), "a {}\n"); // one file gone, one added
        QVERIFY(CheckModified());
    }

    void killedCountLeavesNoTrace()
    {
        for (int I = 0; I < 400; ++I)
            WriteTestFile(FProject + QStringLiteral("/many/f%1.py").arg(I), QByteArray("x = 1\n").repeated(I + 1));
        TCountThread(M(), nullptr).Execute();
        const int Versions = Rows("ProjectVersion"), Files = Rows("SourceFile");
        for (int I = 0; I < 400; ++I)
            WriteTestFile(FProject + QStringLiteral("/many/f%1.py").arg(I), QByteArray("# c\n").repeated(I + 2));
        FManager.reset();

        QProcess Killed;
        Killed.start(QStringLiteral(QMK_KILLED_COUNT), {GetDataFolder()});
        QVERIFY(Killed.waitForFinished(60000));
        QCOMPARE(Killed.exitStatus(), QProcess::CrashExit);

        FManager = std::make_unique<TQMKManager>();
        QCOMPARE(Rows("ProjectVersion"), Versions);
        QCOMPARE(Rows("SourceFile"), Files);
        auto Check = M().DataModule().OpenQuery(QStringLiteral("Pragma integrity_check"));
        QVERIFY(Check->Next());
        QCOMPARE(Check->AsString("integrity_check"), QStringLiteral("ok"));
    }
};

QTEST_GUILESS_MAIN(TestCountRun)
#include "tst_CountRun.moc"
