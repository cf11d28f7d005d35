#include "SourceTextUtils.h"

#include "ErrorUtils.h"
#include "FileDescriptorUtils.h"
#include "FileNameUtils.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <emmintrin.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The high bits of the first byte tell the length, and each further byte carries six bits: U+20AC
// gives E2 82 AC. Surrogates are not refused; a lone U+D800 takes the three-byte branch and
// becomes ED A0 80.
void AppendUtf8(char32_t C, std::string &AOut)
{
    if (C < 0x80) {
        AOut += char(C);
    } else if (C < 0x800) {
        AOut += char(0xC0 | (C >> 6));
        AOut += char(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        AOut += char(0xE0 | (C >> 12));
        AOut += char(0x80 | ((C >> 6) & 0x3F));
        AOut += char(0x80 | (C & 0x3F));
    } else {
        AOut += char(0xF0 | (C >> 18));
        AOut += char(0x80 | ((C >> 12) & 0x3F));
        AOut += char(0x80 | ((C >> 6) & 0x3F));
        AOut += char(0x80 | (C & 0x3F));
    }
}

// UTF-16 code units to UTF-8, up to the first U+0000; a lone surrogate stays one character.
template <typename TUnitAt> void Utf16ToUtf8(size_t AUnits, TUnitAt AUnitAt, std::string &AOut)
{
    AOut.clear();
    AOut.reserve(AUnits);
    for (size_t I = 0; I < AUnits; ++I) {
        const char16_t U = AUnitAt(I);
        if (U == 0)
            break;
        // A high surrogate is joined only with a low one right after it: D83D DE00 gives 0x10000 +
        // 0xF400 + 0x200 = U+1F600. Otherwise it is written alone, and the next unit is looked at
        // on its own.
        if (U >= 0xD800 && U < 0xDC00 && I + 1 < AUnits) {
            const char16_t Low = AUnitAt(I + 1);
            if (Low >= 0xDC00 && Low < 0xE000) {
                AppendUtf8(0x10000 + ((char32_t(U) - 0xD800) << 10) + (Low - 0xDC00), AOut);
                ++I;
                continue;
            }
        }
        AppendUtf8(U, AOut);
    }
}

void DecodeUtf16(std::string_view ABytes, bool ABigEndian, TSourceText &AText)
{
    const auto *P = reinterpret_cast<const unsigned char *>(ABytes.data());
    // The division by two drops an odd last byte.
    Utf16ToUtf8(
        ABytes.size() / 2,
        [&](size_t I) {
            return ABigEndian ? char16_t((P[2 * I] << 8) | P[2 * I + 1]) : char16_t(P[2 * I] | (P[2 * I + 1] << 8));
        },
        AText.Storage);
    // The view points into this object's own Storage, so it holds only while that string is
    // neither changed nor moved.
    AText.Text = AText.Storage;
    AText.SingleByte = false;
}

std::string_view UpToNul(std::string_view S)
{
    const void *Nul = std::memchr(S.data(), 0, S.size());
    return Nul ? S.substr(0, size_t(static_cast<const char *>(Nul) - S.data())) : S;
}

} // namespace

// P must lie before AEnd, as the first byte is read unchecked. That byte fixes the length and, for
// E0, ED, F0 and F4, narrows the range of the second: E0 80 80 fails because 80 is below A0.
size_t Utf8CharLength(const unsigned char *P, const unsigned char *AEnd)
{
    const unsigned char C = *P;
    if (C < 0x80)
        return 1;
    size_t Len;
    unsigned char Min = 0x80, Max = 0xBF; // bounds of the second byte
    if (C >= 0xC2 && C <= 0xDF) {
        Len = 2;
    } else if (C >= 0xE0 && C <= 0xEF) {
        Len = 3;
        if (C == 0xE0)
            Min = 0xA0; // no overlong forms
        else if (C == 0xED)
            Max = 0x9F; // no surrogates
    } else if (C >= 0xF0 && C <= 0xF4) {
        Len = 4;
        if (C == 0xF0)
            Min = 0x90;
        else if (C == 0xF4)
            Max = 0x8F; // nothing above U+10FFFF
    } else {
        // A continuation byte, C0, C1, or F5 and above cannot begin a character.
        return 0;
    }
    // The length is tested first, so that P[1] is not read past the end.
    if (size_t(AEnd - P) < Len || P[1] < Min || P[1] > Max)
        return 0;
    for (size_t I = 2; I < Len; ++I)
        if ((P[I] & 0xC0) != 0x80)
            return 0;
    return Len;
}

size_t AsciiPrefix(const char *AData, size_t ASize)
{
    // Thirty-two bytes at a time (a byte's high bit is its sign), then eight, then one.
    size_t I = 0;
    for (; I + 32 <= ASize; I += 32) {
        const __m128i A = _mm_loadu_si128(reinterpret_cast<const __m128i *>(AData + I));
        const __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i *>(AData + I + 16));
        if (_mm_movemask_epi8(_mm_or_si128(A, B)) != 0)
            break;
    }
    for (; I + 8 <= ASize; I += 8) {
        uint64_t W;
        std::memcpy(&W, AData + I, 8);
        if (W & 0x8080808080808080ULL)
            break;
    }
    while (I < ASize && static_cast<unsigned char>(AData[I]) < 0x80)
        ++I;
    return I;
}

bool IsValidUtf8(std::string_view ABytes)
{
    const auto *P = reinterpret_cast<const unsigned char *>(ABytes.data());
    const auto *End = P + ABytes.size();
    while (P < End) {
        P += AsciiPrefix(reinterpret_cast<const char *>(P), size_t(End - P));
        if (P == End)
            break;
        const size_t Len = Utf8CharLength(P, End);
        if (Len == 0)
            return false;
        P += Len;
    }
    return true;
}

void DecodeSourceText(std::string_view ABytes, TSourceText &AText)
{
    if (ABytes.substr(0, 3) == "\xEF\xBB\xBF") {
        const std::string_view Body = ABytes.substr(3);
        if (IsValidUtf8(Body)) {
            AText.Text = UpToNul(Body);
            AText.SingleByte = false;
        } else {
            // Malformed sequences become replacement characters, as a UTF-8 decoder gives them.
            const QString Decoded = QString::fromUtf8(Body.data(), qsizetype(Body.size()));
            Utf16ToUtf8(
                size_t(Decoded.size()), [&](size_t I) { return Decoded[qsizetype(I)].unicode(); }, AText.Storage);
            AText.Text = AText.Storage;
            AText.SingleByte = false;
        }
    } else if (ABytes.substr(0, 2) == "\xFF\xFE") {
        DecodeUtf16(ABytes.substr(2), false, AText);
    } else if (ABytes.substr(0, 2) == "\xFE\xFF") {
        DecodeUtf16(ABytes.substr(2), true, AText);
    } else {
        // All the bytes are judged, even those after a U+0000 that the text leaves out, so a
        // malformed byte there also makes the text single-byte. Storage is not touched and may
        // still hold an earlier text.
        AText.SingleByte = !IsValidUtf8(ABytes);
        AText.Text = UpToNul(ABytes);
    }
}

namespace {

// Reads up to ABuffer.size() bytes from the start: how many there were, fewer when the file ends
// before; -1 with errno on failure.
ssize_t ReadAt(int AFd, std::string &ABuffer)
{
    size_t Done = 0;
    while (Done < ABuffer.size()) {
        const ssize_t N = ::pread(AFd, ABuffer.data() + Done, ABuffer.size() - Done, off_t(Done));
        if (N < 0 && errno == EINTR)
            continue;
        if (N < 0)
            return N;
        if (N == 0)
            break; // the file shrank while we read it
        Done += size_t(N);
    }
    return ssize_t(Done);
}

} // namespace

void ReadSourceBytes(const QString &AFileName, std::string &ABuffer, struct stat *AStat, const TFileState &AFound)
{
    const auto Fail = [&](int AError, const QString &ACause = QString()) {
        throw EQMKError(QStringLiteral("Cannot read file \"%1\": %2")
                            .arg(AFileName, ACause.isEmpty() ? QString::fromLocal8Bit(std::strerror(AError)) : ACause));
    };
    // Without waiting: a pipe put in a file's place since the listing must not stop the count
    // (opening one waits for a writer). Only a regular file is read.
    const TFileDescriptor Fd(
        ::open(FileNameBytes(AFileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (Fd.Get() < 0)
        Fail(errno);
    struct stat Before, After;
    // The file the scan saw, unchanged from then until after the reading: those are its bytes.
    // Anything else (another file, a change, a failed read) is looked at and read the usual way.
    if (AFound.IsKnown()) {
        ABuffer.resize(size_t(AFound.Size));
        if (ReadAt(Fd.Get(), ABuffer) == AFound.Size && ::fstat(Fd.Get(), &After) == 0 && S_ISREG(After.st_mode)
            && TFileState::Of(After) == AFound) {
            if (AStat)
                *AStat = After;
            return;
        }
    }
    if (::fstat(Fd.Get(), &Before) != 0)
        Fail(errno);
    if (S_ISDIR(Before.st_mode))
        Fail(EISDIR);
    if (!S_ISREG(Before.st_mode))
        Fail(0, QStringLiteral("not a regular file"));
    // A file written all the time is taken as the last try found it.
    for (int Try = 0; Try < 5; ++Try, Before = After) {
        ABuffer.resize(size_t(Before.st_size));
        const ssize_t Done = ReadAt(Fd.Get(), ABuffer);
        if (Done < 0)
            Fail(errno);
        ABuffer.resize(size_t(Done));
        if (::fstat(Fd.Get(), &After) != 0)
            Fail(errno);
        if (TFileState::Of(Before) == TFileState::Of(After))
            break;
    }
    if (AStat)
        *AStat = After;
}

void AppendAsciiForm(std::string_view AText, bool ASingleByte, std::string &AOut)
{
    AOut.reserve(AOut.size() + AText.size()); // the form is never longer
    for (size_t I = 0; I < AText.size();) {
        const size_t Run = AsciiPrefix(AText.data() + I, AText.size() - I);
        AOut.append(AText.data() + I, Run);
        I += Run;
        if (I == AText.size())
            break;
        // UTF-8 continuation bytes belong to the character already replaced.
        if (const auto C = static_cast<unsigned char>(AText[I++]); ASingleByte || C >= 0xC0)
            AOut += '?';
    }
}

std::optional<std::string> EncodeSourceText(QStringView AText, bool ASingleByte)
{
    if (!ASingleByte)
        return AText.toUtf8().toStdString();
    // The characters of the bytes 0x80 to 0x9F; the five bytes without one stand for themselves.
    static const char16_t CHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                       0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string Result;
    Result.reserve(size_t(AText.size()));
    // These are UTF-16 units, so a character above U+FFFF arrives as two surrogates, which the
    // table lacks, and the result is nothing.
    for (const QChar Ch : AText) {
        const char16_t C = Ch.unicode();
        if (C < 0x80 || (C >= 0xA0 && C <= 0xFF)) {
            Result += char(C);
            continue;
        }
        const auto *At = std::find(std::begin(CHigh), std::end(CHigh), C);
        if (At == std::end(CHigh))
            return std::nullopt;
        // The place in the table is the byte's distance from 0x80: U+2019 stands at 18 and becomes
        // 0x92.
        Result += char(0x80 + (At - std::begin(CHigh)));
    }
    return Result;
}
