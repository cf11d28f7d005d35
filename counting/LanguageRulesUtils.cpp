#include "LanguageRulesUtils.h"

#include <cstring>

namespace {

bool HasPrefix(std::string_view T, std::string_view AMarker)
{
    return T.substr(0, AMarker.size()) == AMarker;
}

bool IsBlank(char C)
{
    return static_cast<unsigned char>(C) <= 0x20;
}

bool IsWordChar(char C)
{
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
}

// Whether the line begins with AMark as a word of its own.
bool BeginsWithWord(std::string_view ARaw, std::string_view AMark)
{
    return HasPrefix(ARaw, AMark) && (ARaw.size() == AMark.size() || !IsWordChar(ARaw[AMark.size()]));
}

// AText with every occurrence of AFrom replaced by ATo (of the same length), in ABuffer.
std::string_view ReplaceAll(std::string_view AText, std::string_view AFrom, std::string_view ATo, std::string &ABuffer)
{
    size_t At = AText.find(AFrom);
    if (At == std::string_view::npos)
        return AText;
    ABuffer.assign(AText);
    for (; At != std::string_view::npos; At = ABuffer.find(AFrom, At + ATo.size()))
        ABuffer.replace(At, AFrom.size(), ATo);
    return ABuffer;
}

} // namespace

std::string_view SkipPythonStringPrefix(std::string_view AText, std::string &)
{
    size_t N = 0;
    while (N < 2 && N < AText.size() && AText[N] != 0 && std::strchr("rRuUbBfF", AText[N]))
        ++N;
    return N > 0 && HasPrefix(AText.substr(N), "\"\"\"") ? AText.substr(N) : AText;
}

std::string_view PrepareVBLine(std::string_view AText, std::string &ABuffer)
{
    bool Quoted = false;
    bool StatementStart = true;
    for (size_t I = 0; I < AText.size(); ++I) {
        const char C = AText[I];
        if (Quoted) {
            Quoted = C != '"';
            continue;
        }
        if (StatementStart && !IsBlank(C)) {
            StatementStart = false;
            if (AText.size() - I >= 3 && (AText[I] | 0x20) == 'r' && (AText[I + 1] | 0x20) == 'e'
                && (AText[I + 2] | 0x20) == 'm' && (AText.size() - I == 3 || IsBlank(AText[I + 3]))) {
                ABuffer.assign(AText.substr(0, I)).append("'").append(AText.substr(I + 3));
                return ABuffer;
            }
        }
        if (C == '\'')
            break; // a comment already
        if (C == '"')
            Quoted = true;
        else if (C == ':')
            StatementStart = true;
    }
    return AText;
}

std::string_view PreparePHPLine(std::string_view AText, std::string &ABuffer)
{
    return ReplaceAll(AText, "#[", "@[", ABuffer);
}

std::string_view PreparePerlLine(std::string_view AText, std::string &ABuffer)
{
    return ReplaceAll(AText, "$#", "$_", ABuffer);
}

std::string_view PrepareDelphiLine(std::string_view AText, std::string &ABuffer)
{
    if (AText.find('$') == std::string_view::npos)
        return AText;
    ABuffer.assign(AText);
    bool Changed = false;
    for (size_t I = 0; I + 1 < ABuffer.size(); ++I) {
        if (ABuffer[I] == '{' && ABuffer[I + 1] == '$') {
            ABuffer[I] = '$';
            Changed = true;
        } else if (ABuffer[I] == '(' && ABuffer[I + 1] == '*' && I + 2 < ABuffer.size() && ABuffer[I + 2] == '$') {
            ABuffer[I] = ABuffer[I + 1] = '$';
            Changed = true;
        }
    }
    return Changed ? std::string_view(ABuffer) : AText;
}

bool PerlLineRule(std::string_view ARaw, std::string_view &AText, int &ARegion)
{
    enum { Code, Pod, AfterEnd };
    switch (ARegion) {
    case AfterEnd: return true;
    case Pod:
        if (BeginsWithWord(ARaw, "=cut"))
            ARegion = Code;
        return true;
    default:
        if (ARaw.size() >= 2 && ARaw[0] == '=' && ((ARaw[1] | 0x20) >= 'a' && (ARaw[1] | 0x20) <= 'z')) {
            ARegion = BeginsWithWord(ARaw, "=cut") ? Code : Pod;
            return true;
        }
        // The marker line itself is the program's last statement.
        if (AText == "__END__" || AText == "__DATA__")
            ARegion = AfterEnd;
        return false;
    }
}

bool RubyLineRule(std::string_view ARaw, std::string_view &, int &ARegion)
{
    if (ARegion) {
        if (BeginsWithWord(ARaw, "=end"))
            ARegion = 0;
        return true;
    }
    if (BeginsWithWord(ARaw, "=begin")) {
        ARegion = 1;
        return true;
    }
    return false;
}

bool COBOLLineRule(std::string_view ARaw, std::string_view &AText, int &)
{
    if (ARaw.size() < 7 || (ARaw[6] != '*' && ARaw[6] != '/'))
        return false;
    std::string_view From = ARaw.substr(6);
    while (!From.empty() && IsBlank(From.back()))
        From.remove_suffix(1);
    AText = From;
    return true;
}
