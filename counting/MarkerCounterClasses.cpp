#include "MarkerCounterClasses.h"

#include "DateTimeUtils.h"
#include "EnclosedStripUtils.h"
#include "ErrorUtils.h"
#include "LineFingerprintClasses.h"
#include "SettingsUtils.h"
#include "SourceFileDSClasses.h"
#include "SourceTextUtils.h"
#include "StrippedTextClasses.h"
#include "TextUtils.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

namespace {

// substr stops at the end of the text, so a text shorter than the marker simply compares unequal.
// An empty marker matches everything.
bool StartsWith(std::string_view T, std::string_view AMarker)
{
    return T.substr(0, AMarker.size()) == AMarker;
}

bool Contains(std::string_view T, std::string_view AMarker)
{
    // An empty marker is found at position 0 of any text, which is why CountText checks that
    // LineComment is not empty first.
    return T.find(AMarker) != std::string_view::npos;
}

std::string UpperAscii(std::string_view T)
{
    std::string Result(T);
    std::transform(Result.begin(), Result.end(), Result.begin(), UpperAsciiChar);
    return Result;
}

// The line as a text to strip; one per thread, so that its memory serves line after line.
TStrippedText &ScratchText(std::string_view T)
{
    // A second call on the same thread refills the object that the first caller still refers to,
    // so a caller must be done with one text before asking for another.
    thread_local TStrippedText Text;
    Text.Reset(T);
    return Text;
}

std::string_view TrimControl(std::string_view R)
{
    // Every byte from 0x00 to 0x20 counts as blank, tabs and form feeds included. The unsigned
    // cast keeps bytes from 0x80 up from comparing as negative and being trimmed too.
    size_t B = 0, E = R.size();
    while (B < E && static_cast<unsigned char>(R[B]) <= 0x20)
        ++B;
    while (E > B && static_cast<unsigned char>(R[E - 1]) <= 0x20)
        --E;
    return R.substr(B, E - B);
}

// The index of the first of AMarkers that T begins with, or -1.
int StartingMarker(std::string_view T, const std::vector<std::string_view> &AMarkers)
{
    for (size_t I = 0; I < AMarkers.size(); ++I)
        if (StartsWith(T, AMarkers[I]))
            return int(I);
    return -1;
}

int StartingBlock(std::string_view T, const std::vector<TBlockMarkers> &ABlocks)
{
    for (size_t I = 0; I < ABlocks.size(); ++I)
        if (StartsWith(T, ABlocks[I].Opener))
            return int(I);
    return -1;
}

bool ContainsAny(std::string_view T, const std::vector<std::string_view> &AMarkers)
{
    return std::any_of(AMarkers.begin(), AMarkers.end(), [T](std::string_view M) { return Contains(T, M); });
}

bool ContainsOpener(std::string_view T, const std::vector<TBlockMarkers> &ABlocks)
{
    return std::any_of(ABlocks.begin(), ABlocks.end(), [T](const TBlockMarkers &B) { return Contains(T, B.Opener); });
}

bool ContainsStringOpener(std::string_view T, const std::vector<TStringMarkers> &AStrings)
{
    return std::any_of(AStrings.begin(), AStrings.end(),
                       [T](const TStringMarkers &S) { return Contains(T, S.Opener); });
}

// Where the string AString that is open at AFrom ends (the position of its closer), or npos.
size_t FindStringEnd(std::string_view T, size_t AFrom, const TStringMarkers &AString)
{
    const std::string_view Closer = AString.Closer;
    if (AString.End == TStringEnd::Plain)
        return T.find(Closer, AFrom);
    for (size_t J = AFrom; J < T.size();) {
        if (AString.End == TStringEnd::Backslash && T[J] == '\\') {
            J += 2;
        } else if (!StartsWith(T.substr(J), Closer)) {
            ++J;
        } else if (AString.End == TStringEnd::Doubled && StartsWith(T.substr(J + Closer.size()), Closer)) {
            J += 2 * Closer.size();
        } else {
            return J;
        }
    }
    return std::string_view::npos;
}

// How code ends, read left to right past its quoted texts, strings and closed blocks: in a
// comment (at Hash), inside a string left open (String), or otherwise plainly.
struct TCodeScan
{
    enum TEnd { Plain, Comment, Open } End;
    size_t Hash = 0;
    size_t String = 0;
};

TCodeScan ScanCode(std::string_view T, const TCounterMarkers &M)
{
    for (size_t I = 0; I < T.size();) {
        const std::string_view At = T.substr(I);
        if (StartingMarker(At, M.LineComments) >= 0)
            return {TCodeScan::Comment, I};
        size_t S = 0;
        while (S < M.Strings.size() && !StartsWith(At, M.Strings[S].Opener))
            ++S;
        if (S < M.Strings.size()) {
            const size_t Close = FindStringEnd(T, I + M.Strings[S].Opener.size(), M.Strings[S]);
            if (Close == std::string_view::npos)
                return {TCodeScan::Open, 0, S};
            I = Close + M.Strings[S].Closer.size();
        } else if (const int B = StartingBlock(At, M.Blocks); B >= 0) {
            const TBlockMarkers &Block = M.Blocks[size_t(B)];
            const size_t Close = T.find(Block.Closer, I + Block.Opener.size());
            if (Close == std::string_view::npos)
                return {TCodeScan::Plain}; // a comment to the end of the line
            I = Close + Block.Closer.size();
        } else if (M.StringQuotes.find(T[I]) != std::string_view::npos) {
            const char C = T[I];
            size_t J = I + 1;
            while (J < T.size() && T[J] != C)
                J += T[J] == '\\' ? 2 : 1;
            if (J >= T.size())
                return {TCodeScan::Plain}; // unclosed: no string spans lines this way
            I = J + 1;
        } else {
            ++I;
        }
    }
    return {TCodeScan::Plain};
}

// T with every character that a backslash escapes outside comments made "_", so that it neither
// ends a quoted text nor starts a marker; strings whose quotes are doubled instead (verbatim
// strings) keep their backslashes. T itself when it holds no backslash.
std::string_view NeutralizeEscapes(std::string_view T, const TCounterMarkers &M, std::string &ABuffer)
{
    if (T.find('\\') == std::string_view::npos)
        return T;
    ABuffer.assign(T);
    const std::string_view B = ABuffer;
    char Quote = 0; // the quote character of the quoted text we are in
    for (size_t I = 0; I < B.size();) {
        const std::string_view At = B.substr(I);
        if (B[I] == '\\') {
            if (I + 1 < B.size())
                ABuffer[I + 1] = '_';
            I += 2;
            continue;
        }
        if (Quote) {
            if (B[I] == Quote)
                Quote = 0;
            ++I;
            continue;
        }
        if (StartingMarker(At, M.LineComments) >= 0)
            break;
        const auto Verbatim = std::find_if(M.Strings.begin(), M.Strings.end(), [At](const TStringMarkers &S) {
            return S.End == TStringEnd::Doubled && StartsWith(At, S.Opener);
        });
        if (Verbatim != M.Strings.end()) {
            const size_t Close = FindStringEnd(B, I + Verbatim->Opener.size(), *Verbatim);
            if (Close == std::string_view::npos)
                break;
            I = Close + Verbatim->Closer.size();
        } else if (const int Block = StartingBlock(At, M.Blocks); Block >= 0) {
            const size_t Close = B.find(M.Blocks[size_t(Block)].Closer, I + M.Blocks[size_t(Block)].Opener.size());
            if (Close == std::string_view::npos)
                break;
            I = Close + M.Blocks[size_t(Block)].Closer.size();
        } else {
            if (M.Quotes.find(B[I]) != std::string_view::npos)
                Quote = B[I];
            ++I;
        }
    }
    return ABuffer;
}

} // namespace

QString MD5Hex(QStringView AText)
{
    // Going through UCS-4 turns a surrogate pair into one character, so it yields one "?" and not
    // two.
    std::string Bytes;
    Bytes.reserve(size_t(AText.size()));
    for (const char32_t C : AText.toUcs4())
        Bytes += C < 0x80 ? char(C) : '?';
    char Hex[32];
    HexDigest(Bytes.data(), Bytes.size(), Hex);
    return QString::fromLatin1(Hex, 32);
}

// A mixed line is counted in Source and Comment as well, so the line total is Source + Comment +
// Blank - Mixed. One code, one blank and one mixed line give 2 + 1 + 1 - 1 = 3.
struct TMarkerCounter::TTally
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

TMarkerCounter::TMarkerCounter(const TCounterLanguage &ALanguage)
    : FName(QString::fromLatin1(ALanguage.Name)), FLangIndex(ALanguage.LangIndex), FMarkers(ALanguage.Markers)
{
    FExtList = ReadExtList(ReadIniString(FName, QStringLiteral("Exts"), QString::fromLatin1(ALanguage.DefaultExts)));
    for (const std::string_view ToDo : FMarkers.ToDos)
        FDefaultToDos.append(QString::fromUtf8(ToDo.data(), qsizetype(ToDo.size())));
    UseToDos(ReadToDoList(ReadIniString(FName, QStringLiteral("ToDo"), WriteToDoList(FDefaultToDos))));
}

void TMarkerCounter::SetExts(const QString &AExts)
{
    // The parsed list is stored, not the text as given, and it is already in use when a failed
    // write throws.
    FExtList = ReadExtList(AExts);
    if (!WriteIniString(FName, QStringLiteral("Exts"), WriteExtList(FExtList)))
        throw EQMKError(QStringLiteral("Unable to write to %1").arg(GetSettingsFileName()));
}

void TMarkerCounter::SetToDos(const QString &AText)
{
    // UseToDos runs before the write, so the new markers and rules key apply even if the write
    // throws.
    UseToDos(ReadToDoList(AText));
    if (!WriteIniString(FName, QStringLiteral("ToDo"), WriteToDoList(FToDos)))
        throw EQMKError(QStringLiteral("Unable to write to %1").arg(GetSettingsFileName()));
}

void TMarkerCounter::UseToDos(const QStringList &AToDos)
{
    FToDos = AToDos;
    FLongestToDo = 0;
    for (const bool SingleByte : {false, true}) {
        std::vector<std::string> &Upper = FUpperToDos[SingleByte];
        Upper.clear();
        for (const QString &Marker : FToDos) {
            // A marker that a single-byte text cannot hold is never found in one.
            if (const std::optional<std::string> Bytes = EncodeSourceText(Marker, SingleByte)) {
                Upper.push_back(UpperAscii(*Bytes));
                FLongestToDo = std::max(FLongestToDo, Upper.back().size());
            }
        }
    }
    FRulesKey = QString::number(FMarkers.RulesVersion);
    if (!FMarkers.LineComments.empty() && FToDos != FDefaultToDos)
        FRulesKey += u';' + WriteToDoList(FToDos);
}

bool TMarkerCounter::BeginsWithToDo(std::string_view AText, bool ASingleByte) const
{
    for (const std::string &Marker : FUpperToDos[ASingleByte])
        if (AText.size() >= Marker.size()
            && std::equal(Marker.begin(), Marker.end(), AText.begin(),
                          [](char M, char C) { return UpperAsciiChar(C) == M; }))
            return true;
    return false;
}

bool TMarkerCounter::HoldsToDo(std::string_view AText, bool ASingleByte) const
{
    for (const std::string &Marker : FUpperToDos[ASingleByte])
        if (FindUpper(AText, Marker) != std::string_view::npos)
            return true;
    return false;
}

bool TMarkerCounter::HoldsToDo(const TStrippedText &AText, bool ASingleByte) const
{
    // Searches what is left after stripping, so a marker inside a removed quoted text does not
    // count.
    for (const std::string &Marker : FUpperToDos[ASingleByte])
        if (AText.ContainsUpper(Marker))
            return true;
    return false;
}

namespace {

// The size and time of the bytes counted, which the listing may have seen before a change: the
// next count then tells an unchanged file by what was really counted.
void SetCountedState(TSourceFile &ASourceFile, const struct stat &AState)
{
    ASourceFile.SetFileSize(int(std::min<off_t>(AState.st_size, INT_MAX)));
    ASourceFile.SetFileLastWriteTime(FileTimeToDateTime(AState.st_mtime));
}

} // namespace

void TMarkerCounter::CountSourceFile(TSourceFile &ASourceFile) const
{
    thread_local std::string Bytes; // kept between files: one buffer per thread
    struct stat State;
    ReadSourceBytes(ASourceFile.FileName(), Bytes, &State, ASourceFile.FoundState());
    CountSourceBytes(Bytes, ASourceFile);
    SetCountedState(ASourceFile, State);
}

bool TMarkerCounter::CountSourceFilePending(TSourceFile &ASourceFile, TPendingFingerprint &APending) const
{
    struct stat State;
    ReadSourceBytes(ASourceFile.FileName(), APending.Bytes, &State, ASourceFile.FoundState());
    DecodeSourceText(APending.Bytes, APending.Text);
    const bool Pending = FingerprintLanes() != TFingerprintLanes::flScalar
        && APending.Text.Text.size() < TFingerprintLines::CLargest;
    CountText(APending.Text, ASourceFile, Pending ? &APending.Lines : nullptr);
    SetCountedState(ASourceFile, State);
    return Pending;
}

void TMarkerCounter::CountSourceBytes(std::string_view ABytes, TSourceFile &ASourceFile) const
{
    // Size and time in the record stay untouched here; CountSourceFile sets them.
    TSourceText Text;
    DecodeSourceText(ABytes, Text);
    CountText(Text, ASourceFile);
}

void TMarkerCounter::StripQuotes(TStrippedText &AText) const
{
    // The order matters: with double quotes first, "it's" is removed whole and its apostrophe
    // cannot open a single-quoted text.
    for (const char Q : FMarkers.Quotes)
        StripEnclosedSpans(AText, std::string_view(&Q, 1), std::string_view(&Q, 1));
}

void TMarkerCounter::StripBlocks(TStrippedText &AText, size_t AFirst) const
{
    const std::vector<TBlockMarkers> &Blocks = FMarkers.Blocks;
    StripEnclosedSpans(AText, Blocks[AFirst].Opener, Blocks[AFirst].Closer);
    for (size_t I = 0; I < Blocks.size(); ++I)
        if (I != AFirst)
            StripEnclosedSpans(AText, Blocks[I].Opener, Blocks[I].Closer);
}

namespace {

// The block whose opener comes first in the text, and where: {npos, -1} when none does.
std::pair<size_t, int> FirstOpener(const TStrippedText &AText, const std::vector<TBlockMarkers> &ABlocks)
{
    std::pair<size_t, int> First{TStrippedText::npos, -1};
    for (size_t I = 0; I < ABlocks.size(); ++I)
        if (const size_t At = AText.Find(ABlocks[I].Opener); At < First.first)
            First = {At, int(I)};
    return First;
}

} // namespace

int TMarkerCounter::CountCommentLine(TTally &ATally, std::string_view T) const
{
    const TCounterMarkers &M = FMarkers;
    if (StartingMarker(T, M.LineComments) >= 0) {
        ++ATally.Comment;
        if (FLongestToDo > 0 && BeginsWithToDo(T, ATally.SingleByte))
            ++ATally.ToDo;
        return -1;
    }
    TStrippedText &U = ScratchText(T);
    if (const int Block = StartingBlock(T, M.Blocks); Block >= 0) {
        StripBlocks(U, size_t(Block));
        const auto [At, Open] = FirstOpener(U, M.Blocks);
        if (Open >= 0 && At == U.Next(0)) {
            ++ATally.Comment;
            return Open;
        }
        if (U.Empty())
            ++ATally.Comment;
        else
            ATally.MixedLine();
        return -1;
    }
    StripQuotes(U);
    if (std::any_of(M.LineComments.begin(), M.LineComments.end(),
                    [&U](std::string_view C) { return U.Find(C) != TStrippedText::npos; })) {
        ATally.MixedLine();
        if (FLongestToDo > 0 && HoldsToDo(U, ATally.SingleByte))
            ++ATally.ToDo;
    } else {
        ++ATally.Source;
    }
    return -1;
}

int TMarkerCounter::CountBlockLine(TTally &ATally, std::string_view T) const
{
    const TCounterMarkers &M = FMarkers;
    TStrippedText &U = ScratchText(T);
    if (const int Block = StartingBlock(T, M.Blocks); Block >= 0) {
        StripBlocks(U, size_t(Block));
        if (U.Empty()) {
            ++ATally.Comment;
            return -1;
        }
        if (const auto [At, Open] = FirstOpener(U, M.Blocks); Open >= 0) {
            if (At == U.Next(0))
                ++ATally.Comment;
            else
                ATally.MixedLine();
            return Open;
        }
        ATally.MixedLine();
        return -1;
    }
    StripQuotes(U);
    if (FirstOpener(U, M.Blocks).second >= 0)
        ATally.MixedLine();
    else
        ++ATally.Source;
    return -1;
}

// A line inside a string: code (or blank) up to the string's closer, then code that may end in a
// comment or open the next string.
int TMarkerCounter::CountStringLine(TTally &ATally, std::string_view T, size_t AString) const
{
    const TStringMarkers &String = FMarkers.Strings[AString];
    const size_t Close = FindStringEnd(T, 0, String);
    if (Close == std::string_view::npos) {
        if (T.empty())
            ++ATally.Blank;
        else
            ++ATally.Source;
        return int(AString);
    }
    const std::string_view Rest = T.substr(Close + String.Closer.size());
    const TCodeScan Scan = ScanCode(Rest, FMarkers);
    if (Scan.End == TCodeScan::Comment) {
        ATally.MixedLine();
        if (FLongestToDo > 0 && HoldsToDo(Rest.substr(Scan.Hash), ATally.SingleByte))
            ++ATally.ToDo;
    } else {
        ++ATally.Source;
    }
    return Scan.End == TCodeScan::Open ? int(Scan.String) : -1;
}

void TMarkerCounter::CountText(const TSourceText &AText, TSourceFile &ASourceFile, TFingerprintLines *ALines) const
{
    const TCounterMarkers &M = FMarkers;
    const std::string_view S = AText.Text;
    const size_t N = S.size();
    TTally Tally;
    Tally.SingleByte = AText.SingleByte;
    TLineFingerprint Fingerprint(AText.SingleByte);
    if (ALines)
        ALines->Reset(AText.Text, AText.SingleByte);
    thread_local std::string Prepared, Neutral; // one per thread, so that their memory serves line after line
    int Lines = 0;
    int Block = -1; // the comment block we are in
    int String = -1; // the string we are in
    int Region = 0; // the state of the language's line rule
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
        const std::string_view Raw = S.substr(P, LineEnd - P);
        std::string_view T = TrimControl(Raw);
        P = Next;
        ++Lines;

        if (ALines)
            ALines->Add(T);
        else
            Fingerprint.Add(T);
        if (M.Prepare)
            T = M.Prepare(T, Prepared);
        if (String >= 0) {
            String = CountStringLine(Tally, T, size_t(String));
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
        if (std::string_view ToDoText = T; M.LineRule && M.LineRule(Raw, ToDoText, Region)) {
            ++Tally.Comment;
            if (FLongestToDo > 0 && BeginsWithToDo(ToDoText, Tally.SingleByte))
                ++Tally.ToDo;
            continue;
        }
        const std::string_view E = M.Escapes ? NeutralizeEscapes(T, M, Neutral) : T;
        if (ContainsAny(E, M.LineComments))
            Block = CountCommentLine(Tally, E);
        else if (ContainsOpener(E, M.Blocks))
            Block = CountBlockLine(Tally, E);
        else if (E.empty())
            ++Tally.Blank;
        else
            ++Tally.Source;
        // A line that starts with a block opener that also opens a string is a comment line (a
        // docstring); others open a string when their code leaves one open.
        if (Block < 0 && !M.Strings.empty() && ContainsStringOpener(T, M.Strings)) {
            const int Starting = StartingBlock(T, M.Blocks);
            if (Starting < 0 || !ContainsStringOpener(M.Blocks[size_t(Starting)].Opener, M.Strings)) {
                const TCodeScan Scan = ScanCode(T, M);
                if (Scan.End == TCodeScan::Open)
                    String = int(Scan.String);
            }
        }
    }
    ASourceFile.SetLangIndex(FLangIndex);
    ASourceFile.SetLangName(FName);
    ASourceFile.SetNominalLines(Lines);
    ASourceFile.SetSourceLines(Tally.Source);
    ASourceFile.SetCommentLines(Tally.Comment);
    ASourceFile.SetToDoLines(Tally.ToDo);
    ASourceFile.SetBlankLines(Tally.Blank);
    ASourceFile.SetMixedLines(Tally.Mixed);
    if (!ALines)
        ASourceFile.SetFileMD5(Fingerprint.Result());
    ASourceFile.SetCountRules(FRulesKey);
}
