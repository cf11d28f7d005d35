#include "EnclosedStripUtils.h"

#include "StrippedTextClasses.h"

#include <QScopeGuard>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <deque>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

// Words used below. A start tag whose span is the text from it through the first end tag after it
// is an opener; the openers with the same first end tag after them form that end tag's group, the
// innermost being the last before the end tag. Removing spans joins the text on either side of
// them, where new tags can arise, and leaves the openers whose end tag went with the span (the
// orphans) to the group of the next end tag.

namespace {

constexpr size_t npos = TStrippedText::npos;

// Polynomial hashes modulo 2^61 - 1. They only find candidates: every match is compared character
// by character, so a collision costs time, never a wrong result. The base is drawn once per process.
constexpr uint64_t CMod = (uint64_t(1) << 61) - 1;

uint64_t MulMod(uint64_t A, uint64_t B)
{
    const unsigned __int128 P = static_cast<unsigned __int128>(A) * B;
    const uint64_t R = (static_cast<uint64_t>(P) & CMod) + static_cast<uint64_t>(P >> 61);
    return R >= CMod ? R - CMod : R;
}

uint64_t AddMod(uint64_t A, uint64_t B)
{
    const uint64_t S = A + B;
    return S >= CMod ? S - CMod : S;
}

uint64_t SubMod(uint64_t A, uint64_t B)
{
    return A >= B ? A - B : A + CMod - B;
}

uint64_t HashBase()
{
    static const uint64_t Base = [] {
        std::random_device Device;
        std::mt19937_64 Generator((uint64_t(Device()) << 32) ^ Device());
        return (uint64_t(1) << 40) + Generator() % (CMod >> 1);
    }();
    return Base;
}

uint64_t PowBase(size_t AExponent)
{
    uint64_t Result = 1, Factor = HashBase();
    for (; AExponent; AExponent >>= 1) {
        if (AExponent & 1)
            Result = MulMod(Result, Factor);
        Factor = MulMod(Factor, Factor);
    }
    return Result;
}

uint64_t Digit(char C)
{
    return uint64_t(static_cast<unsigned char>(C)) + 1;
}

struct THash
{
    uint64_t Value = 0;
    size_t Length = 0;
    void Add(char C)
    {
        Value = AddMod(MulMod(Value, HashBase()), Digit(C));
        ++Length;
    }
    // The same as Add for each character, eight at a time from a table of each character's product
    // with each power of the base: sums of eight table words, no product waiting for the one before.
    void Append(const char *AText, size_t ASize);
    bool operator==(const THash &) const = default;
};

// Digit(C) * base^K for K below 8, and the powers of the base up to the eighth.
struct TDigitPowers
{
    uint64_t Times[8][256];
    uint64_t Pow[9];
    TDigitPowers()
    {
        Pow[0] = 1;
        for (int K = 1; K <= 8; ++K)
            Pow[K] = MulMod(Pow[K - 1], HashBase());
        for (int K = 0; K < 8; ++K)
            for (int C = 0; C < 256; ++C)
                Times[K][C] = MulMod(Digit(char(C)), Pow[K]);
    }
};

void THash::Append(const char *AText, size_t ASize)
{
    static const TDigitPowers CPowers;
    const auto *P = reinterpret_cast<const unsigned char *>(AText);
    Length += ASize;
    // Eight words below 2^61 add up to less than 2^64.
    const auto Reduced = [](uint64_t S) {
        S = (S & CMod) + (S >> 61);
        return S >= CMod ? S - CMod : S;
    };
    for (; ASize >= 8; P += 8, ASize -= 8) {
        const uint64_t Eight = CPowers.Times[7][P[0]] + CPowers.Times[6][P[1]] + CPowers.Times[5][P[2]]
            + CPowers.Times[4][P[3]] + CPowers.Times[3][P[4]] + CPowers.Times[2][P[5]] + CPowers.Times[1][P[6]]
            + CPowers.Times[0][P[7]];
        Value = AddMod(MulMod(Value, CPowers.Pow[8]), Reduced(Eight));
    }
    if (ASize == 0)
        return;
    uint64_t Rest = 0;
    for (size_t I = 0; I < ASize; ++I)
        Rest += CPowers.Times[ASize - 1 - I][P[I]];
    Value = AddMod(Value ? MulMod(Value, CPowers.Pow[ASize]) : 0, Reduced(Rest));
}

THash Concat(const THash &AFront, const THash &ABack)
{
    return {AddMod(MulMod(AFront.Value, PowBase(ABack.Length)), ABack.Value), AFront.Length + ABack.Length};
}

// The hashes of similar texts are far from random (those of "/*1*/" and "/*2*/" differ by a
// constant): mixed before their bits pick a slot.
uint64_t Mixed(const THash &H)
{
    uint64_t X = H.Value ^ (uint64_t(H.Length) * 0x9E3779B97F4A7C15ULL);
    X = (X ^ (X >> 33)) * 0xFF51AFD7ED558CCDULL;
    X = (X ^ (X >> 33)) * 0xC4CEB9FE1A85EC53ULL;
    return X ^ (X >> 33);
}

struct THashKey
{
    size_t operator()(const THash &H) const { return size_t(Mixed(H)); }
};

// Walks the present characters.
class TCursor
{
public:
    TCursor(const TStrippedText &AText, size_t AFrom) : FText(&AText), FPos(AText.Next(AFrom)) { FindEnd(); }
    bool AtEnd() const { return FPos >= FText->Base().size(); }
    size_t Pos() const { return FPos; }
    char Char() const { return FText->Base()[FPos]; }
    void Advance()
    {
        if (++FPos == FEnd) {
            FPos = FText->Next(FPos);
            FindEnd();
        }
    }

private:
    // A step of a few words at most, so that a short walk costs little.
    void FindEnd() { FEnd = AtEnd() ? FPos : FText->RunEnd(FPos, FPos + 256); }
    const TStrippedText *FText;
    size_t FPos, FEnd = 0;
};

// The last characters a walk passed, with their positions; the walk can go either way.
class TRecent
{
public:
    explicit TRecent(size_t ASize)
        : FMask(std::bit_ceil(std::max<size_t>(ASize, 1)) - 1), FChars(FMask + 1), FPos(FMask + 1)
    {}
    void Clear() { FCount = 0; }
    void Push(char C, size_t APos)
    {
        FChars[FCount & FMask] = C;
        FPos[FCount & FMask] = APos;
        ++FCount;
    }
    size_t Size() const { return std::min(FCount, FMask + 1); }
    // The I-th last pushed: 0 is the last.
    size_t Pos(size_t I) const { return FPos[(FCount - 1 - I) & FMask]; }
    // Forwards: whether the last ones pushed end with ATag.
    bool EndsWith(std::string_view ATag) const
    {
        if (FCount < ATag.size())
            return false;
        for (size_t I = 0; I < ATag.size(); ++I)
            if (FChars[(FCount - 1 - I) & FMask] != ATag[ATag.size() - 1 - I])
                return false;
        return true;
    }
    // Backwards: whether the last one pushed begins ATag, the ones before going on with it.
    bool BeginsWith(std::string_view ATag) const
    {
        if (FCount < ATag.size())
            return false;
        for (size_t I = 0; I < ATag.size(); ++I)
            if (FChars[(FCount - 1 - I) & FMask] != ATag[I])
                return false;
        return true;
    }

private:
    size_t FMask, FCount = 0;
    std::vector<char> FChars;
    std::vector<size_t> FPos;
};

// The last ACount present characters before AAt, or AAt itself: where a tag that reaches AAt can begin.
size_t BackBy(const TStrippedText &AText, size_t AAt, size_t ACount)
{
    for (; ACount > 0; --ACount) {
        const size_t P = AText.Prev(AAt - 1);
        if (P == npos)
            break;
        AAt = P;
    }
    return AAt;
}

// Whether the ALength present characters from AFirst are those from ASecond; ALast, when given,
// gets the position of the last of the first ones.
bool SameText(const TStrippedText &AText, size_t AFirst, size_t ASecond, size_t ALength, size_t *ALast = nullptr)
{
    TCursor A(AText, AFirst), B(AText, ASecond);
    for (size_t K = 0; K < ALength; ++K) {
        if (A.AtEnd() || A.Char() != B.Char())
            return false;
        if (ALast)
            *ALast = A.Pos();
        A.Advance();
        B.Advance();
    }
    return true;
}

// One step done as described, one pass over the text after the first span: false when nothing
// changes any more.
bool ScanStep(TStrippedText &AText, std::string_view AStart, std::string_view AEnd, size_t &AFront, size_t &AWork)
{
    const size_t S = AText.Find(AStart, AFront);
    if (S == npos)
        return false;
    size_t SLast = 0;
    AText.MatchAt(S, AStart, &SLast);
    const size_t E = AText.Find(AEnd, SLast + 1);
    if (E == npos)
        return false;
    size_t ELast = 0;
    AText.MatchAt(E, AEnd, &ELast);
    size_t Length = 1; // of the span, in present characters
    for (TCursor C(AText, S); C.Pos() != ELast; C.Advance())
        ++Length;
    AWork += Length;
    // Every occurrence after it begins with its first character: those are looked for with memchr,
    // which passes over the rest at a fraction of the cost of a character (counted so). What is
    // behind the occurrences can go at once; occurrences that follow each other go together.
    const std::string_view Base = AText.Base();
    const char First = Base[S];
    size_t PendingFirst = npos, PendingLast = 0;
    for (size_t From = AText.Next(ELast + 1); From < Base.size();) {
        const void *Hit = std::memchr(Base.data() + From, First, Base.size() - From);
        const size_t P = Hit ? size_t(static_cast<const char *>(Hit) - Base.data()) : Base.size();
        AWork += (P - From) / 16 + 1;
        if (P == Base.size())
            break;
        if (!AText.IsPresent(P)) {
            From = AText.Next(P);
            continue;
        }
        size_t Last = 0;
        if (!SameText(AText, P, S, Length, &Last)) {
            From = AText.Next(P + 1);
            continue;
        }
        AWork += Length;
        if (PendingFirst != npos && AText.Next(PendingLast + 1) != P) {
            AText.Remove(PendingFirst, PendingLast);
            PendingFirst = npos;
        }
        if (PendingFirst == npos)
            PendingFirst = P;
        PendingLast = Last;
        From = AText.Next(Last + 1);
    }
    if (PendingFirst != npos)
        AText.Remove(PendingFirst, PendingLast);
    AFront = BackBy(AText, S, AStart.size() - 1);
    AText.Remove(S, ELast);
    return true;
}

// Positions to numbers, by open addressing: the index looks its maps up for every opener and end
// tag it touches, and a node of memory per entry would cost more than the work itself.
class TPositionMap
{
public:
    const uint32_t *Find(size_t AKey) const
    {
        if (FCount == 0)
            return nullptr;
        for (size_t I = Slot(AKey);; I = (I + 1) & Mask()) {
            if (FSlots[I].first == CEmpty)
                return nullptr;
            if (FSlots[I].first == AKey)
                return &FSlots[I].second;
        }
    }
    void Set(size_t AKey, uint32_t AValue)
    {
        if (2 * (FCount + 1) > FSlots.size())
            Grow();
        size_t I = Slot(AKey);
        while (FSlots[I].first != CEmpty && FSlots[I].first != AKey)
            I = (I + 1) & Mask();
        if (FSlots[I].first == CEmpty)
            ++FCount;
        FSlots[I] = {uint32_t(AKey), AValue};
    }
    void Erase(size_t AKey)
    {
        if (FCount == 0)
            return;
        size_t I = Slot(AKey);
        while (FSlots[I].first != AKey) {
            if (FSlots[I].first == CEmpty)
                return;
            I = (I + 1) & Mask();
        }
        --FCount;
        // The entries after the hole that may move back into it do.
        for (size_t J = I;;) {
            J = (J + 1) & Mask();
            if (FSlots[J].first == CEmpty)
                break;
            const size_t Home = Slot(FSlots[J].first);
            if (((I - Home) & Mask()) < ((J - Home) & Mask())) {
                FSlots[I] = FSlots[J];
                I = J;
            }
        }
        FSlots[I].first = CEmpty;
    }

private:
    static constexpr uint32_t CEmpty = UINT32_MAX; // no position: lines of 4 GB take no index
    size_t Mask() const { return FSlots.size() - 1; }
    size_t Slot(size_t AKey) const { return size_t((uint64_t(AKey) * 0x9E3779B97F4A7C15ULL) >> FShift); }
    void Grow()
    {
        std::vector<std::pair<uint32_t, uint32_t>> Old(std::max<size_t>(16, 2 * FSlots.size()), {CEmpty, 0});
        Old.swap(FSlots);
        FShift = 64 - unsigned(std::countr_zero(FSlots.size()));
        FCount = 0;
        for (const auto &[Key, Value] : Old)
            if (Key != CEmpty)
                Set(Key, Value);
    }

    std::vector<std::pair<uint32_t, uint32_t>> FSlots;
    size_t FCount = 0;
    unsigned FShift = 64;
};

// A bit per character, its memory taken when the first bit is set.
class TBits
{
public:
    void Resize(size_t ASize) { FSize = ASize; }
    bool Get(size_t I) const { return !FWords.empty() && ((FWords[I >> 6] >> (I & 63)) & 1); }
    void Set(size_t I)
    {
        if (FWords.empty())
            FWords.assign(FSize / 64 + 1, 0);
        FWords[I >> 6] |= uint64_t(1) << (I & 63);
    }
    void Clear(size_t I)
    {
        if (!FWords.empty())
            FWords[I >> 6] &= ~(uint64_t(1) << (I & 63));
    }
    // The first set bit in [AFrom, ATo), or ATo.
    size_t NextSet(size_t AFrom, size_t ATo) const
    {
        if (FWords.empty())
            return ATo;
        while (AFrom < ATo) {
            const uint64_t Bits = FWords[AFrom >> 6] >> (AFrom & 63);
            if (Bits)
                return std::min(ATo, AFrom + size_t(std::countr_zero(Bits)));
            AFrom = (AFrom | 63) + 1;
        }
        return ATo;
    }

private:
    size_t FSize = 0;
    std::vector<uint64_t> FWords;
};

// The remaining steps, found through an index of the spans: those of the openers as they were when
// the index was built (clean openers), in a table sorted by fingerprint, and those of the openers
// whose span changed since (dynamic openers), kept with their groups. A dynamic opener is put into the index only when
// a step could need it: that of the innermost of a group at once, that of the next one out when a
// step looks for a span that holds the inner one's.
class TIndexedStripper
{
public:
    TIndexedStripper(TStrippedText &AText, std::string_view AStart, std::string_view AEnd, size_t AFront)
        : T(AText), A(AStart), B(AEnd), N(AText.Base().size()), FFront(AFront), K(std::max(AStart.size(), AEnd.size()))
    {}

    void Run()
    {
        BuildTable();
        for (;;) {
            const size_t S = T.Find(A, FFront);
            if (S == npos)
                return;
            size_t SLast = 0;
            T.MatchAt(S, A, &SLast);
            const size_t E = T.Find(B, SLast + 1);
            if (E == npos)
                return;
            Step(S, E);
        }
    }

private:
    static constexpr uint32_t CNone = UINT32_MAX;

    struct TTag
    {
        size_t Pos, Last; // its first and last character
    };
    struct TOpener
    {
        size_t Pos = 0, Last = 0;
        uint32_t Inner = CNone, Outer = CNone; // its neighbours in the group
        uint32_t Parent = 0; // union-find of the openers of a group
        THash Piece = {}; // its text up to the inner neighbour, or through the end tag
        size_t KeyCloser = npos; // the end tag it was put into the index with
        THash Key = {}; // its span then
    };
    struct TGroup
    {
        size_t Last; // of the end tag
        uint32_t Innermost = CNone, Outermost = CNone;
        size_t Floor = npos; // its region, free of end tags, starts there
    };
    struct TNode
    {
        std::vector<uint32_t> Entries; // openers with this span
        std::vector<std::pair<uint32_t, size_t>> Pending; // next ones out of those, with their end tag
    };
    struct TOccurrence
    {
        size_t First, Last, Closer;
    };
    // The openers that an occurrence leaves without an end tag, gathered before anything is
    // removed, group by group from outer to inner: clean ones (Clean[From, To)) or the chain of a
    // dynamic group from its innermost opener.
    struct TOrphanGroup
    {
        uint32_t Innermost, Outermost; // CNone for clean ones
        size_t From, To;
    };
    struct TOrphans
    {
        std::vector<TTag> Clean;
        std::vector<TOrphanGroup> Groups;
    };
    // A run of a group's chain, inner to outer.
    struct TSegment
    {
        uint32_t First, Last;
    };
    struct TStretch
    {
        size_t First, Last; // indexes into Found
        size_t Left, Right; // the present characters on either side, which stay
        std::vector<size_t> Broken; // start tags there that reach into it
        std::vector<size_t> Floors; // closers of the groups whose region began inside it
    };

    // An end tag after a join: its group when it has a record, otherwise the openers that a scan
    // found for it.
    struct TCloser
    {
        size_t Pos, Last;
        TGroup *Group = nullptr;
        std::vector<TTag> Starts;
    };

    // ---- the clean openers ---------------------------------------------------------------

    static uint32_t Fingerprint(const THash &H) { return uint32_t(Mixed(H) >> 32); }
    static constexpr uint64_t CGone = UINT32_MAX; // the position part of an entry that went

    // Calls AVisit(position) for the clean openers with this span's fingerprint; an entry goes when
    // AVisit returns true. The entries are sorted by fingerprint, so that the many openers with the
    // same span (a line of '' pairs) are one run; the entries of a run that are left are moved to
    // its front, and the first gone entry ends it.
    template <typename F> void Visit(const THash &ASpan, F AVisit)
    {
        const uint64_t Key = uint64_t(Fingerprint(ASpan)) << 32;
        auto Kept = std::lower_bound(FTable.begin(), FTable.end(), Key);
        for (auto It = Kept; It != FTable.end() && (*It >> 32) == (Key >> 32) && (*It & CGone) != CGone; ++It) {
            const uint64_t Entry = *It;
            *It = Key | CGone;
            if (!AVisit(size_t(Entry & CGone)))
                *Kept++ = Entry;
        }
    }

    // Calls AOpener(position, span) for every opener with an end tag after it: the text is walked
    // forwards for the end tags, and back from each over its group for the openers.
    template <bool AHash, typename F> void ForEachSpan(F AOpener)
    {
        TRecent Recent(K);
        size_t PrevCloser = npos;
        for (TCursor C(T, FFront); !C.AtEnd(); C.Advance()) {
            Recent.Push(C.Char(), C.Pos());
            if (!Recent.EndsWith(B))
                continue;
            const size_t Closer = Recent.Pos(B.size() - 1);
            // Openers from |A| - 1 characters before the previous end tag on.
            const size_t Limit = PrevCloser == npos ? T.Next(FFront) : BackBy(T, PrevCloser, A.size() - 1);
            GroupOpeners<AHash>(Closer, C.Pos(), Limit, AOpener);
            PrevCloser = Closer;
        }
    }

    // Back from the end tag at ACloser (ending at ALast) down to ALimit: AOpener(position, span) for
    // every opener whose start tag ends before the end tag.
    template <bool AHash, typename F> void GroupOpeners(size_t ACloser, size_t ALast, size_t ALimit, F AOpener)
    {
        TRecent Ahead(A.size()); // the characters from the current position on
        THash Suffix;
        uint64_t Power = 1;
        for (size_t P = ALast;; P = T.Prev(P - 1)) {
            const char C = T.Base()[P];
            if constexpr (AHash) {
                Suffix.Value = AddMod(MulMod(Digit(C), Power), Suffix.Value);
                ++Suffix.Length;
                Power = MulMod(Power, HashBase());
            }
            Ahead.Push(C, P);
            if (P < ACloser && Ahead.BeginsWith(A) && Ahead.Pos(A.size() - 1) < ACloser)
                AOpener(P, Suffix);
            if (P <= ALimit)
                break;
        }
    }

    // Every clean opener's span is in the table: a span that changed since can equal one that
    // occurs only once, so none can be left out.
    void BuildTable()
    {
        FDirty.Resize(N);
        FFloorBits.Resize(N);
        FJoinBits.Resize(N);
        size_t Count = 0;
        ForEachSpan<false>([&](size_t, const THash &) { ++Count; });
        FTable.reserve(Count);
        ForEachSpan<true>(
            [&](size_t APos, const THash &ASpan) { FTable.push_back((uint64_t(Fingerprint(ASpan)) << 32) | APos); });
        std::sort(FTable.begin(), FTable.end());
    }

    // ---- the dynamic openers --------------------------------------------------------------

    uint32_t NewOpener(size_t APos, size_t ALast)
    {
        const uint32_t Id = uint32_t(FOpeners.size());
        TOpener O;
        O.Pos = APos;
        O.Last = ALast;
        O.Parent = Id;
        FOpeners.push_back(O);
        FRootCloser.push_back(npos);
        FOpenerAt.Set(APos, Id);
        FDirty.Set(APos);
        return Id;
    }

    bool IsLive(uint32_t AId) const
    {
        const TOpener &O = FOpeners[AId];
        if (!T.IsPresent(O.Pos) || !T.IsPresent(O.Last))
            return false;
        const uint32_t *At = FOpenerAt.Find(O.Pos);
        return At && *At == AId;
    }

    uint32_t Root(uint32_t AId)
    {
        while (FOpeners[AId].Parent != AId) {
            FOpeners[AId].Parent = FOpeners[FOpeners[AId].Parent].Parent;
            AId = FOpeners[AId].Parent;
        }
        return AId;
    }

    size_t GroupOf(uint32_t AId) { return FRootCloser[Root(AId)]; }

    void Unite(uint32_t AFirst, uint32_t ASecond, size_t ACloser)
    {
        const uint32_t R1 = Root(AFirst), R2 = Root(ASecond);
        FOpeners[R2].Parent = R1;
        FRootCloser[R1] = ACloser;
    }

    TGroup *ValidGroup(size_t ACloser)
    {
        const uint32_t *At = FGroups.Find(ACloser);
        if (!At)
            return nullptr;
        TGroup &G = FGroupStore[*At];
        if (T.IsPresent(ACloser) && T.IsPresent(G.Last))
            return &G;
        FGroups.Erase(ACloser);
        return nullptr;
    }

    TGroup &NewGroup(size_t ACloser, size_t ALast)
    {
        FGroups.Set(ACloser, uint32_t(FGroupStore.size()));
        return FGroupStore.emplace_back(TGroup{ALast});
    }

    THash TextHash(size_t AFrom, size_t ALast) const
    {
        THash H;
        for (TCursor C(T, AFrom);; C.Advance()) {
            H.Add(C.Char());
            if (C.Pos() == ALast)
                break;
        }
        return H;
    }

    // The text from the opener to its inner neighbour, or through the group's end tag.
    void SetPiece(uint32_t AId, size_t ACloserLast)
    {
        TOpener &O = FOpeners[AId];
        O.Piece = O.Inner == CNone ? TextHash(O.Pos, ACloserLast) : TextHash(O.Pos, T.Prev(FOpeners[O.Inner].Pos - 1));
    }

    void KeyOpener(uint32_t AId, const THash &AInner, size_t ACloser)
    {
        TOpener &O = FOpeners[AId];
        O.Key = Concat(O.Piece, AInner);
        O.KeyCloser = ACloser;
        TNode &Node = FNodes[O.Key];
        Node.Entries.push_back(AId);
        if (O.Outer != CNone)
            Node.Pending.emplace_back(O.Outer, ACloser);
    }

    // Puts into the index the openers whose inner neighbour has the span AKey.
    void ProcessPending(const THash &AKey)
    {
        const auto It = FNodes.find(AKey);
        if (It == FNodes.end())
            return;
        std::vector<std::pair<uint32_t, size_t>> Pending;
        Pending.swap(It->second.Pending);
        for (const auto &[Id, Closer] : Pending)
            if (IsLive(Id) && GroupOf(Id) == Closer && FOpeners[Id].KeyCloser != Closer)
                KeyOpener(Id, AKey, Closer);
    }

    void SetFloor(size_t ACloser, TGroup &AGroup, size_t AFloor)
    {
        if (AGroup.Floor != npos && AGroup.Floor != AFloor) {
            if (const uint32_t *At = FFloorOf.Find(AGroup.Floor); At && *At == ACloser) {
                FFloorOf.Erase(AGroup.Floor);
                FFloorBits.Clear(AGroup.Floor);
            }
        }
        AGroup.Floor = AFloor;
        if (AFloor < N) {
            FFloorOf.Set(AFloor, uint32_t(ACloser));
            FFloorBits.Set(AFloor);
        }
    }

    // The group whose region starts at AFloor, if it is still there.
    TGroup *GroupAtFloor(size_t AFloor, size_t &ACloser)
    {
        if (const uint32_t *At = FFloorOf.Find(AFloor)) {
            ACloser = *At;
            if (TGroup *G = ValidGroup(ACloser); G && G->Floor == AFloor)
                return G;
            FFloorOf.Erase(AFloor);
        }
        FFloorBits.Clear(AFloor);
        return nullptr;
    }

    // Drops from the outer end of a group's chain the openers that a removal took.
    void TrimOuter(TGroup &AGroup)
    {
        while (AGroup.Outermost != CNone && !IsLive(AGroup.Outermost))
            AGroup.Outermost = FOpeners[AGroup.Outermost].Inner;
        if (AGroup.Outermost == CNone)
            AGroup.Innermost = CNone;
        else
            FOpeners[AGroup.Outermost].Outer = CNone;
    }

    // ---- one step -------------------------------------------------------------------------

    void Step(size_t S, size_t E)
    {
        size_t ELast = 0;
        T.MatchAt(E, B, &ELast);
        // The span, and the openers of its group inside it with the hashes before them.
        THash Span;
        std::vector<std::pair<size_t, uint64_t>> &Inside = FInside; // offset, hash of the text before it
        Inside.clear();
        FBefore.resize(A.size());
        std::vector<uint64_t> &Before = FBefore;
        TRecent &Recent = FRecentA;
        Recent.Clear();
        for (TCursor C(T, S);; C.Advance()) {
            Before[Span.Length % A.size()] = Span.Value;
            Span.Add(C.Char());
            Recent.Push(C.Char(), C.Pos());
            if (C.Pos() < E && Recent.EndsWith(A)) {
                const size_t Offset = Span.Length - A.size();
                Inside.emplace_back(Offset, Before[Offset % A.size()]);
            }
            if (C.Pos() == ELast)
                break;
        }
        // The spans of those openers, innermost first; the last is the span itself.
        std::vector<THash> &Keys = FKeys;
        Keys.clear();
        for (auto It = Inside.rbegin(); It != Inside.rend(); ++It) {
            const size_t Length = Span.Length - It->first;
            Keys.push_back({SubMod(Span.Value, MulMod(It->second, PowBase(Length))), Length});
        }

        // The candidates after the span, by position.
        std::vector<std::pair<size_t, uint32_t>> &Candidates = FCandidates;
        Candidates.clear();
        Visit(Span, [&](size_t P) {
            if (!T.IsPresent(P) || FDirty.Get(P))
                return true;
            if (P > ELast)
                Candidates.emplace_back(P, CNone);
            return false;
        });
        for (size_t D = 0; D + 1 < Keys.size(); ++D)
            ProcessPending(Keys[D]);
        if (const auto It = FNodes.find(Span); It != FNodes.end()) {
            std::vector<uint32_t> &Entries = It->second.Entries;
            size_t Kept = 0;
            for (const uint32_t Id : Entries) {
                const TOpener &O = FOpeners[Id];
                if (!IsLive(Id) || !(O.Key == Span) || O.KeyCloser != GroupOf(Id))
                    continue;
                Entries[Kept++] = Id;
                if (O.Pos > ELast)
                    Candidates.emplace_back(O.Pos, Id);
            }
            Entries.resize(Kept);
        }
        std::sort(Candidates.begin(), Candidates.end());

        // The occurrences, left to right without overlap.
        std::vector<TOccurrence> &Found = FFound;
        Found.assign(1, {S, ELast, E});
        for (const auto &[P, Id] : Candidates) {
            if (P <= Found.back().Last)
                continue;
            size_t Last = 0, Closer = 0;
            if (Matches(P, S, Span.Length, Last, Closer))
                Found.push_back({P, Last, Closer});
        }

        // Everything that needs the text as it was.
        std::vector<TOrphans> &Orphans = FOrphans;
        Orphans.clear();
        Orphans.resize(Found.size());
        for (size_t I = 1; I < Found.size(); ++I)
            CollectOrphans(Found[I], Orphans[I]);
        std::vector<TStretch> &Stretches = FStretches;
        Stretches.clear();
        for (size_t I = 0; I < Found.size(); ++I) {
            if (I > 0 && Found[I].First == T.Next(Found[I - 1].Last + 1)) {
                Stretches.back().Last = I;
                continue;
            }
            TStretch St{I, I, T.Prev(Found[I].First - 1), 0, {}, {}};
            for (size_t P = BackBy(T, Found[I].First, A.size() - 1); P < Found[I].First; P = T.Next(P + 1)) {
                size_t Last = 0;
                if (T.MatchAt(P, A, &Last) && Last >= Found[I].First)
                    St.Broken.push_back(P);
            }
            Stretches.push_back(std::move(St));
        }
        for (TStretch &St : Stretches) {
            St.Right = T.Next(Found[St.Last].Last + 1);
            for (size_t J = St.First; J <= St.Last; ++J)
                CollectFloors(Found[J], St.Floors);
        }
        FFront = BackBy(T, S, A.size() - 1);

        // The removal; then the joins, from the right, so that each finds those after it done.
        for (const TOccurrence &O : Found)
            T.Remove(O.First, O.Last);
        for (size_t I = Stretches.size(); I-- > 0;)
            Join(Found, Stretches[I], I + 1 < Stretches.size() ? Found[Stretches[I + 1].First].First : npos, Orphans);
    }

    // Whether the text at P is the span at S; ALast and ACloser get the positions of its last
    // character and of its end tag.
    bool Matches(size_t P, size_t S, size_t ALength, size_t &ALast, size_t &ACloser) const
    {
        TCursor X(T, P), Y(T, S);
        for (size_t I = 0; I < ALength; ++I, X.Advance(), Y.Advance()) {
            if (X.AtEnd() || X.Char() != Y.Char())
                return false;
            if (I == ALength - B.size())
                ACloser = X.Pos();
            ALast = X.Pos();
        }
        return true;
    }

    void CollectFloors(const TOccurrence &AOccurrence, std::vector<size_t> &AClosers)
    {
        for (size_t P = AOccurrence.First; P <= AOccurrence.Last;) {
            const size_t End = T.RunEnd(P, AOccurrence.Last + 1);
            for (size_t F = FFloorBits.NextSet(P, End); F < End; F = FFloorBits.NextSet(F + 1, End)) {
                size_t Closer = 0;
                if (GroupAtFloor(F, Closer) && Closer > AOccurrence.Last)
                    AClosers.push_back(Closer);
            }
            if (End > AOccurrence.Last)
                break;
            P = T.Next(End);
        }
    }

    // The openers of the clean group of the end tag at ACloser that begin before ABefore, outer to
    // inner: back from the end tag to the end tag before it, or to a join.
    void CleanGroup(size_t ACloser, size_t ABefore, std::vector<TTag> &AOut)
    {
        TRecent Ahead(K);
        const size_t Start = AOut.size();
        size_t Stop = npos; // the end tag before: openers from |A| - 1 characters before it
        size_t Extra = 0;
        size_t CloserLast = 0;
        T.MatchAt(ACloser, B, &CloserLast);
        for (size_t P = CloserLast; P != npos; P = T.Prev(P - 1)) {
            Ahead.Push(T.Base()[P], P);
            if (P < ACloser) {
                if (P < ABefore && Ahead.BeginsWith(A) && Ahead.Pos(A.size() - 1) < ACloser)
                    AOut.push_back({P, Ahead.Pos(A.size() - 1)});
                if (Stop == npos && Ahead.BeginsWith(B)) {
                    Stop = P;
                    Extra = A.size() - 1;
                }
            }
            if (Stop != npos && Extra-- == 0)
                break;
            if (P < ACloser && (FJoinBits.Get(P) || P <= FFrontJoin))
                break; // what lies before a join gave its orphans there
        }
        std::reverse(AOut.begin() + std::ptrdiff_t(Start), AOut.end());
    }

    void CollectOrphans(const TOccurrence &AOccurrence, TOrphans &AOut)
    {
        // The end tags that go and can have openers before the occurrence: those that overlap its
        // start from the left, those inside its start tag, and its own; an earlier end tag's group
        // lies further left, so this is from outer to inner.
        std::vector<size_t> Closers;
        size_t StartLast = 0;
        T.MatchAt(AOccurrence.First, A, &StartLast);
        for (size_t P = BackBy(T, AOccurrence.First, B.size() - 1); P <= StartLast; P = T.Next(P + 1))
            if (P != AOccurrence.Closer && T.MatchAt(P, B))
                Closers.push_back(P);
        Closers.push_back(AOccurrence.Closer);
        for (const size_t Closer : Closers) {
            if (TGroup *G = ValidGroup(Closer)) {
                if (G->Innermost != CNone)
                    AOut.Groups.push_back({G->Innermost, G->Outermost, 0, 0});
            } else {
                const size_t From = AOut.Clean.size();
                CleanGroup(Closer, AOccurrence.First, AOut.Clean);
                if (AOut.Clean.size() > From)
                    AOut.Groups.push_back({CNone, CNone, From, AOut.Clean.size()});
            }
        }
    }

    // The orphans of a stretch of occurrences that are left after the removal, inner to outer.
    void LeftOrphans(const std::vector<TOrphans> &AOrphans, size_t AFirst, size_t ALast, std::vector<TSegment> &AOut)
    {
        for (size_t I = ALast + 1; I-- > AFirst;) {
            const TOrphans &O = AOrphans[I];
            for (auto G = O.Groups.rbegin(); G != O.Groups.rend(); ++G) {
                if (G->Innermost == CNone) {
                    for (size_t J = G->To; J-- > G->From;) {
                        const TTag &Tag = O.Clean[J];
                        if (T.IsPresent(Tag.Pos) && T.IsPresent(Tag.Last) && !FDirty.Get(Tag.Pos)) {
                            const uint32_t Id = NewOpener(Tag.Pos, Tag.Last);
                            AOut.push_back({Id, Id});
                        }
                    }
                    continue;
                }
                // The removals took the inner end of the chain, and perhaps the outer end: what is
                // left lies between, found by walking over the openers that went only.
                uint32_t Inner = G->Innermost;
                while (Inner != CNone && !IsLive(Inner))
                    Inner = Inner == G->Outermost ? CNone : FOpeners[Inner].Outer;
                if (Inner == CNone)
                    continue;
                uint32_t Outer = G->Outermost;
                while (Outer != Inner && !IsLive(Outer))
                    Outer = FOpeners[Outer].Inner;
                AOut.push_back({Inner, Outer});
            }
        }
    }

    // An end tag found by a scan, with the start tags before it that end before it: its group's.
    static void AddCloser(size_t APos, size_t ALast, std::vector<TTag> &AStarts, std::vector<TCloser> &AOut)
    {
        TCloser Found{APos, ALast, nullptr, {}};
        const auto Split = std::partition_point(AStarts.begin(), AStarts.end(),
                                                [&](const TTag &S) { return S.Last < APos; });
        Found.Starts.assign(AStarts.begin(), Split);
        AStarts.erase(AStarts.begin(), Split);
        AOut.push_back(std::move(Found));
    }

    // The end tags that begin at or after AFrom, in order, up to the first that begins after
    // AStopAfter; a group's region is passed over from its floor.
    void ScanClosers(size_t AFrom, size_t AStopAfter, std::vector<TCloser> &AOut)
    {
        std::vector<TTag> Starts;
        TRecent Recent(K);
        for (TCursor C(T, AFrom); !C.AtEnd();) {
            if (FFloorBits.Get(C.Pos())) {
                size_t Closer = 0;
                if (TGroup *G = GroupAtFloor(C.Pos(), Closer)) {
                    // No end tag begins in the region, but one can begin just before it.
                    for (size_t I = std::min(Recent.Size(), B.size() - 1); I-- > 0;) {
                        size_t Last = 0;
                        if (T.MatchAt(Recent.Pos(I), B, &Last)) {
                            AddCloser(Recent.Pos(I), Last, Starts, AOut);
                            if (Recent.Pos(I) > AStopAfter)
                                return;
                        }
                    }
                    AOut.push_back({Closer, G->Last, G, {}});
                    if (Closer > AStopAfter)
                        return;
                    // Whatever begins before the end tag belongs to the group or began earlier.
                    Starts.clear();
                    Recent.Clear();
                    C = TCursor(T, Closer + 1);
                    continue;
                }
            }
            Recent.Push(C.Char(), C.Pos());
            if (Recent.EndsWith(B)) {
                AddCloser(Recent.Pos(B.size() - 1), C.Pos(), Starts, AOut);
                if (AOut.back().Pos > AStopAfter)
                    return;
            }
            if (Recent.EndsWith(A))
                Starts.push_back({Recent.Pos(A.size() - 1), C.Pos()});
            C.Advance();
        }
    }

    // Appends runs of openers, inner to outer, to the outer end of a group's chain.
    void Attach(size_t ACloser, TGroup &AGroup, const std::vector<TSegment> &ASegments)
    {
        TrimOuter(AGroup);
        const uint32_t Before = AGroup.Outermost;
        uint32_t Prev = Before;
        for (const TSegment &S : ASegments) {
            FOpeners[S.First].Inner = Prev;
            if (Prev == CNone) {
                AGroup.Innermost = S.First;
                FRootCloser[Root(S.First)] = ACloser;
            } else {
                FOpeners[Prev].Outer = S.First;
                Unite(Prev, S.First, ACloser);
            }
            FOpeners[S.Last].Outer = CNone;
            SetPiece(S.First, AGroup.Last);
            Prev = S.Last;
        }
        AGroup.Outermost = Prev;
        const uint32_t First = ASegments.front().First;
        if (Before == CNone)
            KeyOpener(First, THash{}, ACloser);
        else if (FOpeners[Before].KeyCloser == ACloser)
            FNodes[FOpeners[Before].Key].Pending.emplace_back(First, ACloser);
        // No end tag begins after the outermost opener's start tag (one can begin inside it).
        SetFloor(ACloser, AGroup, T.Next(FOpeners[Prev].Last + 1));
    }

    // After the removal of a stretch of occurrences: the tags that arise across the join, and the
    // orphans and new openers put into the groups of the end tags after them.
    // ANextStretch is where the next stretch to the right began: a tag that also crosses that join
    // was found there.
    void Join(const std::vector<TOccurrence> &AFound, const TStretch &AStretch, size_t ANextStretch,
              const std::vector<TOrphans> &AOrphans)
    {
        const size_t AFirst = AStretch.First, ALast = AStretch.Last;
        const size_t StretchLast = AFound[ALast].Last;
        const size_t Right = AStretch.Right;
        // The front's joins follow each other rightwards: the last is enough.
        if (AFirst == 0)
            FFrontJoin = Right;
        else if (Right < N)
            FJoinBits.Set(Right);
        for (const size_t P : AStretch.Broken)
            FDirty.Set(P);
        // A group whose region began inside the stretch now begins at the join.
        for (const size_t Closer : AStretch.Floors)
            if (TGroup *G = ValidGroup(Closer)) {
                TrimOuter(*G);
                SetFloor(Closer, *G, Right);
            }
        // The end tags after the orphans: new ones across the join, then those after it.
        std::vector<TCloser> Closers;
        std::vector<TTag> NewStarts;
        for (size_t P = K > 1 && AStretch.Left != npos ? BackBy(T, AStretch.Left, K - 2) : Right; P < Right;
             P = T.Next(P + 1)) {
            size_t Last = 0;
            if (T.MatchAt(P, A, &Last) && Last > StretchLast && (ANextStretch == npos || Last < ANextStretch))
                NewStarts.push_back({P, Last});
            if (T.MatchAt(P, B, &Last) && Last > StretchLast)
                Closers.push_back({P, Last, ValidGroup(P), {}});
        }
        const size_t NewEnds = Closers.size();
        // Inner to outer: the new openers, then the orphans.
        std::vector<TSegment> Items;
        for (auto It = NewStarts.rbegin(); It != NewStarts.rend(); ++It) {
            const uint32_t Id = NewOpener(It->Pos, It->Last);
            Items.push_back({Id, Id});
        }
        LeftOrphans(AOrphans, AFirst, ALast, Items);
        if (Items.empty())
            return;
        // A new opener reaches past the join: its end tag begins after it.
        ScanClosers(Right, NewStarts.empty() ? Right - 1 : NewStarts.back().Last, Closers);

        // Each opener goes to the first end tag that begins after its start tag.
        std::vector<std::vector<TSegment>> ByCloser(Closers.size());
        const auto CloserFor = [&](uint32_t AId) {
            size_t J = 0;
            while (J < Closers.size() && Closers[J].Pos <= FOpeners[AId].Last)
                ++J;
            return J;
        };
        for (const TSegment &S : Items) {
            uint32_t First = S.First;
            // In a run, only openers that reach the new end tags can go elsewhere than the rest;
            // those leave it as new openers, since a run keeps one union-find set.
            while (S.First != S.Last && NewEnds > 0 && FOpeners[First].Last >= Closers.front().Pos) {
                const uint32_t Outer = First == S.Last ? CNone : FOpeners[First].Outer;
                const uint32_t Fresh = NewOpener(FOpeners[First].Pos, FOpeners[First].Last);
                if (const size_t J = CloserFor(Fresh); J < Closers.size())
                    ByCloser[J].push_back({Fresh, Fresh});
                First = Outer;
                if (First == CNone)
                    break;
            }
            if (First != CNone)
                if (const size_t J = CloserFor(First); J < Closers.size())
                    ByCloser[J].push_back({First, S.Last});
            // Openers with no end tag after them never close.
        }
        for (size_t J = 0; J < Closers.size(); ++J) {
            if (ByCloser[J].empty())
                continue;
            TCloser &C = Closers[J];
            std::vector<TSegment> Segments;
            if (!C.Group) {
                // A new end tag, or a clean group that gets a record: its openers become dynamic.
                C.Group = &NewGroup(C.Pos, C.Last);
                for (auto It = C.Starts.rbegin(); It != C.Starts.rend(); ++It) {
                    const uint32_t Id = NewOpener(It->Pos, It->Last);
                    Segments.push_back({Id, Id});
                }
            }
            Segments.insert(Segments.end(), ByCloser[J].begin(), ByCloser[J].end());
            Attach(C.Pos, *C.Group, Segments);
        }
    }

    TStrippedText &T;
    std::string_view A, B;
    size_t N;
    size_t FFront;
    size_t K; // the longer tag's length
    std::vector<uint64_t> FTable; // fingerprint and position of every clean opener's span
    TBits FDirty; // openers that are not (any more) those of the table
    TBits FFloorBits, FJoinBits;
    size_t FFrontJoin = 0;
    std::vector<TOpener> FOpeners;
    std::vector<size_t> FRootCloser;
    TPositionMap FOpenerAt;
    std::deque<TGroup> FGroupStore; // a group's place never moves
    TPositionMap FGroups; // by the end tag's position, into FGroupStore
    TPositionMap FFloorOf;
    std::unordered_map<THash, TNode, THashKey> FNodes;
    // Reused from step to step.
    std::vector<std::pair<size_t, uint64_t>> FInside;
    std::vector<THash> FKeys;
    std::vector<std::pair<size_t, uint32_t>> FCandidates;
    std::vector<TOccurrence> FFound;
    std::vector<TOrphans> FOrphans;
    std::vector<TStretch> FStretches;
    std::vector<uint64_t> FBefore;
    TRecent FRecentA{A.size()};
};

// The quotes followed by another, grouped by the text up to it, each group in the order of the
// text. A thread's groups and table keep their memory from line to line: a long line has many
// texts between quotes, and a map's nodes cost more than the steps.
class TGapGroups
{
public:
    // For up to AGaps texts.
    void Reset(size_t AGaps)
    {
        FSlots.assign(std::bit_ceil(std::max<size_t>(16, 2 * AGaps)), CNone);
        FKeys.clear();
    }
    // The group of AGap, made empty when new.
    std::vector<uint32_t> &Of(const THash &AGap)
    {
        const size_t Mask = FSlots.size() - 1;
        for (size_t I = size_t(Mixed(AGap)) & Mask;; I = (I + 1) & Mask) {
            uint32_t &Slot = FSlots[I];
            if (Slot == CNone) {
                Slot = uint32_t(FKeys.size());
                FKeys.push_back(AGap);
                if (FKeys.size() > FGroups.size())
                    FGroups.emplace_back();
                FGroups[Slot].clear();
                return FGroups[Slot];
            }
            if (FKeys[Slot] == AGap)
                return FGroups[Slot];
        }
    }
    // Keeps the memory of a line of a few thousand quotes, not that of the longest line.
    void Trim()
    {
        constexpr size_t CKept = 4096;
        if (FSlots.size() > 4 * CKept) {
            std::vector<uint32_t>().swap(FSlots);
            std::vector<THash>().swap(FKeys);
            std::vector<std::vector<uint32_t>>().swap(FGroups);
        }
    }

private:
    static constexpr uint32_t CNone = UINT32_MAX;
    std::vector<uint32_t> FSlots; // of the texts' groups, by their hashes
    std::vector<THash> FKeys; // each group's text
    std::vector<std::vector<uint32_t>> FGroups;
};

// The steps when the start and the end tag are one character, AQuote, the same: a step's spans are
// then the pairs of quotes next to each other with the same text between them as the first two,
// taken left to right without sharing a quote, and after the step the text on either side of each
// pair joins. The steps are taken on the chain of quotes, the texts between them known by their
// hashes, instead of on the text: in time near linear in its length.
void StripQuoted(TStrippedText &AText, char AQuote)
{
    constexpr uint32_t CNone = UINT32_MAX;
    struct TQuote
    {
        size_t Pos;
        uint32_t Prev, Next; // the quotes still there on either side
        THash Gap; // the text from it to the next quote
    };
    thread_local std::vector<TQuote> Quotes;
    thread_local TGapGroups ByGap;
    thread_local std::vector<uint32_t> Pairs;
    thread_local std::vector<bool> Gone;
    Quotes.clear();
    const auto Trim = qScopeGuard([] {
        constexpr size_t CKept = 4096;
        if (Quotes.capacity() > CKept) {
            std::vector<TQuote>().swap(Quotes);
            std::vector<bool>().swap(Gone);
        }
        if (Pairs.capacity() > CKept)
            std::vector<uint32_t>().swap(Pairs);
        ByGap.Trim();
    });
    // The runs of present characters, the quotes in them found by memchr.
    const std::string_view Base = AText.Base();
    THash Gap;
    for (size_t Run = AText.Next(0); Run < Base.size();) {
        const size_t End = AText.RunEnd(Run);
        for (size_t P = Run; P < End;) {
            const void *Hit = std::memchr(Base.data() + P, AQuote, End - P);
            const size_t Q = Hit ? size_t(static_cast<const char *>(Hit) - Base.data()) : End;
            if (!Quotes.empty())
                Gap.Append(Base.data() + P, Q - P);
            if (Q == End)
                break;
            if (!Quotes.empty())
                Quotes.back().Gap = Gap;
            Quotes.push_back({Q, uint32_t(Quotes.size()) - 1, uint32_t(Quotes.size()) + 1, {}});
            Gap = {};
            P = Q + 1;
        }
        Run = AText.Next(End);
    }
    if (Quotes.size() < 2 || Quotes.size() >= CNone)
        return;
    Quotes.front().Prev = CNone;
    Quotes.back().Next = CNone;
    // The texts between quotes, then one for each pair taken, which joins the texts beside it.
    ByGap.Reset(Quotes.size() + Quotes.size() / 2);
    const auto List = [&](uint32_t I) {
        std::vector<uint32_t> &Group = ByGap.Of(Quotes[I].Gap);
        Group.insert(std::lower_bound(Group.begin(), Group.end(), I), I);
    };
    const auto Unlist = [&](uint32_t I) {
        std::vector<uint32_t> &Group = ByGap.Of(Quotes[I].Gap);
        Group.erase(std::lower_bound(Group.begin(), Group.end(), I));
    };
    for (uint32_t I = 0; I + 1 < Quotes.size(); ++I)
        ByGap.Of(Quotes[I].Gap).push_back(I);

    Gone.assign(Quotes.size(), false);
    for (uint32_t First = 0; Quotes[First].Next != CNone;) {
        const THash M = Quotes[First].Gap;
        const size_t Text = AText.Next(Quotes[First].Pos + 1);
        // The pairs of the text as it stands, left to right without sharing a quote.
        Pairs.clear();
        uint32_t Right = 0; // the last quote of the pairs so far
        std::vector<uint32_t> &Group = ByGap.Of(M);
        for (const uint32_t I : Group) {
            if (!Pairs.empty() && I <= Right)
                continue;
            if (I != First && !SameText(AText, AText.Next(Quotes[I].Pos + 1), Text, M.Length))
                continue; // another text with the same hash
            Pairs.push_back(I);
            Right = Quotes[I].Next;
        }
        // The group of the step's text loses its pairs at once; the others one by one.
        for (const uint32_t I : Pairs)
            Gone[I] = true;
        Group.erase(std::remove_if(Group.begin(), Group.end(), [&](uint32_t I) { return Gone[I]; }), Group.end());
        for (const uint32_t I : Pairs) {
            const uint32_t J = Quotes[I].Next, L = Quotes[I].Prev, N = Quotes[J].Next;
            if (N != CNone)
                Unlist(J);
            if (L == CNone) {
                First = N;
            } else {
                Unlist(L);
                Quotes[L].Gap = Concat(Quotes[L].Gap, Quotes[J].Gap);
                Quotes[L].Next = N;
            }
            if (N != CNone) {
                Quotes[N].Prev = L;
                if (L != CNone)
                    List(L);
            }
            AText.Remove(Quotes[I].Pos, Quotes[J].Pos);
        }
        if (First == CNone)
            return;
    }
}

// From this length on, quoted texts are stripped on their chain of quotes (StripQuoted): below it,
// the plain steps take less than building the chain.
constexpr size_t CChainedQuotes = 1000;

// Plain steps while the work stays under AScanWork; with AEager, also only while a step takes off
// at least an eighth of what it walked, once the text is long.
void Strip(TStrippedText &AText, std::string_view AStartTag, std::string_view AEndTag, size_t AScanWork, bool AEager)
{
    if (AStartTag.empty() || AEndTag.empty())
        return;
    if (AStartTag.size() == 1 && AStartTag == AEndTag && AText.Size() >= CChainedQuotes) {
        StripQuoted(AText, AStartTag[0]);
        return;
    }
    size_t Front = 0, Work = 0;
    // The index holds positions in 32 bits; a longer text (never a real line) takes every step plainly.
    if (AText.Base().size() >= UINT32_MAX - 1)
        AScanWork = SIZE_MAX;
    while (Work < AScanWork) {
        const size_t SizeBefore = AText.Size(), WorkBefore = Work;
        if (!ScanStep(AText, AStartTag, AEndTag, Front, Work))
            return;
        if (AEager && AText.Size() > 65536 && (SizeBefore - AText.Size()) * 8 < Work - WorkBefore)
            break;
    }
    TIndexedStripper(AText, AStartTag, AEndTag, Front).Run();
}

} // namespace

void StripEnclosedSpans(TStrippedText &AText, std::string_view AStartTag, std::string_view AEndTag, size_t AScanWork)
{
    Strip(AText, AStartTag, AEndTag, AScanWork, false);
}

void StripQuotedSpans(TStrippedText &AText, char AQuote)
{
    StripQuoted(AText, AQuote);
}

void StripEnclosedSpans(TStrippedText &AText, std::string_view AStartTag, std::string_view AEndTag)
{
    Strip(AText, AStartTag, AEndTag, 2 * AText.Size() + 256, true);
}
