// The fingerprints of the files named in LIST (separated by NUL characters), all read and counted
// into memory first, computed on one core: line by line (the scalar way), in each kind of vector
// lanes the processor has (in batches of up to 32 files of like size, as a count makes them), and
// for comparison MD5 of each file's bytes alone. Prints the seconds and megabytes per second of
// each, and fails when a way gives another fingerprint than the scalar one.
//   qmk_fingerprint_bench DATA LIST    (bench/fingerprint_bench.sh)
#include "BaseCounterClasses.h"
#include "LineFingerprintClasses.h"
#include "MarkerCounterClasses.h"
#include "SettingsUtils.h"
#include "SourceFileDSClasses.h"
#include "SourceTextUtils.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <deque>

namespace {

struct TFile
{
    TPendingFingerprint Pending;
    QString Scalar;
};

double Seconds(QElapsedTimer &ATimer)
{
    return double(ATimer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication App(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: qmk_fingerprint_bench DATA LIST\n");
        return 2;
    }
    SetDataFolderOverride(QString::fromLocal8Bit(argv[1]));
    TCounterRegistry Registry;
    Registry.AddStandardCounters();
    QFile List(QString::fromLocal8Bit(argv[2]));
    if (!List.open(QIODevice::ReadOnly))
        return 1;
    std::deque<TFile> Files; // not moved: the lines point into the texts
    double Bytes = 0;
    for (const QByteArray &Name : List.readAll().split('\0')) {
        const auto *Counter = dynamic_cast<const TMarkerCounter *>(Registry.CounterOf(QString::fromLocal8Bit(Name)));
        if (Name.isEmpty() || !Counter)
            continue;
        TFile &F = Files.emplace_back();
        ReadSourceBytes(QString::fromLocal8Bit(Name), F.Pending.Bytes);
        DecodeSourceText(F.Pending.Bytes, F.Pending.Text);
        TSourceFile Record;
        Counter->CountText(F.Pending.Text, Record, &F.Pending.Lines);
        Bytes += double(F.Pending.Bytes.size());
    }
    std::vector<TFile *> BySize;
    for (TFile &F : Files)
        BySize.push_back(&F);
    std::stable_sort(BySize.begin(), BySize.end(),
                     [](const TFile *A, const TFile *B) { return A->Pending.Bytes.size() > B->Pending.Bytes.size(); });

    std::printf("%zu files, %.1f MB\n%-22s%10s%10s\n", Files.size(), Bytes / 1e6, "", "seconds", "MB/s");
    const auto Show = [&](const char *AName, double ASeconds) {
        std::printf("%-22s%10.3f%10.1f\n", AName, ASeconds, Bytes / 1e6 / ASeconds);
    };
    QElapsedTimer Timer;
    Timer.start();
    for (TFile &F : Files) {
        TLineFingerprint Fingerprint(F.Pending.Text.SingleByte);
        for (size_t I = 0; I < F.Pending.Lines.Count(); ++I)
            Fingerprint.Add(F.Pending.Lines.Line(I));
        F.Scalar = Fingerprint.Result();
    }
    Show("line by line", Seconds(Timer));

    int Failed = 0;
    for (const TFingerprintLanes Lanes : AvailableFingerprintLanes()) {
        Timer.restart();
        for (size_t First = 0; First < BySize.size(); First += 32) {
            std::vector<TFingerprintLines *> Batch;
            for (size_t I = First; I < std::min(BySize.size(), First + 32); ++I)
                Batch.push_back(&BySize[I]->Pending.Lines);
            ComputeFingerprints(Batch, Lanes);
        }
        const double Time = Seconds(Timer);
        static const char *const CNames[] = {"lanes: scalar", "lanes: AVX2", "lanes: AVX-512"};
        Show(CNames[int(Lanes)], Time);
        for (const TFile &F : Files)
            Failed += F.Pending.Lines.Result() != F.Scalar;
    }

    Timer.restart();
    for (const TFile &F : Files) {
        char Hex[32];
        HexDigest(F.Pending.Bytes.data(), F.Pending.Bytes.size(), Hex);
    }
    Show("MD5 of the bytes", Seconds(Timer));
    if (Failed)
        std::printf("FAIL: %d fingerprints differ from the scalar ones\n", Failed);
    return Failed ? 1 : 0;
}
