#pragma once

#include "SourceTextUtils.h"

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A file's fingerprint: H := MD5Hex(H + trimmed line) for every line, H empty at first, each line
// in the ASCII form MD5Hex hashes (a character above U+007F as "?"); empty for a file of no lines.

// The fingerprint computed line by line, as a counter reads the lines. A long line is hashed piece
// by piece rather than copied.
class TLineFingerprint
{
public:
    explicit TLineFingerprint(bool ASingleByte) : FSingleByte(ASingleByte) {}
    void Add(std::string_view ALine);
    QString Result() const { return FHasHash ? QString::fromLatin1(FHash, 32) : QString(); }

private:
    void AddLong(std::string_view ALine, size_t APrefix);

    bool FSingleByte;
    bool FHasHash = false;
    char FHash[32] = {};
    std::string FInput;
};

// The lines of a file kept for a fingerprint computed later, beside those of other files (see
// ComputeFingerprints). The lines are views of the file's text, which must outlive them; a line
// with characters above U+007F is kept in its ASCII form.
class TFingerprintLines
{
public:
    // The text's lines are to come; it holds less than CLargest characters.
    void Reset(std::string_view AText, bool ASingleByte);
    static constexpr size_t CLargest = size_t(1) << 31;
    // ALine: a trimmed line of the text.
    void Add(std::string_view ALine);
    size_t Count() const { return FLines.size(); }
    // About the MD5 blocks its fingerprint hashes, at most one more.
    size_t Blocks() const { return FBlocks; }
    // The line I in the form that is hashed; valid once every line is added.
    std::string_view Line(size_t I) const
    {
        const TLine &L = FLines[I];
        return L.Size & CConverted ? std::string_view(FConverted).substr(L.Offset, L.Size & ~CConverted)
                                   : std::string_view(FText + L.Offset, L.Size);
    }

    // Where the memory that holds line I ends: bytes up to there may be read past the line.
    const char *Limit(size_t I) const
    {
        return FLines[I].Size & CConverted ? FConverted.data() + FConverted.size() : FTextEnd;
    }

    // Gives back the memory of the lines when it is more than AKept bytes.
    void Trim(size_t AKept);

    // The fingerprint, as 32 upper-case hexadecimal digits, or empty.
    QString Result() const { return FHasResult ? QString::fromLatin1(FResult, 32) : QString(); }
    void SetResult(const char AHex[32]);

private:
    // Where a line is in the text, or in FConverted when its size has CConverted.
    struct TLine
    {
        uint32_t Offset, Size;
    };
    static constexpr uint32_t CConverted = uint32_t(1) << 31;
    const char *FText = nullptr, *FTextEnd = nullptr;
    bool FSingleByte = false;
    bool FAscii = false; // the whole text
    std::vector<TLine> FLines;
    size_t FBlocks = 0;
    std::string FConverted;
    char FResult[32] = {};
    bool FHasResult = false;
};

// A file counted whose fingerprint waits for other files': its bytes, its text and its lines.
struct TPendingFingerprint
{
    std::string Bytes;
    TSourceText Text;
    TFingerprintLines Lines;
    // Gives the memory of a large file back; small ones keep theirs for the next file.
    void Release();
};

// How the fingerprints of several files are computed side by side: one file per lane of the
// processor's vector registers (16: one register with AVX-512, two with AVX2), or one at a time.
enum class TFingerprintLanes { flScalar, flAvx2, flAvx512 };

// The widest the processor has, or the one the environment variable QMK_FINGERPRINT_LANES names
// ("scalar", "avx2", "avx512") when the processor has it.
TFingerprintLanes FingerprintLanes();
// Those the processor can run, narrowest first.
std::vector<TFingerprintLanes> AvailableFingerprintLanes();
// Computes the fingerprint of every file, AFiles[0] first in the lanes: the same as TLineFingerprint
// gives, line after line.
void ComputeFingerprints(const std::vector<TFingerprintLines *> &AFiles, TFingerprintLanes ALanes = FingerprintLanes());

// MD5 of the bytes as 32 upper-case hexadecimal digits.
void HexDigest(const char *AData, size_t ASize, char AHex[32]);
