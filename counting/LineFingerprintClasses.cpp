#include "LineFingerprintClasses.h"

#include "SourceTextUtils.h"

#define OPENSSL_SUPPRESS_DEPRECATED // the one-shot MD5 is the cheapest call for short inputs
#include <openssl/md5.h>

#include <immintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The digest's bytes in upper-case hexadecimal, sixteen at a time: a nibble a byte, the high one first.
void HexOf(const unsigned char ADigest[16], char AHex[32])
{
    const __m128i Digest = _mm_loadu_si128(reinterpret_cast<const __m128i *>(ADigest));
    const __m128i Low = _mm_set1_epi8(0x0F);
    const __m128i High = _mm_and_si128(_mm_srli_epi16(Digest, 4), Low), Rest = _mm_and_si128(Digest, Low);
    const auto Digits = [](__m128i N) {
        const __m128i Letter = _mm_and_si128(_mm_cmpgt_epi8(N, _mm_set1_epi8(9)), _mm_set1_epi8('A' - '0' - 10));
        return _mm_add_epi8(_mm_add_epi8(N, _mm_set1_epi8('0')), Letter);
    };
    _mm_storeu_si128(reinterpret_cast<__m128i *>(AHex), Digits(_mm_unpacklo_epi8(High, Rest)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(AHex + 16), Digits(_mm_unpackhi_epi8(High, Rest)));
}

bool HasHighByte(const char *AData, size_t ASize)
{
    return AsciiPrefix(AData, ASize) < ASize;
}

} // namespace

void HexDigest(const char *AData, size_t ASize, char AHex[32])
{
    unsigned char Digest[MD5_DIGEST_LENGTH];
    MD5(reinterpret_cast<const unsigned char *>(AData), ASize, Digest);
    HexOf(Digest, AHex);
}

void TLineFingerprint::Add(std::string_view ALine)
{
    constexpr size_t CPiece = 65536;
    const size_t Prefix = FHasHash ? 32 : 0;
    if (ALine.size() > CPiece) {
        AddLong(ALine, Prefix);
        return;
    }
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

void TLineFingerprint::AddLong(std::string_view ALine, size_t APrefix)
{
    constexpr size_t CPiece = 65536;
    MD5_CTX Context;
    MD5_Init(&Context);
    MD5_Update(&Context, FHash, APrefix);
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

void TFingerprintLines::Reset(std::string_view AText, bool ASingleByte)
{
    FText = AText.data();
    FTextEnd = AText.data() + AText.size();
    FSingleByte = ASingleByte;
    FAscii = !HasHighByte(AText.data(), AText.size()); // then no line needs a look of its own
    FLines.clear();
    FBlocks = 0;
    FConverted.clear();
    FHasResult = false;
}

void TFingerprintLines::Add(std::string_view ALine)
{
    size_t Size = ALine.size();
    if (FAscii || !HasHighByte(ALine.data(), Size)) {
        FLines.push_back({uint32_t(ALine.data() - FText), uint32_t(Size)});
    } else {
        const size_t Offset = FConverted.size();
        AppendAsciiForm(ALine, FSingleByte, FConverted);
        Size = FConverted.size() - Offset;
        FLines.push_back({uint32_t(Offset), uint32_t(Size) | CConverted});
    }
    // The digest so far, the line, its end mark and its length; the first line's digest is counted too.
    FBlocks += (32 + Size + 8) / 64 + 1;
}

void TPendingFingerprint::Release()
{
    // Assigning an empty string would keep the memory.
    constexpr size_t CKept = size_t(64) << 10;
    if (Bytes.capacity() > CKept)
        std::string().swap(Bytes);
    if (Text.Storage.capacity() > CKept)
        std::string().swap(Text.Storage);
    Text.Text = {};
    Lines.Trim(CKept);
}

void TFingerprintLines::Trim(size_t AKept)
{
    if (FLines.capacity() * sizeof(TLine) > AKept)
        std::vector<TLine>().swap(FLines);
    if (FConverted.capacity() > AKept)
        std::string().swap(FConverted);
}

void TFingerprintLines::SetResult(const char AHex[32])
{
    std::memcpy(FResult, AHex, 32);
    FHasResult = true;
}

namespace {

// MD5's round functions, bit by bit (RFC 1321).
constexpr uint32_t RoundF(uint32_t B, uint32_t C, uint32_t D)
{
    return D ^ (B & (C ^ D));
}
constexpr uint32_t RoundG(uint32_t B, uint32_t C, uint32_t D)
{
    return C ^ (D & (B ^ C));
}
constexpr uint32_t RoundH(uint32_t B, uint32_t C, uint32_t D)
{
    return B ^ C ^ D;
}
constexpr uint32_t RoundI(uint32_t B, uint32_t C, uint32_t D)
{
    return C ^ (B | ~D);
}

// The 64 steps of MD5's compression: STEP(round function, the four words in their turn, message
// word, rotation, constant).
#define QMK_MD5_STEPS(STEP)                                                                                            \
    STEP(F, A, B, C, D, 0, 7, 0xd76aa478);                                                                             \
    STEP(F, D, A, B, C, 1, 12, 0xe8c7b756);                                                                            \
    STEP(F, C, D, A, B, 2, 17, 0x242070db);                                                                            \
    STEP(F, B, C, D, A, 3, 22, 0xc1bdceee);                                                                            \
    STEP(F, A, B, C, D, 4, 7, 0xf57c0faf);                                                                             \
    STEP(F, D, A, B, C, 5, 12, 0x4787c62a);                                                                            \
    STEP(F, C, D, A, B, 6, 17, 0xa8304613);                                                                            \
    STEP(F, B, C, D, A, 7, 22, 0xfd469501);                                                                            \
    STEP(F, A, B, C, D, 8, 7, 0x698098d8);                                                                             \
    STEP(F, D, A, B, C, 9, 12, 0x8b44f7af);                                                                            \
    STEP(F, C, D, A, B, 10, 17, 0xffff5bb1);                                                                           \
    STEP(F, B, C, D, A, 11, 22, 0x895cd7be);                                                                           \
    STEP(F, A, B, C, D, 12, 7, 0x6b901122);                                                                            \
    STEP(F, D, A, B, C, 13, 12, 0xfd987193);                                                                           \
    STEP(F, C, D, A, B, 14, 17, 0xa679438e);                                                                           \
    STEP(F, B, C, D, A, 15, 22, 0x49b40821);                                                                           \
    STEP(G, A, B, C, D, 1, 5, 0xf61e2562);                                                                             \
    STEP(G, D, A, B, C, 6, 9, 0xc040b340);                                                                             \
    STEP(G, C, D, A, B, 11, 14, 0x265e5a51);                                                                           \
    STEP(G, B, C, D, A, 0, 20, 0xe9b6c7aa);                                                                            \
    STEP(G, A, B, C, D, 5, 5, 0xd62f105d);                                                                             \
    STEP(G, D, A, B, C, 10, 9, 0x02441453);                                                                            \
    STEP(G, C, D, A, B, 15, 14, 0xd8a1e681);                                                                           \
    STEP(G, B, C, D, A, 4, 20, 0xe7d3fbc8);                                                                            \
    STEP(G, A, B, C, D, 9, 5, 0x21e1cde6);                                                                             \
    STEP(G, D, A, B, C, 14, 9, 0xc33707d6);                                                                            \
    STEP(G, C, D, A, B, 3, 14, 0xf4d50d87);                                                                            \
    STEP(G, B, C, D, A, 8, 20, 0x455a14ed);                                                                            \
    STEP(G, A, B, C, D, 13, 5, 0xa9e3e905);                                                                            \
    STEP(G, D, A, B, C, 2, 9, 0xfcefa3f8);                                                                             \
    STEP(G, C, D, A, B, 7, 14, 0x676f02d9);                                                                            \
    STEP(G, B, C, D, A, 12, 20, 0x8d2a4c8a);                                                                           \
    STEP(H, A, B, C, D, 5, 4, 0xfffa3942);                                                                             \
    STEP(H, D, A, B, C, 8, 11, 0x8771f681);                                                                            \
    STEP(H, C, D, A, B, 11, 16, 0x6d9d6122);                                                                           \
    STEP(H, B, C, D, A, 14, 23, 0xfde5380c);                                                                           \
    STEP(H, A, B, C, D, 1, 4, 0xa4beea44);                                                                             \
    STEP(H, D, A, B, C, 4, 11, 0x4bdecfa9);                                                                            \
    STEP(H, C, D, A, B, 7, 16, 0xf6bb4b60);                                                                            \
    STEP(H, B, C, D, A, 10, 23, 0xbebfbc70);                                                                           \
    STEP(H, A, B, C, D, 13, 4, 0x289b7ec6);                                                                            \
    STEP(H, D, A, B, C, 0, 11, 0xeaa127fa);                                                                            \
    STEP(H, C, D, A, B, 3, 16, 0xd4ef3085);                                                                            \
    STEP(H, B, C, D, A, 6, 23, 0x04881d05);                                                                            \
    STEP(H, A, B, C, D, 9, 4, 0xd9d4d039);                                                                             \
    STEP(H, D, A, B, C, 12, 11, 0xe6db99e5);                                                                           \
    STEP(H, C, D, A, B, 15, 16, 0x1fa27cf8);                                                                           \
    STEP(H, B, C, D, A, 2, 23, 0xc4ac5665);                                                                            \
    STEP(I, A, B, C, D, 0, 6, 0xf4292244);                                                                             \
    STEP(I, D, A, B, C, 7, 10, 0x432aff97);                                                                            \
    STEP(I, C, D, A, B, 14, 15, 0xab9423a7);                                                                           \
    STEP(I, B, C, D, A, 5, 21, 0xfc93a039);                                                                            \
    STEP(I, A, B, C, D, 12, 6, 0x655b59c3);                                                                            \
    STEP(I, D, A, B, C, 3, 10, 0x8f0ccc92);                                                                            \
    STEP(I, C, D, A, B, 10, 15, 0xffeff47d);                                                                           \
    STEP(I, B, C, D, A, 1, 21, 0x85845dd1);                                                                            \
    STEP(I, A, B, C, D, 8, 6, 0x6fa87e4f);                                                                             \
    STEP(I, D, A, B, C, 15, 10, 0xfe2ce6e0);                                                                           \
    STEP(I, C, D, A, B, 6, 15, 0xa3014314);                                                                            \
    STEP(I, B, C, D, A, 13, 21, 0x4e0811a1);                                                                           \
    STEP(I, A, B, C, D, 4, 6, 0xf7537e82);                                                                             \
    STEP(I, D, A, B, C, 11, 10, 0xbd3af235);                                                                           \
    STEP(I, C, D, A, B, 2, 15, 0x2ad7d2bb);                                                                            \
    STEP(I, B, C, D, A, 9, 21, 0xeb86d391)

// The compressions of every lane: AState (four rows of a word per lane) += MD5's compression of
// the lane's block, the 64 bytes at ABlocks[lane].
using TCompress = void (*)(uint32_t *AState, const char *const *ABlocks);

// GCC would pack the lanes' words into vector registers, and move them back and forth at each step.
#if defined(__GNUC__) && !defined(__clang__)
#define QMK_SCALAR __attribute__((optimize("no-tree-vectorize")))
#else
#define QMK_SCALAR
#endif

// ALanes lanes whose digest rows lie AStride words apart, their steps interleaved: two chains of
// dependent steps run side by side on the scalar units.
template <int ALanes, size_t AStride> QMK_SCALAR void CompressScalarLanes(uint32_t *AState, const char *const *ABlocks)
{
    uint32_t A[ALanes], B[ALanes], C[ALanes], D[ALanes], W[ALanes][16];
    for (int L = 0; L < ALanes; ++L) {
        std::memcpy(W[L], ABlocks[L], 64);
        A[L] = AState[L];
        B[L] = AState[L + AStride];
        C[L] = AState[L + 2 * AStride];
        D[L] = AState[L + 3 * AStride];
    }
#define QMK_STEP(F, A, B, C, D, X, S, K)                                                                               \
    for (int L = 0; L < ALanes; ++L) {                                                                                 \
        A[L] += Round##F(B[L], C[L], D[L]) + W[L][X] + K;                                                              \
        A[L] = B[L] + ((A[L] << S) | (A[L] >> (32 - S)));                                                              \
    }
    QMK_MD5_STEPS(QMK_STEP);
#undef QMK_STEP
    for (int L = 0; L < ALanes; ++L) {
        AState[L] += A[L];
        AState[L + AStride] += B[L];
        AState[L + 2 * AStride] += C[L];
        AState[L + 3 * AStride] += D[L];
    }
}
// One lane; the first two of sixteen.
constexpr auto CompressScalar = CompressScalarLanes<1, 1>;
constexpr auto CompressScalarPair = CompressScalarLanes<2, 16>;

// AVX2: the rotations made of two shifts.
#define QMK_AVX2 __attribute__((target("avx2")))
QMK_AVX2 inline __m256i RoundF8(__m256i B, __m256i C, __m256i D)
{
    return _mm256_xor_si256(D, _mm256_and_si256(B, _mm256_xor_si256(C, D)));
}
QMK_AVX2 inline __m256i RoundG8(__m256i B, __m256i C, __m256i D)
{
    return _mm256_xor_si256(C, _mm256_and_si256(D, _mm256_xor_si256(B, C)));
}
QMK_AVX2 inline __m256i RoundH8(__m256i B, __m256i C, __m256i D)
{
    return _mm256_xor_si256(_mm256_xor_si256(B, C), D);
}
QMK_AVX2 inline __m256i RoundI8(__m256i B, __m256i C, __m256i D)
{
    return _mm256_xor_si256(C, _mm256_or_si256(B, _mm256_xor_si256(D, _mm256_set1_epi32(-1))));
}
QMK_AVX2 inline __m256i Load8(const void *P)
{
    return _mm256_loadu_si256(static_cast<const __m256i *>(P));
}

// Eight words of eight lanes' blocks, from byte AFirst on, turned into a row per word.
QMK_AVX2 inline void Transpose8(const char *const *ABlocks, size_t AFirst, __m256i AOut[8])
{
    __m256i T[8], U[8];
    for (int I = 0; I < 8; I += 2) {
        const __m256i R0 = Load8(ABlocks[I] + AFirst), R1 = Load8(ABlocks[I + 1] + AFirst);
        T[I] = _mm256_unpacklo_epi32(R0, R1);
        T[I + 1] = _mm256_unpackhi_epi32(R0, R1);
    }
    for (int I = 0; I < 8; I += 4) {
        U[I] = _mm256_unpacklo_epi64(T[I], T[I + 2]);
        U[I + 1] = _mm256_unpackhi_epi64(T[I], T[I + 2]);
        U[I + 2] = _mm256_unpacklo_epi64(T[I + 1], T[I + 3]);
        U[I + 3] = _mm256_unpackhi_epi64(T[I + 1], T[I + 3]);
    }
    for (int I = 0; I < 4; ++I) {
        AOut[I] = _mm256_permute2x128_si256(U[I], U[I + 4], 0x20);
        AOut[I + 4] = _mm256_permute2x128_si256(U[I], U[I + 4], 0x31);
    }
}

// Eight lanes whose digest rows lie AStride words apart, their steps interleaved with those of
// the AGroups - 1 sets of eight lanes after them: a step waits on the one before it, and another
// set's step fills the vector units meanwhile, so that two sets cost about 1.2 times one.
template <int AGroups, size_t AStride> QMK_AVX2 void CompressAvx2Groups(uint32_t *AState, const char *const *ABlocks)
{
    __m256i W[AGroups][16], A[AGroups], B[AGroups], C[AGroups], D[AGroups], Start[AGroups][4];
    for (int G = 0; G < AGroups; ++G) {
        Transpose8(ABlocks + 8 * G, 0, W[G]);
        Transpose8(ABlocks + 8 * G, 32, W[G] + 8);
        Start[G][0] = A[G] = Load8(AState + 8 * G);
        Start[G][1] = B[G] = Load8(AState + 8 * G + AStride);
        Start[G][2] = C[G] = Load8(AState + 8 * G + 2 * AStride);
        Start[G][3] = D[G] = Load8(AState + 8 * G + 3 * AStride);
    }
#define QMK_STEP(F, A, B, C, D, X, S, K)                                                                               \
    for (int G = 0; G < AGroups; ++G) {                                                                                \
        A[G] = _mm256_add_epi32(_mm256_add_epi32(A[G], Round##F##8(B[G], C[G], D[G])),                                 \
                                _mm256_add_epi32(W[G][X], _mm256_set1_epi32(int(K))));                                 \
        A[G] = _mm256_add_epi32(B[G], _mm256_or_si256(_mm256_slli_epi32(A[G], S), _mm256_srli_epi32(A[G], 32 - S)));   \
    }
    QMK_MD5_STEPS(QMK_STEP);
#undef QMK_STEP
    for (int G = 0; G < AGroups; ++G) {
        const __m256i Sums[4] = {_mm256_add_epi32(A[G], Start[G][0]), _mm256_add_epi32(B[G], Start[G][1]),
                                 _mm256_add_epi32(C[G], Start[G][2]), _mm256_add_epi32(D[G], Start[G][3])};
        for (size_t J = 0; J < 4; ++J)
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(AState + 8 * G + J * AStride), Sums[J]);
    }
}
// Sixteen lanes, or the first eight of them.
constexpr auto CompressAvx2 = CompressAvx2Groups<2, 16>;
constexpr auto CompressAvx2Half = CompressAvx2Groups<1, 16>;

// AVX-512: sixteen lanes; a round function is one ternary logic instruction, whose table is the
// function's own result on the three words 0xF0, 0xCC and 0xAA, and rotations are instructions.
#define QMK_AVX512 __attribute__((target("avx512f")))
// A template argument, so that the table is an immediate even where GCC does not optimise.
template <uint32_t ATable> struct TTernaryTable
{
    static constexpr int Value = int(ATable & 0xFF);
};
QMK_AVX512 void CompressAvx512(uint32_t *AState, const char *const *ABlocks)
{
    // The blocks side by side first: a gather takes offsets from one base.
    alignas(64) uint32_t Blocks[16 * 16];
    for (int L = 0; L < 16; ++L)
        _mm512_store_si512(Blocks + 16 * L, _mm512_loadu_si512(ABlocks[L]));
    const __m512i Lane = _mm512_set_epi32(240, 224, 208, 192, 176, 160, 144, 128, 112, 96, 80, 64, 48, 32, 16, 0);
    __m512i W[16];
    for (int J = 0; J < 16; ++J)
        W[J] = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xFFFF, _mm512_add_epi32(Lane, _mm512_set1_epi32(J)),
                                           Blocks, 4);
    __m512i A = _mm512_loadu_si512(AState), B = _mm512_loadu_si512(AState + 16), C = _mm512_loadu_si512(AState + 32),
            D = _mm512_loadu_si512(AState + 48);
    const __m512i A0 = A, B0 = B, C0 = C, D0 = D;
    // The masked gathers and rotations: GCC 12 warns of the plain ones' undefined source.
#define QMK_STEP(F, A, B, C, D, X, S, K)                                                                               \
    A = _mm512_add_epi32(                                                                                              \
        _mm512_add_epi32(A, _mm512_ternarylogic_epi32(B, C, D, TTernaryTable<Round##F(0xF0, 0xCC, 0xAA)>::Value)),     \
        _mm512_add_epi32(W[X], _mm512_set1_epi32(int(K))));                                                            \
    A = _mm512_add_epi32(B, _mm512_mask_rol_epi32(A, 0xFFFF, A, S))
    QMK_MD5_STEPS(QMK_STEP);
#undef QMK_STEP
    _mm512_storeu_si512(AState, _mm512_add_epi32(A, A0));
    _mm512_storeu_si512(AState + 16, _mm512_add_epi32(B, B0));
    _mm512_storeu_si512(AState + 32, _mm512_add_epi32(C, C0));
    _mm512_storeu_si512(AState + 48, _mm512_add_epi32(D, D0));
}

// The four words a digest starts from (RFC 1321).
constexpr uint32_t CStart[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

// Sixteen bytes from AFrom, of which the first AKeep are kept (none when AKeep <= 0, all when
// AKeep >= 16), the end mark after them when it falls among the sixteen, and zeros beyond.
inline __m128i MessageBytes(const char *AFrom, ptrdiff_t AKeep)
{
    // A window on each table: AKeep bytes of FF, and the end mark at AKeep.
    static constexpr unsigned char CKeep[48] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    static constexpr unsigned char CMark[48] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80};
    const ptrdiff_t At = 16 - std::clamp<ptrdiff_t>(AKeep, -16, 16);
    const __m128i V = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(AFrom)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(CKeep + At)));
    return _mm_or_si128(V, _mm_loadu_si128(reinterpret_cast<const __m128i *>(CMark + At)));
}

inline void Store16(char *ATo, __m128i AValue)
{
    _mm_storeu_si128(reinterpret_cast<__m128i *>(ATo), AValue);
}

// Where a lane stands in its file: the message of one line (the digest so far in hex, then the
// line) is hashed block by block. The first block and the last one or two, which hold the digest,
// the end of the line or its end mark and length, are laid out in the lane's own memory; the blocks
// between are the line's bytes where they are. The lane's digest words are kept by the engine.
struct TLane
{
    TFingerprintLines *File = nullptr;
    size_t Line = 0;
    const char *Text = nullptr; // of the line
    size_t Head = 0; // bytes of digest before the line: 32, or none for the first line
    size_t Blocks = 0, Block = 0;
    size_t Tail = 0; // the first of the blocks in Own[64] on; those before it lie in the text
    // The first block, whose first 32 bytes are the digest so far, then the last blocks.
    alignas(32) char Own[192] = {};

    void StartLine(uint32_t AState[4])
    {
        const std::string_view Bytes = File->Line(Line);
        Text = Bytes.data();
        const size_t Size = Bytes.size();
        Head = Line > 0 ? 32 : 0;
        const size_t Length = Head + Size; // of the message
        Blocks = (Length + 8) / 64 + 1;
        Block = 0;
        Tail = std::max<size_t>(Length / 64, 1);
        const size_t Back = 64 * Tail - Head; // where the line's bytes of the last blocks begin
        // Sixteen bytes are read at a time, from a copy near the end of the memory that holds the line.
        const char *Front = Text, *BackFrom = nullptr;
        char Near[2][80];
        if (size_t(File->Limit(Line) - Text) >= Back + 64) {
            BackFrom = Text + Back;
        } else {
            std::memset(Near, 0, sizeof(Near));
            std::memcpy(Near[0], Text, std::min<size_t>(Size, 64));
            if (Size > Back)
                std::memcpy(Near[1], Text + Back, Size - Back);
            Front = Near[0];
            BackFrom = Near[1];
        }
        for (size_t At = Head; At < 64; At += 16)
            Store16(Own + At, MessageBytes(Front + At - Head, ptrdiff_t(Size) - ptrdiff_t(At - Head)));
        const ptrdiff_t Left = ptrdiff_t(Size) - ptrdiff_t(Back);
        for (size_t At = 0; At < 64; At += 16)
            Store16(Own + 64 + At, MessageBytes(BackFrom + At, Left - ptrdiff_t(At)));
        std::memset(Own + 128, 0, 64);
        const uint64_t Bits = uint64_t(Length) * 8;
        std::memcpy(Own + 64 * (Blocks - Tail + 1) - 8, &Bits, 8);
        std::copy(std::begin(CStart), std::end(CStart), AState);
    }

    // The message's current block; selected without branches, which the lanes' lines of all
    // lengths would mispredict.
    const char *BlockBytes() const
    {
        const char *Bytes = Block < Tail ? Text + 64 * Block - Head : Own + 64 * (Block - Tail + 1);
        return Block == 0 ? Own : Bytes;
    }

    // Once the line's last block is hashed, with the digest words it left: false once the file is done.
    bool NextLine(uint32_t AState[4])
    {
        // The digest words are its bytes in order.
        HexOf(reinterpret_cast<const unsigned char *>(AState), Own);
        if (++Line < File->Count()) {
            StartLine(AState);
            return true;
        }
        File->SetResult(Own);
        return false;
    }
};

void FinishAlone(TLane &ALane, uint32_t AState[4])
{
    do {
        const char *Block = ALane.BlockBytes();
        CompressScalar(AState, &Block);
    } while (++ALane.Block < ALane.Blocks || ALane.NextLine(AState));
}

// The files in ALanes lanes (16 rows a digest word apart with AHalf), each taking the next file
// when it is done. Once no file waits, the files left move to the first half of the lanes when
// they fit there and AHalf steps that half alone, two files left go on in scalar steps side by
// side, and a file left alone finishes on its own: each costs less than a step of all lanes.
template <size_t ALanes>
void RunLanes(const std::vector<TFingerprintLines *> &AFiles, TCompress ACompress, TCompress AHalf = nullptr)
{
    TLane Lanes[ALanes];
    alignas(64) uint32_t State[4 * ALanes];
    const char *Blocks[ALanes];
    const auto LaneState = [&](size_t L, uint32_t AOut[4]) {
        for (size_t J = 0; J < 4; ++J)
            AOut[J] = State[J * ALanes + L];
    };
    const auto SetLaneState = [&](size_t L, const uint32_t AIn[4]) {
        for (size_t J = 0; J < 4; ++J)
            State[J * ALanes + L] = AIn[J];
    };
    size_t Next = 0, Busy = 0;
    // Gives the lane the next file that has lines; a file without lines has no fingerprint. A lane
    // left without a file hashes its own bytes and never ends a line.
    const auto Take = [&](size_t L) {
        TLane &Lane = Lanes[L];
        while (Next < AFiles.size()) {
            TFingerprintLines *File = AFiles[Next++];
            if (File->Count() > 0) {
                Lane.File = File;
                Lane.Line = 0;
                uint32_t S[4];
                Lane.StartLine(S);
                SetLaneState(L, S);
                return true;
            }
        }
        Lane.File = nullptr;
        Lane.Block = 0;
        Lane.Blocks = SIZE_MAX;
        return false;
    };
    // The files left, once no file waits, into the first AWidth lanes.
    const auto Gather = [&](size_t AWidth) {
        for (size_t L = AWidth, Free = 0; L < ALanes; ++L)
            if (Lanes[L].File) {
                while (Lanes[Free].File)
                    ++Free;
                uint32_t S[4];
                LaneState(L, S);
                SetLaneState(Free, S);
                std::swap(Lanes[Free], Lanes[L]);
            }
    };
    for (size_t L = 0; L < ALanes; ++L)
        Busy += Take(L);
    while (Busy > 0) {
        if (ALanes > 1 && Busy == 1 && Next == AFiles.size()) {
            for (size_t L = 0; L < ALanes; ++L)
                if (Lanes[L].File) {
                    uint32_t S[4];
                    LaneState(L, S);
                    FinishAlone(Lanes[L], S);
                }
            return;
        }
        size_t Width = ALanes;
        TCompress Compress = ACompress;
        if (AHalf && Busy <= ALanes / 2 && Next == AFiles.size()) {
            Width = Busy == 2 ? 2 : ALanes / 2;
            Compress = Busy == 2 ? CompressScalarPair : AHalf;
            Gather(Width);
        }
        for (size_t L = 0; L < Width; ++L)
            Blocks[L] = Lanes[L].BlockBytes();
        Compress(State, Blocks);
        // Within a message the digest words stay where they are; the lanes whose line ends go on
        // one by one. An empty lane's block stays its own bytes.
        uint32_t Ended = 0;
        for (size_t L = 0; L < Width; ++L) {
            TLane &Lane = Lanes[L];
            Lane.Block = Lane.File ? Lane.Block + 1 : 0;
            Ended |= uint32_t(Lane.Block == Lane.Blocks) << L;
        }
        for (; Ended != 0; Ended &= Ended - 1) {
            const size_t L = size_t(__builtin_ctz(Ended));
            uint32_t S[4];
            LaneState(L, S);
            const bool More = Lanes[L].NextLine(S);
            SetLaneState(L, S);
            if (!More && !Take(L))
                --Busy;
        }
    }
}

bool Supported(TFingerprintLanes ALanes)
{
    switch (ALanes) {
    case TFingerprintLanes::flAvx512: return __builtin_cpu_supports("avx512f");
    case TFingerprintLanes::flAvx2: return __builtin_cpu_supports("avx2");
    case TFingerprintLanes::flScalar: break;
    }
    return true;
}

} // namespace

std::vector<TFingerprintLanes> AvailableFingerprintLanes()
{
    std::vector<TFingerprintLanes> Result;
    for (const TFingerprintLanes L :
         {TFingerprintLanes::flScalar, TFingerprintLanes::flAvx2, TFingerprintLanes::flAvx512})
        if (Supported(L))
            Result.push_back(L);
    return Result;
}

TFingerprintLanes FingerprintLanes()
{
    static const TFingerprintLanes CLanes = [] {
        const std::vector<TFingerprintLanes> Available = AvailableFingerprintLanes();
        const char *Asked = std::getenv("QMK_FINGERPRINT_LANES");
        const std::string_view Names[] = {"scalar", "avx2", "avx512"};
        for (const TFingerprintLanes L : Available)
            if (Asked && Names[int(L)] == Asked)
                return L;
        return Available.back();
    }();
    return CLanes;
}

void ComputeFingerprints(const std::vector<TFingerprintLines *> &AFiles, TFingerprintLanes ALanes)
{
    if (ALanes == TFingerprintLanes::flScalar) {
        RunLanes<1>(AFiles, CompressScalar);
        return;
    }
    // The files of most blocks first, so that the lanes run out of work about together.
    std::vector<TFingerprintLines *> Ordered(AFiles);
    std::stable_sort(Ordered.begin(), Ordered.end(), [](auto *A, auto *B) { return A->Blocks() > B->Blocks(); });
    if (ALanes == TFingerprintLanes::flAvx512)
        RunLanes<16>(Ordered, CompressAvx512);
    else
        RunLanes<16>(Ordered, CompressAvx2, CompressAvx2Half);
}
