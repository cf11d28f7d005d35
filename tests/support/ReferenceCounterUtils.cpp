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

bool StartsWithAny(std::string_view T, const std::vector<std::string_view> &AMarkers)
{
    for (std::string_view M : AMarkers)
        if (StartsWith(T, M))
            return true;
    return false;
}

bool ContainsAny(std::string_view T, const std::vector<std::string_view> &AMarkers)
{
    for (std::string_view M : AMarkers)
        if (Contains(T, M))
            return true;
    return false;
}

// The block whose opener T begins with, or -1.
int StartingBlock(std::string_view T, const TCounterMarkers &M)
{
    for (size_t I = 0; I < M.Blocks.size(); ++I)
        if (StartsWith(T, M.Blocks[I].Opener))
            return int(I);
    return -1;
}

// The block whose opener comes first in T, or -1; AAt gets where.
int FirstOpener(std::string_view T, const TCounterMarkers &M, size_t &AAt)
{
    int First = -1;
    AAt = std::string_view::npos;
    for (size_t I = 0; I < M.Blocks.size(); ++I) {
        const size_t At = T.find(M.Blocks[I].Opener);
        if (At < AAt) {
            AAt = At;
            First = int(I);
        }
    }
    return First;
}

// Where the string S that is open at AFrom closes, or npos.
size_t StringEnd(std::string_view T, size_t AFrom, const TStringMarkers &S)
{
    for (size_t J = AFrom; J < T.size(); ++J) {
        if (S.End == TStringEnd::Backslash && T[J] == '\\') {
            ++J;
            continue;
        }
        if (!StartsWith(T.substr(J), S.Closer))
            continue;
        if (S.End == TStringEnd::Doubled && StartsWith(T.substr(J + S.Closer.size()), S.Closer)) {
            J += 2 * S.Closer.size() - 1;
            continue;
        }
        return J;
    }
    return std::string_view::npos;
}

// How code ends, read left to right past its quoted texts, strings and closed blocks: in a
// comment (at Hash), inside a string left open (String), or otherwise plainly.
struct TCodeScan
{
    enum TEnd { Plain, Comment, Open } End;
    size_t Hash = 0;
    int String = -1;
};

TCodeScan ScanCode(std::string_view T, const TCounterMarkers &M)
{
    size_t I = 0;
    while (I < T.size()) {
        const std::string_view At = T.substr(I);
        if (StartsWithAny(At, M.LineComments))
            return {TCodeScan::Comment, I};
        int S = -1;
        for (size_t K = 0; K < M.Strings.size() && S < 0; ++K)
            if (StartsWith(At, M.Strings[K].Opener))
                S = int(K);
        if (S >= 0) {
            const TStringMarkers &String = M.Strings[size_t(S)];
            const size_t Close = StringEnd(T, I + String.Opener.size(), String);
            if (Close == std::string_view::npos)
                return {TCodeScan::Open, 0, S};
            I = Close + String.Closer.size();
            continue;
        }
        const int B = StartingBlock(At, M);
        if (B >= 0) {
            const size_t Close = T.find(M.Blocks[size_t(B)].Closer, I + M.Blocks[size_t(B)].Opener.size());
            if (Close == std::string_view::npos)
                return {TCodeScan::Plain};
            I = Close + M.Blocks[size_t(B)].Closer.size();
            continue;
        }
        if (M.StringQuotes.find(T[I]) == std::string_view::npos) {
            ++I;
            continue;
        }
        const char C = T[I];
        size_t J = I + 1;
        while (J < T.size() && T[J] != C)
            J += T[J] == '\\' ? 2 : 1;
        if (J >= T.size())
            return {TCodeScan::Plain};
        I = J + 1;
    }
    return {TCodeScan::Plain};
}

// T with the characters that backslashes escape outside comments and verbatim strings made "_".
std::string Neutralized(std::string_view T, const TCounterMarkers &M)
{
    std::string R(T);
    char Quote = 0;
    size_t I = 0;
    while (I < R.size()) {
        if (R[I] == '\\') {
            if (I + 1 < R.size())
                R[I + 1] = '_';
            I += 2;
        } else if (Quote) {
            if (R[I] == Quote)
                Quote = 0;
            ++I;
        } else if (StartsWithAny(std::string_view(R).substr(I), M.LineComments)) {
            break;
        } else {
            const std::string_view At = std::string_view(R).substr(I);
            size_t Skip = 0;
            bool Open = false;
            for (const TStringMarkers &S : M.Strings)
                if (S.End == TStringEnd::Doubled && StartsWith(At, S.Opener)) {
                    const size_t Close = StringEnd(R, I + S.Opener.size(), S);
                    Open = Close == std::string_view::npos;
                    Skip = Open ? 0 : Close + S.Closer.size() - I;
                    break;
                }
            if (!Open && Skip == 0)
                if (const int B = StartingBlock(At, M); B >= 0) {
                    const size_t Close = R.find(M.Blocks[size_t(B)].Closer, I + M.Blocks[size_t(B)].Opener.size());
                    Open = Close == std::string_view::npos;
                    Skip = Open ? 0 : Close + M.Blocks[size_t(B)].Closer.size() - I;
                }
            if (Open)
                break;
            if (Skip > 0) {
                I += Skip;
                continue;
            }
            if (M.Quotes.find(R[I]) != std::string_view::npos)
                Quote = R[I];
            ++I;
        }
    }
    return R;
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
    int CountCommentLine(TTally &ATally, std::string_view T) const;
    int CountBlockLine(TTally &ATally, std::string_view T) const;
    int CountStringLine(TTally &ATally, std::string_view T, int AString) const;
    std::string StripQuotes(std::string_view T) const;
    std::string StripBlocks(std::string_view T, int AFirst) const;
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

std::string TReferenceLines::StripBlocks(std::string_view T, int AFirst) const
{
    std::string U(T);
    const std::vector<TBlockMarkers> &Blocks = FMarkers.Blocks;
    ReferenceStripAllEnclosed(U, Blocks[size_t(AFirst)].Opener, Blocks[size_t(AFirst)].Closer);
    for (size_t I = 0; I < Blocks.size(); ++I)
        if (int(I) != AFirst)
            ReferenceStripAllEnclosed(U, Blocks[I].Opener, Blocks[I].Closer);
    return U;
}

int TReferenceLines::CountCommentLine(TTally &ATally, std::string_view T) const
{
    const TCounterMarkers &M = FMarkers;
    if (StartsWithAny(T, M.LineComments)) {
        ++ATally.Comment;
        if (FLongestToDo > 0 && BeginsWithToDo(UpperAscii(T.substr(0, FLongestToDo)), ATally.SingleByte))
            ++ATally.ToDo;
        return -1;
    }
    if (const int B = StartingBlock(T, M); B >= 0) {
        const std::string U = StripBlocks(T, B);
        size_t At;
        const int Open = FirstOpener(U, M, At);
        if (Open >= 0 && At == 0) {
            ++ATally.Comment;
            return Open;
        }
        if (U.empty())
            ++ATally.Comment;
        else
            ATally.MixedLine();
        return -1;
    }
    const std::string U = StripQuotes(T);
    if (ContainsAny(U, M.LineComments)) {
        ATally.MixedLine();
        if (FLongestToDo > 0 && HoldsToDo(UpperAscii(U), ATally.SingleByte))
            ++ATally.ToDo;
    } else {
        ++ATally.Source;
    }
    return -1;
}

int TReferenceLines::CountBlockLine(TTally &ATally, std::string_view T) const
{
    const TCounterMarkers &M = FMarkers;
    size_t At;
    if (const int B = StartingBlock(T, M); B >= 0) {
        const std::string U = StripBlocks(T, B);
        if (U.empty()) {
            ++ATally.Comment;
            return -1;
        }
        if (const int Open = FirstOpener(U, M, At); Open >= 0) {
            if (At == 0)
                ++ATally.Comment;
            else
                ATally.MixedLine();
            return Open;
        }
        ATally.MixedLine();
        return -1;
    }
    if (FirstOpener(StripQuotes(T), M, At) >= 0)
        ATally.MixedLine();
    else
        ++ATally.Source;
    return -1;
}

// A line inside a string: code (or blank) up to its closer, then code that may end in a comment
// or open the next string.
int TReferenceLines::CountStringLine(TTally &ATally, std::string_view T, int AString) const
{
    const TStringMarkers &String = FMarkers.Strings[size_t(AString)];
    const size_t Close = StringEnd(T, 0, String);
    if (Close == std::string_view::npos) {
        if (T.empty())
            ++ATally.Blank;
        else
            ++ATally.Source;
        return AString;
    }
    const std::string_view Rest = T.substr(Close + String.Closer.size());
    const TCodeScan Scan = ScanCode(Rest, FMarkers);
    if (Scan.End == TCodeScan::Comment) {
        ATally.MixedLine();
        if (FLongestToDo > 0 && HoldsToDo(UpperAscii(Rest.substr(Scan.Hash)), ATally.SingleByte))
            ++ATally.ToDo;
    } else {
        ++ATally.Source;
    }
    return Scan.End == TCodeScan::Open ? Scan.String : -1;
}

TReferenceCounts TReferenceLines::Count(const TSourceText &AText) const
{
    const TCounterMarkers &M = FMarkers;
    TTally Tally;
    Tally.SingleByte = AText.SingleByte;
    TLineFingerprint Fingerprint(AText.SingleByte);
    int Lines = 0;
    int Block = -1, String = -1, Region = 0;
    std::string Prepared;
    // Lines end at CR LF, a lone CR or a lone LF.
    const std::string_view S = AText.Text;
    for (size_t P = 0; P < S.size();) {
        size_t End = P;
        while (End < S.size() && S[End] != '\n' && S[End] != '\r')
            ++End;
        const std::string_view Raw = S.substr(P, End - P);
        P = End + (End + 1 < S.size() && S[End] == '\r' && S[End + 1] == '\n' ? 2 : 1);
        std::string_view T = TrimControl(Raw);
        ++Lines;

        Fingerprint.Add(T);
        if (M.Prepare)
            T = M.Prepare(T, Prepared);
        if (String >= 0) {
            String = CountStringLine(Tally, T, String);
            continue;
        }
        if (Block >= 0) {
            const std::string_view Closer = M.Blocks[size_t(Block)].Closer;
            const size_t Close = T.find(Closer);
            if (Close == std::string_view::npos) {
                ++Tally.Comment;
            } else {
                Block = -1;
                if (Close + Closer.size() == T.size())
                    ++Tally.Comment;
                else
                    Tally.MixedLine();
            }
            continue;
        }
        std::string_view ToDoText = T;
        if (M.LineRule && M.LineRule(Raw, ToDoText, Region)) {
            ++Tally.Comment;
            if (FLongestToDo > 0 && BeginsWithToDo(UpperAscii(ToDoText.substr(0, FLongestToDo)), Tally.SingleByte))
                ++Tally.ToDo;
            continue;
        }
        const std::string E = M.Escapes ? Neutralized(T, M) : std::string(T);
        size_t At;
        if (ContainsAny(E, M.LineComments))
            Block = CountCommentLine(Tally, E);
        else if (FirstOpener(E, M, At) >= 0)
            Block = CountBlockLine(Tally, E);
        else if (E.empty())
            ++Tally.Blank;
        else
            ++Tally.Source;
        // A docstring (a block opened by a string's opener at the start of the line) opens no
        // string; other lines do when their code leaves one open.
        const int Starting = StartingBlock(T, M);
        bool Docstring = false;
        for (const TStringMarkers &Str : M.Strings)
            Docstring = Docstring || (Starting >= 0 && Contains(M.Blocks[size_t(Starting)].Opener, Str.Opener));
        if (Block < 0 && !Docstring) {
            const TCodeScan Scan = ScanCode(T, M);
            if (Scan.End == TCodeScan::Open)
                String = Scan.String;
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
