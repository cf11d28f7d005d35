#include "ReferenceCounterUtils.h"

#include "MarkerCounterClasses.h"
#include "SourceTextUtils.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace {

void HexDigest(const char *AData, size_t ASize, char AHex[32])
{
    const QByteArray Hex =
        QCryptographicHash::hash(QByteArrayView(AData, qsizetype(ASize)), QCryptographicHash::Md5).toHex().toUpper();
    std::memcpy(AHex, Hex.constData(), 32);
}

bool HasHighByte(const char *AData, size_t ASize)
{
    size_t I = 0;
    for (; I + 8 <= ASize; I += 8) {
        uint64_t W;
        std::memcpy(&W, AData + I, 8);
        if (W & 0x8080808080808080ULL)
            return true;
    }
    for (; I < ASize; ++I)
        if (static_cast<unsigned char>(AData[I]) >= 0x80)
            return true;
    return false;
}

// The chained fingerprint: H := MD5Hex(H + trimmed line) for every line.
class TLineFingerprint
{
public:
    explicit TLineFingerprint(bool ASingleByte) : FSingleByte(ASingleByte) {}

    void Add(std::string_view ALine)
    {
        const size_t Prefix = FHasHash ? 32 : 0;
        FInput.resize(Prefix + ALine.size());
        char *Out = FInput.data();
        std::memcpy(Out, FHash, Prefix);
        std::memcpy(Out + Prefix, ALine.data(), ALine.size());
        if (HasHighByte(ALine.data(), ALine.size())) {
            FInput.resize(Prefix);
            AppendAsciiForm(ALine, FSingleByte, FInput);
        }
        HexDigest(FInput.data(), FInput.size(), FHash);
        FHasHash = true;
    }

    QString Result() const { return FHasHash ? QString::fromLatin1(FHash, 32) : QString(); }

private:
    bool FSingleByte;
    bool FHasHash = false;
    char FHash[32] = {};
    std::string FInput;
};

bool StartsWith(std::string_view T, std::string_view AMarker)
{
    return T.substr(0, AMarker.size()) == AMarker;
}

bool Contains(std::string_view T, std::string_view AMarker)
{
    return T.find(AMarker) != std::string_view::npos;
}

std::string UpperAscii(std::string_view T)
{
    std::string Result(T);
    for (char &C : Result)
        if (C >= 'a' && C <= 'z')
            C = char(C - 32);
    return Result;
}

std::string_view TrimControl(std::string_view R)
{
    size_t B = 0, E = R.size();
    while (B < E && static_cast<unsigned char>(R[B]) <= 0x20)
        ++B;
    while (E > B && static_cast<unsigned char>(R[E - 1]) <= 0x20)
        --E;
    return R.substr(B, E - B);
}

// The Python strings rule.
constexpr std::string_view CTripleQuote = "\"\"\"";

bool IsStringPrefixLetter(char C)
{
    return C != 0 && std::strchr("rRuUbBfF", C) != nullptr;
}

// T without a string prefix (one or two letters) that stands before triple quotes at its start.
std::string_view SkipStringPrefix(std::string_view T)
{
    size_t N = 0;
    while (N < 2 && N < T.size() && IsStringPrefixLetter(T[N]))
        ++N;
    return N > 0 && StartsWith(T.substr(N), CTripleQuote) ? T.substr(N) : T;
}

// How code ends, read left to right past its quoted texts: in a comment (at Hash), inside a
// triple-quoted string left open, or otherwise plainly.
struct TCodeScan
{
    enum TEnd { Plain, Comment, Open } End;
    size_t Hash;
};

TCodeScan ScanCode(std::string_view T)
{
    for (size_t I = 0; I < T.size();) {
        const char C = T[I];
        if (C == '#')
            return {TCodeScan::Comment, I};
        if (StartsWith(T.substr(I), CTripleQuote)) {
            const size_t Close = T.find(CTripleQuote, I + CTripleQuote.size());
            if (Close == std::string_view::npos)
                return {TCodeScan::Open, 0};
            I = Close + CTripleQuote.size();
        } else if (C == '"' || C == '\'') {
            size_t J = I + 1;
            while (J < T.size() && T[J] != C)
                J += T[J] == '\\' ? 2 : 1;
            if (J >= T.size())
                return {TCodeScan::Plain, 0}; // unclosed: no string spans lines this way
            I = J + 1;
        } else {
            ++I;
        }
    }
    return {TCodeScan::Plain, 0};
}

struct TTally
{
    int Source = 0, Comment = 0, ToDo = 0, Blank = 0, Mixed = 0;
    bool SingleByte = false; // the text's byte form, in which the TODO markers are looked for
    void MixedLine()
    {
        ++Mixed;
        ++Source;
        ++Comment;
    }
};

// The classification of TMarkerCounter, line by line, with the markers of a counter.
class TReferenceLines
{
public:
    explicit TReferenceLines(const TMarkerCounter &ACounter) : FMarkers(ACounter.Markers())
    {
        for (const bool SingleByte : {false, true})
            for (const QString &Marker : ACounter.GetToDos())
                if (const std::optional<std::string> Bytes = EncodeSourceText(Marker, SingleByte)) {
                    FUpperToDos[SingleByte].push_back(UpperAscii(*Bytes));
                    FLongestToDo = std::max(FLongestToDo, FUpperToDos[SingleByte].back().size());
                }
    }
    TReferenceCounts Count(const TSourceText &AText) const;

private:
    bool CountCommentLine(TTally &ATally, std::string_view T) const;
    bool CountBlockLine(TTally &ATally, std::string_view T) const;
    bool CountStringLine(TTally &ATally, std::string_view T) const;
    std::string StripQuotes(std::string_view T) const;
    bool BeginsWithToDo(std::string_view AUpperText, bool ASingleByte) const
    {
        for (const std::string &Marker : FUpperToDos[ASingleByte])
            if (StartsWith(AUpperText, Marker))
                return true;
        return false;
    }
    bool HoldsToDo(std::string_view AUpperText, bool ASingleByte) const
    {
        for (const std::string &Marker : FUpperToDos[ASingleByte])
            if (Contains(AUpperText, Marker))
                return true;
        return false;
    }

    TCounterMarkers FMarkers;
    std::vector<std::string> FUpperToDos[2];
    size_t FLongestToDo = 0;
};

std::string TReferenceLines::StripQuotes(std::string_view T) const
{
    std::string U(T);
    for (const char Q : FMarkers.Quotes)
        U = ReferenceStripAllQuoted(U, Q);
    return U;
}

bool TReferenceLines::CountCommentLine(TTally &ATally, std::string_view T) const
{
    const TCounterMarkers &M = FMarkers;
    if (StartsWith(T, M.LineComment)) {
        ++ATally.Comment;
        if (FLongestToDo > 0 && BeginsWithToDo(UpperAscii(T.substr(0, FLongestToDo)), ATally.SingleByte))
            ++ATally.ToDo;
        return false;
    }
    if (StartsWith(T, M.Opener)) {
        std::string U(T);
        ReferenceStripAllEnclosed(U, M.Opener, M.Closer);
        if (StartsWith(U, M.Opener)) {
            ++ATally.Comment;
            return true;
        }
        if (U.empty())
            ++ATally.Comment;
        else
            ATally.MixedLine();
        return false;
    }
    const std::string U = StripQuotes(T);
    if (Contains(U, M.LineComment)) {
        ATally.MixedLine();
        if (FLongestToDo > 0 && HoldsToDo(UpperAscii(U), ATally.SingleByte))
            ++ATally.ToDo;
    } else {
        ++ATally.Source;
    }
    return false;
}

bool TReferenceLines::CountBlockLine(TTally &ATally, std::string_view T) const
{
    const TCounterMarkers &M = FMarkers;
    if (StartsWith(T, M.Opener)) {
        std::string U(T);
        ReferenceStripAllEnclosed(U, M.Opener, M.Closer);
        if (U.empty()) {
            ++ATally.Comment;
            return false;
        }
        if (Contains(U, M.Opener)) {
            if (StartsWith(U, M.Opener))
                ++ATally.Comment;
            else
                ATally.MixedLine();
            return true;
        }
        ATally.MixedLine();
        return false;
    }
    if (Contains(StripQuotes(T), M.Opener))
        ATally.MixedLine();
    else
        ++ATally.Source;
    return false;
}

// A line inside a Python string: code (or blank) up to the closing triple quotes, then code that
// may end in a comment or open the next string. True while a string stays open.
bool TReferenceLines::CountStringLine(TTally &ATally, std::string_view T) const
{
    const size_t Close = T.find(CTripleQuote);
    if (Close == std::string_view::npos) {
        if (T.empty())
            ++ATally.Blank;
        else
            ++ATally.Source;
        return true;
    }
    const std::string_view Rest = T.substr(Close + CTripleQuote.size());
    const TCodeScan Scan = ScanCode(Rest);
    if (Scan.End == TCodeScan::Comment) {
        ATally.MixedLine();
        if (FLongestToDo > 0 && HoldsToDo(UpperAscii(Rest.substr(Scan.Hash)), ATally.SingleByte))
            ++ATally.ToDo;
    } else {
        ++ATally.Source;
    }
    return Scan.End == TCodeScan::Open;
}

TReferenceCounts TReferenceLines::Count(const TSourceText &AText) const
{
    const TCounterMarkers &M = FMarkers;
    const std::string_view S = AText.Text;
    const size_t N = S.size();
    TTally Tally;
    Tally.SingleByte = AText.SingleByte;
    TLineFingerprint Fingerprint(AText.SingleByte);
    int Lines = 0;
    bool InBlock = false;
    bool InString = false; // only with the Python strings rule
    // Positions of the next LF and CR at or after the line start, each found once.
    size_t NextLf = 0, NextCr = 0;
    bool LfKnown = false, CrKnown = false;
    for (size_t P = 0; P < N;) {
        if (!LfKnown || NextLf < P) {
            NextLf = std::min(S.find('\n', P), N);
            LfKnown = true;
        }
        if (!CrKnown || NextCr < P) {
            NextCr = std::min(S.find('\r', P), N);
            CrKnown = true;
        }
        size_t LineEnd, Next;
        if (NextCr < NextLf) {
            LineEnd = NextCr;
            Next = NextCr + 1 < N && S[NextCr + 1] == '\n' ? NextCr + 2 : NextCr + 1;
        } else {
            LineEnd = NextLf;
            Next = NextLf + 1;
        }
        std::string_view T = TrimControl(S.substr(P, LineEnd - P));
        P = Next;
        ++Lines;

        Fingerprint.Add(T);
        if (M.PythonStrings)
            T = SkipStringPrefix(T);
        if (InString) {
            InString = CountStringLine(Tally, T);
        } else if (InBlock) {
            const size_t Close = T.find(M.Closer);
            if (Close == std::string_view::npos) {
                ++Tally.Comment;
            } else {
                InBlock = false;
                if (Close + M.Closer.size() == T.size())
                    ++Tally.Comment;
                else
                    Tally.MixedLine();
            }
        } else {
            const bool HasLineComment = !M.LineComment.empty() && Contains(T, M.LineComment);
            if (HasLineComment)
                InBlock = CountCommentLine(Tally, T);
            else if (Contains(T, M.Opener))
                InBlock = CountBlockLine(Tally, T);
            else if (T.empty())
                ++Tally.Blank;
            else
                ++Tally.Source;
            // A line that starts with the triple quotes is a docstring line; others open a string
            // when their code leaves one open.
            if (M.PythonStrings && !InBlock && !StartsWith(T, CTripleQuote) && Contains(T, CTripleQuote))
                InString = ScanCode(T).End == TCodeScan::Open;
        }
    }
    TReferenceCounts Result;
    Result.Lines = Lines;
    Result.Source = Tally.Source;
    Result.Comment = Tally.Comment;
    Result.ToDo = Tally.ToDo;
    Result.Blank = Tally.Blank;
    Result.Mixed = Tally.Mixed;
    Result.MD5 = Fingerprint.Result();
    return Result;
}

} // namespace

bool ReferenceStripEnclosed(std::string &S, std::string_view AStartTag, std::string_view AEndTag)
{
    const size_t Start = S.find(AStartTag);
    if (Start == std::string::npos)
        return false;
    const size_t Inner = Start + AStartTag.size();
    const size_t End = S.find(AEndTag, Inner);
    if (End == std::string::npos)
        return false;
    std::string Span;
    Span.reserve(End + AEndTag.size() - Start);
    Span.append(AStartTag).append(S, Inner, End - Inner).append(AEndTag);
    std::string Result;
    size_t From = 0;
    for (size_t At; (At = S.find(Span, From)) != std::string::npos; From = At + Span.size())
        Result.append(S, From, At - From);
    Result.append(S, From, std::string::npos);
    S.swap(Result);
    return true;
}

void ReferenceStripAllEnclosed(std::string &S, std::string_view AStartTag, std::string_view AEndTag)
{
    while (ReferenceStripEnclosed(S, AStartTag, AEndTag)) {}
}

std::string ReferenceStripAllQuoted(std::string_view S, char AQuote)
{
    // The text is a chain of segments separated by quotes. One StripEnclosed removes the quotes
    // around every segment, left to right without sharing a quote, whose text equals that of the
    // first segment that has quotes on both sides, joining its neighbours into one segment. So
    // the work is done on the chain, finding equal segments through a map.
    struct TNode
    {
        std::vector<std::string_view> Pieces; // the segment's text, in parts
        std::string Joined; // the parts joined, for segments that can match
        int Prev, Next;
        bool Open, Close; // a quote before, after
        bool Alive = true;
        std::string_view Text() const { return Pieces.size() == 1 ? Pieces[0] : std::string_view(Joined); }
        bool Inner() const { return Open && Close; }
    };
    std::vector<TNode> Nodes;
    for (size_t From = 0;;) {
        const size_t At = S.find(AQuote, From);
        const int Index = int(Nodes.size());
        Nodes.push_back({{S.substr(From, At == std::string_view::npos ? std::string_view::npos : At - From)},
                         {},
                         Index - 1,
                         Index + 1,
                         Index > 0,
                         At != std::string_view::npos});
        if (At == std::string_view::npos)
            break;
        From = At + 1;
    }
    Nodes.back().Next = -1;
    if (Nodes.size() < 3)
        return std::string(S); // fewer than two quotes: nothing to strip

    // Segments that can match, by text, in chain order (a node keeps its index when it grows).
    std::unordered_map<std::string, std::set<int>> ByText;
    for (int I = 1; I < int(Nodes.size()); ++I)
        if (Nodes[I].Inner())
            ByText[std::string(Nodes[I].Text())].insert(I);
    const auto Unlist = [&](int I) {
        if (!Nodes[I].Inner())
            return;
        const auto It = ByText.find(std::string(Nodes[I].Text()));
        It->second.erase(I);
        if (It->second.empty())
            ByText.erase(It);
    };

    for (;;) {
        const int First = Nodes[0].Next;
        if (First < 0 || !Nodes[First].Close)
            break; // no second quote: StripEnclosed changes nothing any more
        const std::string M(Nodes[First].Text());
        const std::set<int> Candidates = ByText[M];
        for (const int I : Candidates) {
            TNode &X = Nodes[I];
            // Gone, or its opening quote was the closing one of a segment removed just before.
            if (!X.Alive || !X.Inner() || X.Text() != M)
                continue;
            TNode &L = Nodes[X.Prev];
            TNode &R = Nodes[X.Next];
            Unlist(I);
            Unlist(X.Prev);
            Unlist(X.Next);
            L.Pieces.insert(L.Pieces.end(), R.Pieces.begin(), R.Pieces.end());
            L.Close = R.Close;
            L.Next = R.Next;
            if (R.Next >= 0)
                Nodes[R.Next].Prev = X.Prev;
            X.Alive = R.Alive = false;
            if (L.Inner()) {
                L.Joined.clear();
                for (std::string_view P : L.Pieces)
                    L.Joined.append(P);
                ByText[L.Joined].insert(X.Prev);
            }
        }
    }
    std::string Result;
    Result.reserve(S.size());
    for (int I = 0; I >= 0; I = Nodes[I].Next) {
        for (std::string_view P : Nodes[I].Pieces)
            Result.append(P);
        if (Nodes[I].Close)
            Result += AQuote;
    }
    return Result;
}

TReferenceCounts ReferenceCount(const TMarkerCounter &ACounter, const TSourceText &AText)
{
    return TReferenceLines(ACounter).Count(AText);
}
