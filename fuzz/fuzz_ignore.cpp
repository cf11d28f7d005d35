// Ignore files come from any repository: any text read as rules and any path matched against them
// ends, without a fault. Where the answer is known without the matcher, it must agree: a pattern
// without wildcards matches only itself, and "*" matches a path exactly when it has no "/".
#include "IgnoreRulesClasses.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    // The rules, a NUL, then one path a line.
    const std::string_view Input(reinterpret_cast<const char *>(AData), ASize);
    const size_t Split = Input.find('\0');
    const std::string_view Rules = Input.substr(0, Split);
    const std::string_view Paths = Split == std::string_view::npos ? std::string_view() : Input.substr(Split + 1);

    TIgnoreRuleList List;
    List.AddText(Rules);
    for (size_t Start = 0; Start <= Paths.size();) {
        const size_t End = std::min(Paths.find('\n', Start), Paths.size());
        const std::string_view Path = Paths.substr(Start, End - Start);
        List.Match(Path, false);
        List.Match(Path, true);
        if (WildMatch("*", Path) != (Path.find('/') == std::string_view::npos))
            std::abort();
        if (Rules.find_first_of("*?[\\") == std::string_view::npos && WildMatch(Rules, Path) != (Rules == Path))
            std::abort();
        Start = End + 1;
    }
    return 0;
}
