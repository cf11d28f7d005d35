// The statistics record and its list: ratios, the same-file test, cloning and notifications.
#include "SourceFileDSClasses.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Sets just the name, size and write time, the values the match tests vary; the rest keeps the
// defaults of a new record. The caller owns the result and can hand it straight to a list's Add or
// Insert.
std::unique_ptr<TSourceFile> NewFile(const QString &AName, int ASize, TDateTime ATime)
{
    auto F = std::make_unique<TSourceFile>();
    F->SetFileName(AName);
    F->SetFileSize(ASize);
    F->SetFileLastWriteTime(ATime);
    return F;
}

// A TDateTime counts days as a double, so the tests shift this moment by seconds divided by 86400
// and by a whole day with + 1.
const TDateTime CBase = EncodeDateTime(2024, 3, 9, 14, 5, 0);

} // namespace

class TestSourceFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Ratios are percentages rounded to two decimals: 7 of 9 is 77.777..., kept as 77.78, and 1 of
    // 800 is exactly 0.125, which has to go up to 0.13.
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
        // The nominal lines are the divisor for all five ratios. Each counter gets the same value,
        // so one expected number serves them all.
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
        // 0.125 has an exact binary form, so this is a true tie; rounding halves to even would
        // give 0.12.
        QCOMPARE(RoundRatio(0.125), 0.13);
        QCOMPARE(RoundRatio(12.5), 12.5);
        QCOMPARE(RoundRatio(1.005), 1.01); // a hair below the half in binary, still up
        // The counterpart of the case above: whatever lifts 1.005 over the half must be too small
        // to lift 1.0049 as well.
        QCOMPARE(RoundRatio(1.0049), 1.0);
    }

    void noLinesKeepsRatiosAtZero()
    {
        TSourceFile F;
        // With zero nominal lines a plain division would be 0/0 and give NaN, which would fail the
        // comparisons with 0.0.
        F.ComputeRatios();
        QCOMPARE(F.SourceLinesRatio(), 0.0);
        QCOMPARE(F.BlankLinesRatio(), 0.0);
    }

    // Same name, size and write time in whole seconds, and that time more than two seconds before
    // the count of the version the record belongs to; a file written later is unsettled.
    void matchFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<double>("seconds"); // the found file's time after the stored one's
        QTest::addColumn<double>("countAfter"); // the count time after the stored write time, in seconds
        QTest::addColumn<int>("match");
        const int Other = int(TFileMatch::fmOther), Same = int(TFileMatch::fmSame),
                  Unsettled = int(TFileMatch::fmUnsettled);
        QTest::newRow("identical, counted an hour later") << "/p/a.py" << 10 << 0.0 << 3600.0 << Same;
        QTest::newRow("the same second in other bits") << "/p/a.py" << 10 << 1e-7 << 3600.0 << Same;
        QTest::newRow("2 seconds later") << "/p/a.py" << 10 << 2.0 << 3600.0 << Other;
        QTest::newRow("40 seconds later") << "/p/a.py" << 10 << 40.0 << 3600.0 << Other;
        QTest::newRow("40 seconds earlier") << "/p/a.py" << 10 << -40.0 << 3600.0 << Other;
        QTest::newRow("other size") << "/p/a.py" << 11 << 0.0 << 3600.0 << Other;
        QTest::newRow("name differs in case") << "/p/A.py" << 10 << 0.0 << 3600.0 << Other;
        // The two-second limit is strict: 2.001 seconds is settled, exactly 2 is not. The extra
        // millisecond is far above the step of a double at this date, which is below a
        // microsecond, so rounding cannot blur the two rows.
        QTest::newRow("written 2.001 s before the count") << "/p/a.py" << 10 << 0.0 << 2.001 << Same;
        QTest::newRow("written 2 s before the count") << "/p/a.py" << 10 << 0.0 << 2.0 << Unsettled;
        QTest::newRow("written 1 s before the count") << "/p/a.py" << 10 << 0.0 << 1.0 << Unsettled;
        QTest::newRow("written at the count") << "/p/a.py" << 10 << 0.0 << 0.0 << Unsettled;
        QTest::newRow("written after the count") << "/p/a.py" << 10 << 0.0 << -30.0 << Unsettled;
        // A differing size decides before the age of the file is considered, so the answer is
        // fmOther and not fmUnsettled.
        QTest::newRow("recent and other size") << "/p/a.py" << 11 << 0.0 << 1.0 << Other;
    }

    void matchFile()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(double, seconds);
        QFETCH(double, countAfter);
        QFETCH(int, match);
        const std::unique_ptr<TSourceFile> Stored(NewFile(QStringLiteral("/p/a.py"), 10, CBase));
        const std::unique_ptr<TSourceFile> Found(NewFile(name, size, CBase + seconds / 86400));
        Found->SetFileMD5(QStringLiteral("other content")); // the fingerprint is not compared
        const TDateTime CountTime = CBase + countAfter / 86400;
        QCOMPARE(int(Stored->MatchFile(*Found, CountTime)), match);
        // IsSameFile folds three answers into two: an unsettled file counts as not the same.
        QCOMPARE(Stored->IsSameFile(*Found, CountTime), match == int(TFileMatch::fmSame));
        TSourceFileList List;
        // Add takes ownership, so the lists get copies and Stored and Found stay usable here.
        List.Add(std::make_unique<TSourceFile>(*Stored));
        TSourceFileList Scanned;
        Scanned.Add(std::make_unique<TSourceFile>(*Found));
        QCOMPARE(List.FindSameFile(*Found, CountTime) != nullptr, match == int(TFileMatch::fmSame));
        QCOMPARE(TSourceFileIndex(List).FindSameFile(*Found, CountTime) != nullptr, match == int(TFileMatch::fmSame));
        // Without a settle function an unsettled file counts as different, hence the test against
        // fmSame and not for fmOther.
        QCOMPARE(List.HasDifferentFile(Scanned, CountTime), match != int(TFileMatch::fmSame));
    }

    void findAndDifferences()
    {
        // A day after the write times, so every file here is settled and just name, size and time
        // decide.
        const TDateTime Counted = CBase + 1;
        TSourceFileList Stored, Scanned;
        QCOMPARE(Stored.FindSameFile(*NewFile(u"/p/a.py"_s, 1, CBase), Counted), nullptr);
        QVERIFY(!Stored.HasDifferentFile(Scanned, Counted));

        Stored.Add(NewFile(u"/p/a.py"_s, 1, CBase));
        Stored.Add(NewFile(u"/p/b.py"_s, 2, CBase));
        Stored.Add(NewFile(u"/p/a.py"_s, 1, CBase)); // same name twice: the first one wins
        Scanned.Add(NewFile(u"/p/b.py"_s, 2, CBase));
        Scanned.Add(NewFile(u"/p/a.py"_s, 1, CBase + 2.0 / 86400));
        QCOMPARE(Stored.FindSameFile(*Scanned.Items(1), Counted), nullptr);
        Scanned.Items(1)->SetFileLastWriteTime(CBase);
        // Compares pointers, not contents: Items(2) holds equal values, so only the address shows
        // that the first duplicate was returned. The index has to pick the same one.
        QCOMPARE(Stored.FindSameFile(*Scanned.Items(1), Counted), Stored.Items(0));
        QCOMPARE(TSourceFileIndex(Stored).FindSameFile(*Scanned.Items(1), Counted), Stored.Items(0));
        QVERIFY(Stored.HasDifferentFile(Scanned, Counted)); // counts differ
        // Now both lists hold three records, in the order a, b, a against b, a, a. They still do
        // not differ, so position plays no part.
        Scanned.Add(NewFile(u"/p/a.py"_s, 1, CBase));
        QVERIFY(!Stored.HasDifferentFile(Scanned, Counted));
        Scanned.Items(0)->SetFileSize(3);
        QVERIFY(Stored.HasDifferentFile(Scanned, Counted));
    }

    // Unsettled files are read (asked of the settle function) only once nothing else differs, and
    // differ unless it finds them the same.
    void unsettledFilesAreSettledLast()
    {
        TSourceFileList Stored, Scanned;
        for (const auto &[Name, Seconds] : {std::pair{u"/p/old.py"_s, 0.0}, {u"/p/new.py"_s, 60.0}}) {
            Stored.Add(NewFile(Name, 1, CBase + Seconds / 86400));
            Scanned.Add(NewFile(Name, 1, CBase + Seconds / 86400));
        }
        // old.py was written 61 seconds before this count and is settled; new.py, one second
        // before it, is not. That is why Asked holds new.py alone.
        const TDateTime Counted = CBase + 61.0 / 86400; // new.py was written a second before
        QStringList Asked;
        bool Answer = true;
        const auto Settle = [&](const TSourceFile &AStored, const TSourceFile &AFound) {
            Asked << AFound.FileName();
            return AStored.FileName() == AFound.FileName() && Answer;
        };
        QVERIFY(!Stored.HasDifferentFile(Scanned, Counted, Settle));
        QCOMPARE(Asked, QStringList{u"/p/new.py"_s});
        Answer = false;
        QVERIFY(Stored.HasDifferentFile(Scanned, Counted, Settle));
        QVERIFY(Stored.HasDifferentFile(Scanned, Counted)); // nothing to read it with
        Asked.clear();
        // old.py now differs by size, which is enough for an answer, so new.py must not be asked
        // about although it is still unsettled.
        Scanned.Items(0)->SetFileSize(2);
        QVERIFY(Stored.HasDifferentFile(Scanned, Counted, Settle));
        QVERIFY(Asked.isEmpty());
        // Answer is still false here, so a call to Settle would make the lists differ.
        QVERIFY(!Stored.HasDifferentFile(Stored, CBase + 1, Settle)); // a day later both are settled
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
        // Attached after Copy got its old record, so Seen starts with what Clone does: one
        // removal, then two additions.
        Copy.OnNotify = [&](void *, TListNotification AAction) { Seen.append(AAction); };
        Copy.Clone(Source);
        QCOMPARE(Seen,
                 (QList<TListNotification>{TListNotification::lnDeleted, TListNotification::lnAdded,
                                           TListNotification::lnAdded}));
        QCOMPARE(Copy.Count(), 2);
        // Clone replaces the records but leaves the target's own base path alone.
        QCOMPARE(Copy.BasePath(), QStringLiteral("/other"));
        QCOMPARE(Copy.Items(0)->FileMD5(), Source.Items(0)->FileMD5());
        QVERIFY(Copy.Items(0) != Source.Items(0));
        // Changing the copy must not reach the source, which shows that the records are separate
        // and not shared.
        Copy.Items(0)->SetFileName(QStringLiteral("/changed.py"));
        QCOMPARE(Source.Items(0)->FileName(), QStringLiteral("/p/a.py"));

        Seen.clear();
        Copy.Insert(0, NewFile(u"/p/c.py"_s, 3, CBase));
        // After the insertion the order is c, changed, b; index 1 is therefore the renamed record,
        // and c and b remain.
        Copy.Delete(1);
        QCOMPARE(Copy.Items(0)->FileName(), QStringLiteral("/p/c.py"));
        QCOMPARE(Copy.Items(1)->FileName(), QStringLiteral("/p/b.py"));
        QCOMPARE(Seen, (QList<TListNotification>{TListNotification::lnAdded, TListNotification::lnDeleted}));
    }

    void dateTimes()
    {
        QCOMPARE(EncodeDateTime(1899, 12, 30, 0, 0, 0), 0.0);
        // Day 0 is 30 December 1899, so 1 January 1900 is day 2 and noon adds 0.5.
        QCOMPARE(EncodeDateTime(1900, 1, 1, 12, 0, 0), 2.5);
        QCOMPARE(DateTimeToText(CBase), QStringLiteral("2024-03-09 14:05:00"));
        // The seconds come back from a fraction of a day that is inexact in binary; cutting it off
        // could show 57, and rounding too coarsely could reach the next day.
        QCOMPARE(DateTimeToText(EncodeDateTime(2024, 3, 9, 23, 59, 58)), QStringLiteral("2024-03-09 23:59:58"));
        // Zero stands for no time and gives an empty text, not the date of day 0.
        QVERIFY(DateTimeToText(0).isEmpty());
        // The QDateTime is in local time, and its clock reading is kept without a shift to UTC.
        QCOMPARE(DateTimeFromQDateTime(QDateTime(QDate(2024, 3, 9), QTime(14, 5))), CBase);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSourceFile)
#include "tst_SourceFile.moc"
