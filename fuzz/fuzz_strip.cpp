// Enclosed spans stripped by the counters' fast ways and by the rule, step by step over the whole
// text: the same text is left. The first byte picks the pair of tags, the second how much is done
// by plain steps before the index takes over, and each further byte a piece of text, so that tags
// (and the characters they overlap in) are what the texts are made of.
#include "EnclosedStripUtils.h"
#include "ReferenceCounterUtils.h"
#include "StrippedTextClasses.h"

#include <cstdlib>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    static const std::string_view CTags[][2] = {{"'", "'"},           {"\"", "\""},   {"/*", "*/"}, {"<!--", "-->"},
                                                {"\"\"\"", "\"\"\""}, {"ab", "ba"},   {"aa", "aa"}, {"aba", "ab"},
                                                {"a", "b"},           {"abab", "bab"}};
    if (ASize < 2)
        return 0;
    const auto &[A, B] = CTags[AData[0] % std::size(CTags)];
    const size_t ScanWork = AData[1] < 128 ? 0 : AData[1] < 192 ? size_t(AData[1] - 128) : size_t(1) << 20;
    const std::string_view Pieces[] = {
        A, B, A.substr(0, 1), B.substr(0, 1), A.substr(A.size() - 1), B.substr(B.size() - 1), "x", " "};
    std::string Text;
    for (size_t I = 2; I < ASize && Text.size() < 4000; ++I)
        Text += Pieces[AData[I] % std::size(Pieces)];
    std::string Expected = Text;
    ReferenceStripAllEnclosed(Expected, A, B);
    TStrippedText Stripped(Text);
    StripEnclosedSpans(Stripped, A, B, ScanWork);
    if (Stripped.Text() != Expected || Stripped.Size() != Expected.size())
        std::abort();
    // Quotes also on their chain, whatever the length of the text.
    if (A.size() == 1 && A == B) {
        TStrippedText Chained(Text);
        StripQuotedSpans(Chained, A[0]);
        if (Chained.Text() != Expected)
            std::abort();
    }
    return 0;
}
