#include "StrippedTextClasses.h"

#include <algorithm>
#include <bit>

namespace {

// Runs of removed characters this long are remembered at both ends; shorter ones are passed over
// by their bits, a few words at most.
constexpr size_t CLongRun = 256;

template <bool AUpper> char Shown(char C)
{
    if constexpr (AUpper)
        return UpperAsciiChar(C);
    else
        return C;
}

template <bool AUpper> size_t FindPlain(std::string_view AText, std::string_view APattern)
{
    if constexpr (AUpper)
        return FindUpper(AText, APattern);
    else
        return AText.find(APattern);
}

} // namespace

size_t FindUpper(std::string_view AText, std::string_view AUpperText)
{
    const size_t M = AUpperText.size();
    if (M > AText.size())
        return std::string_view::npos;
    // Upper-cased piece by piece, each piece overlapping the one before by all but one character
    // of the marker.
    char Piece[4096];
    if (M >= sizeof Piece / 2) {
        std::string Upper(AText);
        std::transform(Upper.begin(), Upper.end(), Upper.begin(), UpperAsciiChar);
        return Upper.find(AUpperText);
    }
    for (size_t Start = 0;;) {
        const size_t Length = std::min(sizeof Piece, AText.size() - Start);
        std::transform(AText.data() + Start, AText.data() + Start + Length, Piece, UpperAsciiChar);
        const size_t At = std::string_view(Piece, Length).find(AUpperText);
        if (At != std::string_view::npos)
            return Start + At;
        if (Start + Length == AText.size())
            return std::string_view::npos;
        Start += Length - (M > 0 ? M - 1 : 0);
    }
}

void TStrippedText::Reset(std::string_view ABase)
{
    FBase = ABase;
    FPresent = ABase.size();
    FRemoved.assign(ABase.size() / 64 + 1, 0);
    // Bits past the end are set so that they never look present: 70 characters take two words, and
    // bits 6 to 63 of the second are set.
    FRemoved.back() = ~uint64_t(0) << (ABase.size() % 64);
    // A map cleared keeps its buckets, and clearing them costs: only when it holds something.
    if (!FRunEnd.empty()) {
        FRunEnd.clear();
        FRunStart.clear();
    }
}

size_t TStrippedText::Next(size_t I) const
{
    const size_t N = FBase.size();
    if (I >= N)
        return N;
    if (IsPresent(I))
        return I;
    // Only the first position of a long run is a key; from inside a run the words are scanned.
    if (const auto It = FRunEnd.find(I); It != FRunEnd.end())
        return It->second;
    size_t W = I >> 6;
    uint64_t Bits = ~FRemoved[W] & (~uint64_t(0) << (I & 63));
    while (Bits == 0) {
        if (++W == FRemoved.size())
            return N;
        Bits = ~FRemoved[W];
    }
    return std::min(N, W * 64 + size_t(std::countr_zero(Bits)));
}

size_t TStrippedText::Prev(size_t I) const
{
    if (I == npos)
        return npos;
    if (I >= FBase.size()) {
        if (FBase.empty())
            return npos;
        I = FBase.size() - 1;
    }
    if (IsPresent(I))
        return I;
    if (const auto It = FRunStart.find(I); It != FRunStart.end())
        return It->second == 0 ? npos : It->second - 1;
    size_t W = I >> 6;
    uint64_t Bits = ~FRemoved[W] & (~uint64_t(0) >> (63 - (I & 63)));
    while (Bits == 0) {
        if (W == 0)
            return npos;
        Bits = ~FRemoved[--W];
    }
    // The highest set bit is the nearest: bit 5 in word 2 has 58 zeros above it, so 128 + 63 - 58
    // = 133.
    return W * 64 + 63 - size_t(std::countl_zero(Bits));
}

size_t TStrippedText::RunEnd(size_t I, size_t ALimit) const
{
    ALimit = std::min(ALimit, FBase.size());
    size_t W = I >> 6;
    uint64_t Bits = FRemoved[W] & (~uint64_t(0) << (I & 63));
    while (Bits == 0) {
        if (++W * 64 >= ALimit)
            return ALimit;
        Bits = FRemoved[W];
    }
    return std::min(ALimit, W * 64 + size_t(std::countr_zero(Bits)));
}

// The whole range must be present, since its full length is taken off FPresent. From 60 to 70,
// four bits go into the first word and six into the second.
void TStrippedText::MarkRemoved(size_t AFrom, size_t ATo)
{
    FPresent -= ATo - AFrom;
    while (AFrom < ATo) {
        const size_t W = AFrom >> 6;
        const size_t Bit = AFrom & 63;
        const size_t Count = std::min<size_t>(64 - Bit, ATo - AFrom);
        // A shift by 64 is undefined, so a full word gets its mask separately.
        const uint64_t Mask = (Count == 64 ? ~uint64_t(0) : ((uint64_t(1) << Count) - 1)) << Bit;
        FRemoved[W] |= Mask;
        AFrom += Count;
    }
}

// The bounds must be those of the whole run, as they are the keys. An entry left behind inside a
// grown run could make Next or Prev return a removed position.
void TStrippedText::ForgetRun(size_t AStart, size_t AEnd)
{
    if (AEnd - AStart >= CLongRun) {
        FRunEnd.erase(AStart);
        FRunStart.erase(AEnd - 1);
    }
}

void TStrippedText::Remove(size_t AFirst, size_t ALast)
{
    // The present characters in between, run by run; the runs removed before are now inside.
    for (size_t P = AFirst;;) {
        const size_t End = RunEnd(P, ALast + 1);
        MarkRemoved(P, End);
        if (End > ALast)
            break;
        // ALast is still present, so After cannot pass it and the loop ends.
        const size_t After = Next(End);
        ForgetRun(End, After);
        P = After;
    }
    // Joined with the runs on either side.
    size_t Start = AFirst, End = ALast + 1;
    if (Start > 0 && !IsPresent(Start - 1)) {
        const size_t Before = Prev(Start - 1);
        ForgetRun(Before + 1, Start); // npos + 1 == 0
        Start = Before + 1;
    }
    if (End < FBase.size() && !IsPresent(End)) {
        const size_t After = Next(End);
        ForgetRun(End, After);
        End = After;
    }
    // With 100 to 299 already gone, removing 300 to 399 makes one run of 300: FRunEnd[100] is 400
    // and FRunStart[399] is 100.
    if (End - Start >= CLongRun) {
        FRunEnd[Start] = End;
        FRunStart[End - 1] = Start;
    }
}

template <bool AUpper> bool TStrippedText::MatchIn(size_t I, std::string_view AText, size_t *ALast) const
{
    // AText must not be empty, as its first character is read before the length is tested; MatchAt
    // and FindIn both see to that.
    for (size_t K = 0, P = I;; P = Next(P + 1)) {
        if (P >= FBase.size() || Shown<AUpper>(FBase[P]) != AText[K])
            return false;
        if (++K == AText.size()) {
            if (ALast)
                *ALast = P;
            return true;
        }
    }
}

bool TStrippedText::MatchAt(size_t I, std::string_view AText, size_t *ALast) const
{
    return !AText.empty() && MatchIn<false>(I, AText, ALast);
}

template <bool AUpper> size_t TStrippedText::FindIn(std::string_view AText, size_t AFrom) const
{
    if (AText.empty())
        return std::min(Next(AFrom), FBase.size());
    // Piece by piece of present characters: an occurrence lies in one piece, or begins in the last
    // characters of one and goes on past its end (removed characters or the next piece).
    constexpr size_t CPiece = 4096;
    std::vector<size_t> Tail;
    for (size_t P = Next(AFrom); P < FBase.size();) {
        // These starts lie before P, so they are tried first. When no present character follows a
        // piece, the loop ends without trying them, as none could be completed.
        for (const size_t T : Tail)
            if (MatchIn<AUpper>(T, AText, nullptr))
                return T;
        Tail.clear();
        const size_t End = RunEnd(P, P + CPiece);
        const size_t At = FindPlain<AUpper>(FBase.substr(P, End - P), AText);
        if (At != std::string_view::npos)
            return P + At;
        // An occurrence starting earlier would end inside the piece and be found already. In
        // "ab--cd" with the dashes removed, "bc" may start at 1, which is kept and matched on the
        // next round.
        for (size_t T = End - std::min(End - P, AText.size() - 1); T < End; ++T)
            Tail.push_back(T);
        P = Next(End);
    }
    return npos;
}

size_t TStrippedText::Find(std::string_view AText, size_t AFrom) const
{
    return FindIn<false>(AText, AFrom);
}

bool TStrippedText::ContainsUpper(std::string_view AUpperText) const
{
    return FindIn<true>(AUpperText, 0) != npos;
}

std::string TStrippedText::Text() const
{
    std::string Result;
    Result.reserve(FPresent);
    for (size_t P = Next(0); P < FBase.size();) {
        const size_t End = RunEnd(P);
        Result.append(FBase.substr(P, End - P));
        // After the last run Next gives the base length, which ends the loop.
        P = Next(End);
    }
    return Result;
}
