// Any bytes as several files' lines (a byte 0xFE ends a file, a line feed a line), their
// fingerprints made side by side in every kind of vector lanes the processor has: the same as line
// by line.
#include "LineFingerprintClasses.h"

#include <cstdlib>
#include <deque>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const std::string_view Input(reinterpret_cast<const char *>(AData), ASize);
    struct TFile
    {
        TFingerprintLines Lines;
        QString Expected;
    };
    std::deque<TFile> Files;
    for (size_t Start = 0; Start <= Input.size();) {
        const size_t End = std::min(Input.find('\xFE', Start), Input.size());
        const std::string_view Text = Input.substr(Start, End - Start);
        const bool SingleByte = Files.size() % 2;
        TFile &F = Files.emplace_back();
        F.Lines.Reset(Text, SingleByte);
        TLineFingerprint Fingerprint(SingleByte);
        for (size_t L = 0; L < Text.size();) {
            const size_t Break = std::min(Text.find('\n', L), Text.size());
            F.Lines.Add(Text.substr(L, Break - L));
            Fingerprint.Add(Text.substr(L, Break - L));
            L = Break + 1;
        }
        F.Expected = Fingerprint.Result();
        Start = End + 1;
    }
    std::vector<TFingerprintLines *> Lines;
    for (TFile &F : Files)
        Lines.push_back(&F.Lines);
    for (const TFingerprintLanes Lanes : AvailableFingerprintLanes()) {
        ComputeFingerprints(Lines, Lanes);
        for (const TFile &F : Files)
            if (F.Lines.Result() != F.Expected)
                std::abort();
    }
    return 0;
}
