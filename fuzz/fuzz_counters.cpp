// Any bytes, read as a source file by the counter of every language: no crash, the counts keep
// their invariants, and they are those of the reference counting.
#include "LanguageTableUtils.h"
#include "ReferenceCounterUtils.h"
#include "SettingsUtils.h"
#include "SourceFileDSClasses.h"
#include "SourceTextUtils.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    static const auto Counters = [] {
        SetDataFolderOverride(QStringLiteral("/nonexistent-data-folder")); // default extensions
        std::vector<std::unique_ptr<TMarkerCounter>> C;
        for (const TCounterLanguage &Language : CounterLanguages())
            C.push_back(std::make_unique<TMarkerCounter>(Language));
        return C;
    }();
    TSourceText Text;
    DecodeSourceText(std::string_view(reinterpret_cast<const char *>(AData), ASize), Text);
    for (const auto &Counter : Counters) {
        TSourceFile F;
        Counter->CountText(Text, F);
        if (F.NominalLines() != F.SourceLines() + F.CommentLines() + F.BlankLines() - F.MixedLines()
            || F.ToDoLines() > F.CommentLines() || F.MixedLines() > F.SourceLines()
            || (F.NominalLines() > 0) != (F.FileMD5().size() == 32))
            std::abort();
        const TReferenceCounts Expected = ReferenceCount(*Counter, Text);
        if (!(Expected
              == TReferenceCounts{F.NominalLines(), F.SourceLines(), F.CommentLines(), F.ToDoLines(), F.BlankLines(),
                                  F.MixedLines(), F.FileMD5()}))
            std::abort();
    }
    return 0;
}
