#include "LanguageTableUtils.h"

#include "ErrorUtils.h"
#include "LanguageRulesUtils.h"

namespace {

using TList = std::vector<std::string_view>;

constexpr std::string_view CTripleQuote = "\"\"\"";
// The markers of languages with C's comments and quotes.
const TList CSlashes{"//"};
const std::vector<TBlockMarkers> CSlashStars{{"/*", "*/"}};
const TList CSlashToDo{"// TODO: "};

// The markers that every language has, the rest as by default.
TCounterMarkers Markers(const TList &ALineComments, const std::vector<TBlockMarkers> &ABlocks,
                        std::string_view AQuotes = {}, const TList &AToDos = {})
{
    TCounterMarkers M;
    M.LineComments = ALineComments;
    M.Blocks = ABlocks;
    M.Quotes = AQuotes;
    M.ToDos = AToDos;
    return M;
}

TCounterMarkers Python()
{
    TCounterMarkers M = Markers({"#"}, {{CTripleQuote, CTripleQuote}}, "'", {"#TODO:"});
    // Triple double quotes opened after code begin a string of code lines, not a docstring.
    M.RulesVersion = 2;
    M.Strings = {{CTripleQuote, CTripleQuote}};
    M.StringQuotes = "\"'";
    M.Prepare = SkipPythonStringPrefix;
    return M;
}

TCounterMarkers CLike()
{
    TCounterMarkers M = Markers(CSlashes, CSlashStars, "\"'", CSlashToDo);
    M.Escapes = true;
    return M;
}

TCounterMarkers Java()
{
    TCounterMarkers M = CLike();
    M.Strings = {{CTripleQuote, CTripleQuote, TStringEnd::Backslash}}; // text blocks
    M.StringQuotes = "\"'";
    return M;
}

TCounterMarkers CSharp()
{
    TCounterMarkers M = CLike();
    // Raw strings, and verbatim strings (also interpolated), whose quotes are doubled.
    M.Strings = {{CTripleQuote, CTripleQuote}, {"@\"", "\"", TStringEnd::Doubled}, {"@$\"", "\"", TStringEnd::Doubled}};
    M.StringQuotes = "\"'";
    return M;
}

TCounterMarkers VB()
{
    TCounterMarkers M = Markers({"'"}, {}, "\"", {"' TODO: "});
    M.Prepare = PrepareVBLine;
    return M;
}

TCounterMarkers PHP()
{
    TCounterMarkers M = Markers({"//", "#"}, CSlashStars, "\"'", {"// TODO: ", "#TODO:"});
    M.Escapes = true;
    M.Prepare = PreparePHPLine;
    return M;
}

TCounterMarkers Hash(TPrepareRule APrepare, TLineRule ALineRule)
{
    TCounterMarkers M = Markers({"#"}, {}, "\"'", {"#TODO:"});
    M.Escapes = true;
    M.Prepare = APrepare;
    M.LineRule = ALineRule;
    return M;
}

TCounterMarkers Delphi()
{
    TCounterMarkers M = Markers(CSlashes, {{"{", "}"}, {"(*", "*)"}}, "'", CSlashToDo);
    M.Prepare = PrepareDelphiLine;
    return M;
}

TCounterMarkers COBOL()
{
    TCounterMarkers M = Markers({"*>"}, {}, "\"'", {"*> TODO: ", "* TODO: "});
    M.LineRule = COBOLLineRule;
    return M;
}

TCounterMarkers Lisp()
{
    TCounterMarkers M = Markers({";"}, {{"#|", "|#"}}, "\"", {"; TODO: ", ";; TODO: "});
    M.Escapes = true; // also outside strings: #\; and #\" are characters
    return M;
}

} // namespace

const std::vector<TCounterLanguage> &CounterLanguages()
{
    static const std::vector<TCounterLanguage> CLanguages{
        {3, "Python", ".py", Python()},
        {5, "JavaScript", ".js", Markers(CSlashes, CSlashStars, "\"'", CSlashToDo)},
        {11, "CSS", ".css", Markers({}, CSlashStars)},
        {12, "HTML", ".htm;.html;.shtml", Markers({}, {{"<!--", "-->"}})},
        {1, "Java", ".java", Java()},
        {2, "C/C++", ".c;.h;.cpp;.hpp;.cc;.hh;.cxx;.hxx", CLike()},
        {4, "C#", ".cs", CSharp()},
        {6, "VB", ".vb;.bas", VB()},
        {7, "PHP", ".php;.phtml", PHP()},
        {8, "Perl", ".pl;.pm;.t", Hash(PreparePerlLine, PerlLineRule)},
        {9, "Ruby", ".rb;.rake", Hash(nullptr, RubyLineRule)},
        {10, "Delphi", ".pas;.pp;.dpr;.dpk;.lpr", Delphi()},
        {13, "COBOL", ".cob;.cbl;.cpy", COBOL()},
        {14, "Lisp", ".lisp;.lsp;.el", Lisp()},
    };
    return CLanguages;
}

const TCounterLanguage &CounterLanguageNamed(std::string_view AName)
{
    for (const TCounterLanguage &Language : CounterLanguages())
        if (AName == Language.Name)
            return Language;
    throw EQMKError(QStringLiteral("No counter for %1").arg(QString::fromUtf8(AName.data(), qsizetype(AName.size()))));
}
