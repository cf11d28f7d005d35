#include "MarkerCounterClasses.h"

#include "DateTimeUtils.h"
#include "EnclosedStripUtils.h"
#include "ErrorUtils.h"
#include "SettingsUtils.h"
#include "SourceFileDSClasses.h"
#include "SourceTextUtils.h"
#include "StrippedTextClasses.h"
#include "TextUtils.h"

#define OPENSSL_SUPPRESS_DEPRECATED // the one-shot MD5 is the cheapest call for short inputs
#include <openssl/md5.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

namespace {

// Writes the high half of each byte first, so 0xAF becomes "AF". The 32 characters get no
// terminating null, so readers must pass the length.
void HexOf(const unsigned char ADigest[MD5_DIGEST_LENGTH], char AHex[32])
{
    static const char CDigits[] = "0123456789ABCDEF";
    for (int I = 0; I < MD5_DIGEST_LENGTH; ++I) {
        AHex[2 * I] = CDigits[ADigest[I] >> 4];
        AHex[2 * I + 1] = CDigits[ADigest[I] & 15];
    }
}

void HexDigest(const char *AData, size_t ASize, char AHex[32])
{
    unsigned char Digest[MD5_DIGEST_LENGTH];
    MD5(reinterpret_cast<const unsigned char *>(AData), ASize, Digest);
    HexOf(Digest, AHex);
}

bool HasHighByte(const char *AData, size_t ASize)
{
    // Eight bytes at a time: the mask keeps the top bit of each byte, so a nonzero result means at
    // least one is 0x80 or more, whatever the byte order. memcpy is used because the address need
    // not be aligned.
    size_t I = 0;
    for (; I + 8 <= ASize; I += 8) {
        uint64_t W;
        std::memcpy(&W, AData + I, 8);
        if (W & 0x8080808080808080ULL)
            return true;
    }
    // Up to seven bytes remain after the last full word.
    for (; I < ASize; ++I)
        if (static_cast<unsigned char>(AData[I]) >= 0x80)
            return true;
    return false;
}

// The chained fingerprint: H := MD5Hex(H + trimmed line) for every line. A long line is hashed
// piece by piece rather than copied.
class TLineFingerprint
{
public:
    explicit TLineFingerprint(bool ASingleByte) : FSingleByte(ASingleByte) {}

    // For lines "a" and "b" the result is MD5Hex(MD5Hex("a") + "b"). The first line has no prefix.
    // An empty line still changes the hash, because the previous digest is hashed again.
    void Add(std::string_view ALine)
    {
        const size_t Prefix = FHasHash ? 32 : 0;
        if (ALine.size() > CPiece) {
            AddLong(ALine, Prefix);
            return;
        }
        // The line is first copied raw, which is all that pure ASCII needs. When a high byte turns
        // up, the buffer is cut back to the prefix and the line appended again in its ASCII form.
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

    // A null string when no line was added, which is how a text without lines is told from one
    // with an empty line.
    QString Result() const { return FHasHash ? QString::fromLatin1(FHash, 32) : QString(); }

private:
    static constexpr size_t CPiece = 65536;

    // Feeding the pieces to one MD5 context gives the digest of their concatenation, so a long
    // line hashes as the short path would hash it. FInput then stays bounded by the piece size,
    // not the line length.
    void AddLong(std::string_view ALine, size_t APrefix)
    {
        MD5_CTX Context;
        MD5_Init(&Context);
        MD5_Update(&Context, FHash, APrefix);
        // Decided once for the whole line, so either all pieces are converted or none.
        const bool High = HasHighByte(ALine.data(), ALine.size());
        for (size_t At = 0; At < ALine.size(); At += CPiece) {
            const std::string_view Piece = ALine.substr(At, CPiece);
            if (High) {
                // Byte by byte, so the form of a character split between pieces is the same.
                FInput.clear();
                AppendAsciiForm(Piece, FSingleByte, FInput);
                MD5_Update(&Context, FInput.data(), FInput.size());
            } else {
                MD5_Update(&Context, Piece.data(), Piece.size());
            }
        }
        unsigned char Digest[MD5_DIGEST_LENGTH];
        MD5_Final(Digest, &Context);
        HexOf(Digest, FHash);
        FHasHash = true;
    }

    bool FSingleByte;
    bool FHasHash = false;
    // The last digest in hex, valid only once FHasHash is set.
    char FHash[32] = {};
    std::string FInput;
};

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

char UpperChar(char C)
{
    // Only a-z change, independent of the locale. Bytes from 0x80 up stay as they are, so
    // multi-byte UTF-8 characters survive.
    return C >= 'a' && C <= 'z' ? char(C - 32) : C;
}

std::string UpperAscii(std::string_view T)
{
    std::string Result(T);
    std::transform(Result.begin(), Result.end(), Result.begin(), UpperChar);
    return Result;
}

bool StartsWith(const TStrippedText &AText, std::string_view AMarker)
{
    return AMarker.empty() || (!AText.Empty() && AText.MatchAt(AText.Next(0), AMarker));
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

// The Python strings rule.
constexpr std::string_view CTripleQuote = "\"\"\"";

bool IsStringPrefixLetter(char C)
{
    // strchr also finds the terminating null of its string, so a null byte has to be ruled out
    // first.
    return C != 0 && std::strchr("rRuUbBfF", C) != nullptr;
}

// T without a string prefix (one or two letters) that stands before triple quotes at its start.
std::string_view SkipStringPrefix(std::string_view T)
{
    // With rb before triple quotes both letters go; a word such as "bar" is returned whole, since
    // no triple quotes follow its first letter.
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
    // Position of the "#", meaningful only when End is Comment.
    size_t Hash;
};

TCodeScan ScanCode(std::string_view T)
{
    // In x = "#" # a the quote at 4 closes at 6, the scan resumes at 7 and the "#" at 8 is the
    // comment.
    for (size_t I = 0; I < T.size();) {
        const char C = T[I];
        if (C == '#')
            return {TCodeScan::Comment, I};
        // Tested before the single quote characters; otherwise triple quotes would read as an
        // empty text followed by an opening quote.
        if (StartsWith(T.substr(I), CTripleQuote)) {
            const size_t Close = T.find(CTripleQuote, I + CTripleQuote.size());
            if (Close == std::string_view::npos)
                return {TCodeScan::Open, 0};
            I = Close + CTripleQuote.size();
        } else if (C == '"' || C == '\'') {
            // A backslash skips the character after it, so an escaped quote does not close the
            // text. That jump can land beyond the end, hence the >= below.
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

TMarkerCounter::TMarkerCounter(const QString &AName, int ALangIndex, const QString &ADefaultExts,
                               const TCounterMarkers &AMarkers)
    : FName(AName), FLangIndex(ALangIndex), FMarkers(AMarkers)
{
    // The counter's name doubles as its section in the settings file. FDefaultToDos must be filled
    // before the last step, which uses it as the fallback and, in UseToDos, to decide the rules
    // key.
    FExtList = ReadExtList(ReadIniString(FName, QStringLiteral("Exts"), ADefaultExts));
    if (!AMarkers.ToDo.empty())
        FDefaultToDos.append(QString::fromUtf8(AMarkers.ToDo));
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
    if (!FMarkers.LineComment.empty() && FToDos != FDefaultToDos)
        FRulesKey += u';' + WriteToDoList(FToDos);
}

bool TMarkerCounter::BeginsWithToDo(std::string_view AText, bool ASingleByte) const
{
    for (const std::string &Marker : FUpperToDos[ASingleByte])
        if (AText.size() >= Marker.size()
            && std::equal(Marker.begin(), Marker.end(), AText.begin(),
                          [](char M, char C) { return UpperChar(C) == M; }))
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

void TMarkerCounter::CountSourceFile(TSourceFile &ASourceFile) const
{
    thread_local std::string Bytes; // kept between files: one buffer per thread
    struct stat State;
    ReadSourceBytes(ASourceFile.FileName(), Bytes, &State);
    CountSourceBytes(Bytes, ASourceFile);
    // The size and time of the bytes counted, which the listing may have seen before a change:
    // the next count then tells an unchanged file by what was really counted.
    ASourceFile.SetFileSize(int(std::min<off_t>(State.st_size, INT_MAX)));
    ASourceFile.SetFileLastWriteTime(FileTimeToDateTime(State.st_mtime));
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

// Takes a line outside any block that holds the line comment marker somewhere, and returns whether
// a block stays open after it.
bool TMarkerCounter::CountCommentLine(TTally &ATally, std::string_view T) const
{
    const TCounterMarkers &M = FMarkers;
    if (StartsWith(T, M.LineComment)) {
        ++ATally.Comment;
        if (FLongestToDo > 0 && BeginsWithToDo(T, ATally.SingleByte))
            ++ATally.ToDo;
        return false;
    }
    TStrippedText &U = ScratchText(T);
    if (StartsWith(T, M.Opener)) {
        StripEnclosedSpans(U, M.Opener, M.Closer);
        if (StartsWith(U, M.Opener)) {
            ++ATally.Comment;
            return true;
        }
        if (U.Empty())
            ++ATally.Comment;
        else
            ATally.MixedLine();
        return false;
    }
    // Without this, x = "//"; would pass for a line with a comment; stripped, it has no marker
    // left and counts as code.
    StripQuotes(U);
    if (U.Find(M.LineComment) != TStrippedText::npos) {
        ATally.MixedLine();
        if (FLongestToDo > 0 && HoldsToDo(U, ATally.SingleByte))
            ++ATally.ToDo;
    } else {
        ++ATally.Source;
    }
    return false;
}

// Takes a line outside any block that holds the opener but no line comment marker.
bool TMarkerCounter::CountBlockLine(TTally &ATally, std::string_view T) const
{
    const TCounterMarkers &M = FMarkers;
    TStrippedText &U = ScratchText(T);
    if (StartsWith(T, M.Opener)) {
        StripEnclosedSpans(U, M.Opener, M.Closer);
        if (U.Empty()) {
            ++ATally.Comment;
            return false;
        }
        if (U.Find(M.Opener) != TStrippedText::npos) {
            if (StartsWith(U, M.Opener))
                ++ATally.Comment;
            else
                ATally.MixedLine();
            return true;
        }
        ATally.MixedLine();
        return false;
    }
    StripQuotes(U);
    if (U.Find(M.Opener) != TStrippedText::npos)
        ATally.MixedLine();
    else
        ++ATally.Source;
    return false;
}

// A line inside a Python string: code (or blank) up to the closing triple quotes, then code that
// may end in a comment or open the next string. True while a string stays open.
bool TMarkerCounter::CountStringLine(TTally &ATally, std::string_view T) const
{
    const size_t Close = T.find(CTripleQuote);
    if (Close == std::string_view::npos) {
        // An empty line in a string is blank, whereas CountText counts one inside a comment block
        // as comment.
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
        // The search starts at the "#", so a marker in a quoted text before it is not counted.
        if (FLongestToDo > 0 && HoldsToDo(Rest.substr(Scan.Hash), ATally.SingleByte))
            ++ATally.ToDo;
    } else {
        ++ATally.Source;
    }
    return Scan.End == TCodeScan::Open;
}

void TMarkerCounter::CountText(const TSourceText &AText, TSourceFile &ASourceFile) const
{
    const TCounterMarkers &M = FMarkers;
    const std::string_view S = AText.Text;
    const size_t N = S.size();
    TTally Tally;
    Tally.SingleByte = AText.SingleByte;
    TLineFingerprint Fingerprint(AText.SingleByte);
    int Lines = 0;
    // InBlock and InString are never both true: a string opens only when no block is open, and
    // string lines leave InBlock alone.
    bool InBlock = false;
    bool InString = false; // only with the Python strings rule
    // Positions of the next LF and CR at or after the line start, each found once.
    size_t NextLf = 0, NextCr = 0;
    bool LfKnown = false, CrKnown = false;
    for (size_t P = 0; P < N;) {
        // Each search is repeated only once its last hit lies behind P. N stands for none left, so
        // a file without CR is scanned for it once and not again for every line.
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
            // CR LF is one line end: in "a\r\nb" the CR is at 1 and the next line starts at 3. A
            // lone CR ends a line too.
            Next = NextCr + 1 < N && S[NextCr + 1] == '\n' ? NextCr + 2 : NextCr + 1;
        } else {
            // With no line end left, LineEnd is N and Next is N + 1, which ends the loop. A final
            // newline adds no line: "a" and "a\n" both count one.
            LineEnd = NextLf;
            Next = NextLf + 1;
        }
        std::string_view T = TrimControl(S.substr(P, LineEnd - P));
        P = Next;
        ++Lines;

        // Hashed before the string prefix is skipped, so adding or removing a prefix still changes
        // the fingerprint.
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
            // Line comments are tested first because CountCommentLine also handles the opener,
            // while CountBlockLine knows nothing of line comments.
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
    // All counts are set, zeros included, so a record used before keeps no old figures.
    ASourceFile.SetLangIndex(FLangIndex);
    ASourceFile.SetLangName(FName);
    ASourceFile.SetNominalLines(Lines);
    ASourceFile.SetSourceLines(Tally.Source);
    ASourceFile.SetCommentLines(Tally.Comment);
    ASourceFile.SetToDoLines(Tally.ToDo);
    ASourceFile.SetBlankLines(Tally.Blank);
    ASourceFile.SetMixedLines(Tally.Mixed);
    ASourceFile.SetFileMD5(Fingerprint.Result());
    // Kept with the counts, so that figures made under other rules can be told apart.
    ASourceFile.SetCountRules(FRulesKey);
}
