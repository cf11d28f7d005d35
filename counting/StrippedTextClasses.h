#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A text from which characters are being removed: the characters of a base text that are still
// present, in their order. Removing never moves the base text, so a present character keeps its
// position in it, and a run of removed characters, however long, is passed over at once. The
// memory is one bit per character and a little per long run.
class TStrippedText
{
public:
    static constexpr size_t npos = std::string_view::npos;

    TStrippedText() = default;
    explicit TStrippedText(std::string_view ABase) { Reset(ABase); }

    // Starts again with every character of ABase present.
    void Reset(std::string_view ABase);

    std::string_view Base() const { return FBase; }
    // The number of present characters.
    size_t Size() const { return FPresent; }
    bool Empty() const { return FPresent == 0; }
    bool IsPresent(size_t I) const { return I < FBase.size() && !((FRemoved[I >> 6] >> (I & 63)) & 1); }
    // The first present position at or after I (the base length when there is none), and the last
    // at or before I (npos when there is none, and for I == npos). Constant time when I is present
    // or at either end of a run of removed characters.
    size_t Next(size_t I) const;
    size_t Prev(size_t I) const;
    // The end of the run of present characters that begins at the present position I, or ALimit
    // if that comes first: the work grows with the length looked at.
    size_t RunEnd(size_t I, size_t ALimit = npos) const;

    // Removes every character from the present position AFirst to the present position ALast.
    void Remove(size_t AFirst, size_t ALast);

    // Whether the present characters from the present position I spell AText; ALast gets the
    // position of the last of them.
    bool MatchAt(size_t I, std::string_view AText, size_t *ALast = nullptr) const;
    // The position of the first occurrence of AText that begins at or after AFrom, or npos.
    size_t Find(std::string_view AText, size_t AFrom = 0) const;
    // Whether the text holds AUpperText, its letters a-z taken as upper case.
    bool ContainsUpper(std::string_view AUpperText) const;

    std::string Text() const;

private:
    template <bool AUpper> size_t FindIn(std::string_view AText, size_t AFrom) const;
    template <bool AUpper> bool MatchIn(size_t I, std::string_view AText, size_t *ALast) const;
    void MarkRemoved(size_t AFrom, size_t ATo);
    void ForgetRun(size_t AStart, size_t AEnd);

    std::string_view FBase;
    size_t FPresent = 0;
    std::vector<uint64_t> FRemoved; // one bit per character; the bits past the end are set
    // The runs of removed characters of at least CLongRun: start to end, and last to start.
    std::unordered_map<size_t, size_t> FRunEnd, FRunStart;
};

// C with the letters a-z as upper case.
inline char UpperAsciiChar(char C)
{
    return C >= 'a' && C <= 'z' ? char(C - 32) : C;
}

// The position of the first occurrence of AUpperText in AText, the letters a-z of AText taken as
// upper case; npos when there is none.
size_t FindUpper(std::string_view AText, std::string_view AUpperText);
