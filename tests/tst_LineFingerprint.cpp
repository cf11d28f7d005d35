// The fingerprints of files side by side in vector lanes, against the same fingerprints line by
// line: every kind of lanes the processor has, on the test files, on lines of every length around
// the block borders of MD5, characters beyond ASCII, long lines, and batches of files of very
// different sizes; and a count whose fingerprints are made so, against one file at a time.
#include "BaseCounterClasses.h"
#include "CountFileUtils.h"
#include "CountPoolClasses.h"
#include "LineFingerprintClasses.h"
#include "SettingsUtils.h"
#include "SourceFileDSClasses.h"
#include "SourceTextUtils.h"
#include "TestFolderUtils.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <deque>

Q_DECLARE_METATYPE(TFingerprintLanes)

namespace {

// A file's lines kept as a counter keeps them, with the fingerprint made line by line.
struct TFile
{
    TSourceText Text;
    TFingerprintLines Lines;
    QString Expected;
};

void Fill(TFile &AFile, const std::vector<std::string> &ALines, bool ASingleByte)
{
    std::string All;
    for (const std::string &L : ALines)
        All += L;
    AFile.Text.Storage = All;
    AFile.Text.Text = AFile.Text.Storage;
    AFile.Text.SingleByte = ASingleByte;
    AFile.Lines.Reset(AFile.Text.Text, ASingleByte);
    TLineFingerprint Fingerprint(ASingleByte);
    size_t At = 0;
    for (const std::string &L : ALines) {
        const std::string_view Line = AFile.Text.Text.substr(At, L.size());
        AFile.Lines.Add(Line);
        Fingerprint.Add(Line);
        At += L.size();
    }
    AFile.Expected = Fingerprint.Result();
}

} // namespace

class TestLineFingerprint : public QObject
{
    Q_OBJECT

private:
    static void Check(std::deque<TFile> &AFiles, TFingerprintLanes ALanes)
    {
        std::vector<TFingerprintLines *> Lines;
        for (TFile &F : AFiles)
            Lines.push_back(&F.Lines);
        ComputeFingerprints(Lines, ALanes);
        for (size_t I = 0; I < AFiles.size(); ++I)
            if (AFiles[I].Lines.Result() != AFiles[I].Expected)
                QFAIL(qPrintable(QStringLiteral("file %1 of %2: %3 instead of %4")
                                     .arg(I)
                                     .arg(AFiles.size())
                                     .arg(AFiles[I].Lines.Result(), AFiles[I].Expected)));
    }

private Q_SLOTS:
    void lanes_data()
    {
        QTest::addColumn<TFingerprintLanes>("lanes");
        static const char *const CNames[] = {"scalar", "AVX2", "AVX-512"};
        for (const TFingerprintLanes L : AvailableFingerprintLanes())
            QTest::newRow(CNames[int(L)]) << L;
        QVERIFY(!AvailableFingerprintLanes().empty());
    }

    // One line of each length from 0 to 200 characters, first in a file of its own (no digest
    // before it) and then after another line: the messages of one, two and three blocks and the
    // lengths at which the padding moves to another block (55, 56, 64, 119, 120 with the digest).
    void blockBorders_data() { lanes_data(); }
    void blockBorders()
    {
        QFETCH(TFingerprintLanes, lanes);
        std::deque<TFile> Files;
        for (size_t N = 0; N <= 200; ++N) {
            const std::string Line(N, char('a' + N % 26));
            Fill(Files.emplace_back(), {Line}, false);
            Fill(Files.emplace_back(), {"x", Line}, false);
            Fill(Files.emplace_back(), {Line, Line, std::string(N / 2, '+')}, false);
        }
        Check(Files, lanes);
    }

    // Characters beyond ASCII in both byte forms, lines longer than the pieces a long line is
    // hashed in by the line-by-line way, files without lines among files of many lines.
    void formsAndSizes_data() { lanes_data(); }
    void formsAndSizes()
    {
        QFETCH(TFingerprintLanes, lanes);
        QRandomGenerator Random(20270105);
        std::deque<TFile> Files;
        for (int I = 0; I < 300; ++I) {
            std::vector<std::string> Lines;
            const int Count = I % 7 == 0 ? 0 : Random.bounded(I % 5 == 0 ? 2000 : 30);
            for (int J = 0; J < Count; ++J) {
                std::string L(size_t(Random.bounded(J % 50 == 0 ? 300 : 40)), 'q');
                for (char &C : L)
                    C = "ab /*\xC3\xA9\xE2\x82\xAC\x80"[Random.bounded(11)];
                Lines.push_back(L);
            }
            if (I % 97 == 1)
                Lines.push_back(std::string(200000, 'L') + "\xC3\xA9" + std::string(70000, 'M'));
            Fill(Files.emplace_back(), Lines, I % 3 == 0);
        }
        Check(Files, lanes);
    }

    // The test files and the counters' fixtures, counted by the count's pool (the fingerprints in
    // the widest lanes) and one by one (line by line): the same records.
    void countedFiles()
    {
        QTemporaryDir Data;
        SetDataFolderOverride(Data.path());
        TCounterRegistry Registry;
        Registry.AddStandardCounters();
        TSourceFileList Batched, Single;
        for (QDirIterator It(QStringLiteral(QMK_TEST_DATA), QDir::Files, QDirIterator::Subdirectories); It.hasNext();) {
            const QString Name = It.next();
            for (TSourceFileList *List : {&Batched, &Single}) {
                auto F = std::make_unique<TSourceFile>();
                F->SetFileName(Name);
                F->SetFileSize(int(QFileInfo(Name).size()));
                List->Add(std::move(F));
            }
        }
        std::vector<TSourceFile *> Records;
        for (int I = 0; I < Batched.Count(); ++I)
            Records.push_back(Batched.Items(I));
        TCountPool(Registry, 2).CountFiles(Records);
        int Counted = 0;
        for (int I = 0; I < Single.Count(); ++I) {
            CountFile(Registry, *Single.Items(I));
            QCOMPARE(Batched.Items(I)->FileMD5(), Single.Items(I)->FileMD5());
            QCOMPARE(Batched.Items(I)->NominalLines(), Single.Items(I)->NominalLines());
            QCOMPARE(Batched.Items(I)->CommentLines(), Single.Items(I)->CommentLines());
            Counted += !Single.Items(I)->FileMD5().isEmpty();
        }
        QVERIFY(Counted >= 14);
        SetDataFolderOverride(QString());
    }
};

QTEST_GUILESS_MAIN(TestLineFingerprint)
#include "tst_LineFingerprint.moc"
