// The statistics record and its list: ratios, the same-file test, cloning and notifications.
#include "SourceFileDSClasses.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<TSourceFile> NewFile(const QString &AName, int ASize, TDateTime ATime)
{
    auto F = std::make_unique<TSourceFile>();
    F->SetFileName(AName);
    F->SetFileSize(ASize);
    F->SetFileLastWriteTime(ATime);
    return F;
}

const TDateTime CBase = EncodeDateTime(2024, 3, 9, 14, 5, 0);

} // namespace

class TestSourceFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ratios_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("nominal");
        QTest::addColumn<double>("ratio");
        QTest::newRow("7 of 9") << 7 << 9 << 77.78;
        QTest::newRow("1 of 800") << 1 << 800 << 0.13;
        QTest::newRow("1 of 3") << 1 << 3 << 33.33;
        QTest::newRow("2 of 3") << 2 << 3 << 66.67;
        QTest::newRow("1 of 8") << 1 << 8 << 12.5;
        QTest::newRow("all") << 5 << 5 << 100.0;
        QTest::newRow("none") << 0 << 7 << 0.0;
    }

    void ratios()
    {
        QFETCH(int, lines);
        QFETCH(int, nominal);
        QFETCH(double, ratio);
        TSourceFile F;
        F.SetNominalLines(nominal);
        F.SetSourceLines(lines);
        F.SetCommentLines(lines);
        F.SetToDoLines(lines);
        F.SetBlankLines(lines);
        F.SetMixedLines(lines);
        F.ComputeRatios();
        for (double R : {F.SourceLinesRatio(), F.CommentLinesRatio(), F.ToDoLinesRatio(), F.BlankLinesRatio(),
                         F.MixedLinesRatio()})
            QCOMPARE(R, ratio);
    }

    void roundingHalvesUp()
    {
        QCOMPARE(RoundRatio(0.125), 0.13);
        QCOMPARE(RoundRatio(12.5), 12.5);
        QCOMPARE(RoundRatio(1.005), 1.01); // a hair below the half in binary, still up
        QCOMPARE(RoundRatio(1.0049), 1.0);
    }

    void noLinesKeepsRatiosAtZero()
    {
        TSourceFile F;
        F.ComputeRatios();
        QCOMPARE(F.SourceLinesRatio(), 0.0);
        QCOMPARE(F.BlankLinesRatio(), 0.0);
    }

    void isSameFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("same");
        QTest::newRow("identical") << "/p/a.py" << 10 << 0.0 << true;
        QTest::newRow("51 seconds later") << "/p/a.py" << 10 << 51.0 << true;
        QTest::newRow("51 seconds earlier") << "/p/a.py" << 10 << -51.0 << true;
        QTest::newRow("52 seconds later") << "/p/a.py" << 10 << 52.0 << false;
        QTest::newRow("other size") << "/p/a.py" << 11 << 0.0 << false;
        QTest::newRow("name differs in case") << "/p/A.py" << 10 << 0.0 << false;
    }

    void isSameFile()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(double, seconds);
        QFETCH(bool, same);
        const std::unique_ptr<TSourceFile> A(NewFile(QStringLiteral("/p/a.py"), 10, CBase));
        const std::unique_ptr<TSourceFile> B(NewFile(name, size, CBase + seconds / 86400));
        B->SetFileMD5(QStringLiteral("other content")); // the fingerprint is not compared
        QCOMPARE(A->IsSameFile(*B), same);
        QCOMPARE(B->IsSameFile(*A), same);
    }

    void findAndDifferences()
    {
        TSourceFileList Stored, Scanned;
        QCOMPARE(Stored.FindSameFile(*NewFile(u"/p/a.py"_s, 1, CBase)), nullptr);
        QVERIFY(!Stored.HasDifferentFile(Scanned));

        Stored.Add(NewFile(u"/p/a.py"_s, 1, CBase));
        Stored.Add(NewFile(u"/p/b.py"_s, 2, CBase));
        Stored.Add(NewFile(u"/p/a.py"_s, 1, CBase + 0.0001)); // same name twice: the first one wins
        Scanned.Add(NewFile(u"/p/b.py"_s, 2, CBase));
        Scanned.Add(NewFile(u"/p/a.py"_s, 1, CBase + 0.0002));
        QCOMPARE(Stored.FindSameFile(*Scanned.Items(1)), Stored.Items(0));
        QVERIFY(Stored.HasDifferentFile(Scanned)); // counts differ
        Scanned.Add(NewFile(u"/p/a.py"_s, 1, CBase));
        QVERIFY(!Stored.HasDifferentFile(Scanned));
        Scanned.Items(0)->SetFileSize(3);
        QVERIFY(Stored.HasDifferentFile(Scanned));
    }

    void cloneAndNotify()
    {
        TSourceFileList Source, Copy;
        Source.SetBasePath(QStringLiteral("/p"));
        Source.Add(NewFile(u"/p/a.py"_s, 1, CBase));
        Source.Items(0)->SetFileMD5(QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
        Source.Add(NewFile(u"/p/b.py"_s, 2, CBase));
        Copy.SetBasePath(QStringLiteral("/other"));
        Copy.Add(NewFile(u"/old.py"_s, 9, CBase));

        QList<TListNotification> Seen;
        Copy.OnNotify = [&](void *, TListNotification AAction) { Seen.append(AAction); };
        Copy.Clone(Source);
        QCOMPARE(Seen,
                 (QList<TListNotification>{TListNotification::lnDeleted, TListNotification::lnAdded,
                                           TListNotification::lnAdded}));
        QCOMPARE(Copy.Count(), 2);
        QCOMPARE(Copy.BasePath(), QStringLiteral("/other"));
        QCOMPARE(Copy.Items(0)->FileMD5(), Source.Items(0)->FileMD5());
        QVERIFY(Copy.Items(0) != Source.Items(0));
        Copy.Items(0)->SetFileName(QStringLiteral("/changed.py"));
        QCOMPARE(Source.Items(0)->FileName(), QStringLiteral("/p/a.py"));

        Seen.clear();
        Copy.Insert(0, NewFile(u"/p/c.py"_s, 3, CBase));
        Copy.Delete(1);
        QCOMPARE(Copy.Items(0)->FileName(), QStringLiteral("/p/c.py"));
        QCOMPARE(Copy.Items(1)->FileName(), QStringLiteral("/p/b.py"));
        QCOMPARE(Seen, (QList<TListNotification>{TListNotification::lnAdded, TListNotification::lnDeleted}));
    }

    void dateTimes()
    {
        QCOMPARE(EncodeDateTime(1899, 12, 30, 0, 0, 0), 0.0);
        QCOMPARE(EncodeDateTime(1900, 1, 1, 12, 0, 0), 2.5);
        QCOMPARE(DateTimeToText(CBase), QStringLiteral("2024-03-09 14:05:00"));
        QCOMPARE(DateTimeToText(EncodeDateTime(2024, 3, 9, 23, 59, 58)), QStringLiteral("2024-03-09 23:59:58"));
        QVERIFY(DateTimeToText(0).isEmpty());
        QCOMPARE(DateTimeFromQDateTime(QDateTime(QDate(2024, 3, 9), QTime(14, 5))), CBase);
    }
};

QTEST_GUILESS_MAIN(TestSourceFile)
#include "tst_SourceFile.moc"
