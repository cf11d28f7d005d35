// Any bytes, read as a source file by each of the four counters: no crash, and the counts keep
// their invariants.
#include "CSSCounterClasses.h"
#include "HTMLCounterClasses.h"
#include "JavaScriptCounterClasses.h"
#include "PythonCounterClasses.h"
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
        C.push_back(std::make_unique<TPythonCounter>());
        C.push_back(std::make_unique<TJavaScriptCounter>());
        C.push_back(std::make_unique<TCSSCounter>());
        C.push_back(std::make_unique<THTMLCounter>());
        return C;
    }();
    // The quick quote stripping agrees with StripEnclosed step by step.
    const std::string_view Head(reinterpret_cast<const char *>(AData), std::min<size_t>(ASize, 256));
    for (const char Quote : {'\'', '"'}) {
        std::string Expected(Head);
        StripAllEnclosed(Expected, std::string_view(&Quote, 1), std::string_view(&Quote, 1));
        if (StripAllQuoted(Head, Quote) != Expected)
            std::abort();
    }

    TSourceText Text;
    DecodeSourceText(std::string_view(reinterpret_cast<const char *>(AData), ASize), Text);
    for (const auto &Counter : Counters) {
        TSourceFile F;
        Counter->CountText(Text, F);
        if (F.NominalLines() != F.SourceLines() + F.CommentLines() + F.BlankLines() - F.MixedLines()
            || F.ToDoLines() > F.CommentLines() || F.MixedLines() > F.SourceLines()
            || (F.NominalLines() > 0) != (F.FileMD5().size() == 32))
            std::abort();
    }
    return 0;
}
