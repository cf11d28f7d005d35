#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

// A source file's text as the counters read it: ASCII stays one byte per character, and every
// other character keeps a byte form of its own, so that texts compare and search as the decoded
// characters would. Files are not widened to UTF-16: the counters look only for ASCII markers.
struct TSourceText
{
    // Up to (not including) the first U+0000.
    std::string_view Text;
    // True: one character per byte (Windows-1252); false: UTF-8 (lone surrogates kept as
    // three-byte sequences).
    bool SingleByte = false;
    std::string Storage; // backs Text when the bytes had to be converted
};

// Decodes file bytes: a UTF-8, UTF-16 LE or UTF-16 BE byte-order mark selects that encoding (the
// mark is not part of the text); without one the bytes are UTF-8 when valid, else Windows-1252.
// The result may point into ABytes.
void DecodeSourceText(std::string_view ABytes, TSourceText &AText);

// One state of a file: which file it is, its size and its times to the nanosecond.
struct TFileState
{
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = -1; // -1: not known
    timespec WriteTime{}, ChangeTime{};

    static TFileState Of(const struct stat &AStat)
    {
        return {AStat.st_dev, AStat.st_ino, AStat.st_size, AStat.st_mtim, AStat.st_ctim};
    }
    bool IsKnown() const { return Size >= 0; }
    bool operator==(const TFileState &A) const
    {
        return Device == A.Device && Inode == A.Inode && Size == A.Size && WriteTime.tv_sec == A.WriteTime.tv_sec
            && WriteTime.tv_nsec == A.WriteTime.tv_nsec && ChangeTime.tv_sec == A.ChangeTime.tv_sec
            && ChangeTime.tv_nsec == A.ChangeTime.tv_nsec;
    }
};

// Reads a whole file into ABuffer; raises an error naming the file when it cannot, or when it is
// not a regular file (a pipe, a socket or a device is refused without waiting). AFileName is in
// the text form of FileNameToText. A file that changes while it is read (its size or times move)
// is read again, so that the bytes are those of one state of it; AStat, when given, gets that
// state's size and times. AFound, when known, is the state a scan saw the regular file in: when
// the file is still in it after reading, it needs no look before.
void ReadSourceBytes(const QString &AFileName, std::string &ABuffer, struct stat *AStat = nullptr,
                     const TFileState &AFound = {});

bool IsValidUtf8(std::string_view ABytes);
// The length of the run of ASCII bytes (below 0x80) that ASize bytes at AData begin with.
size_t AsciiPrefix(const char *AData, size_t ASize);
// The length of the valid UTF-8 character that begins at P, before AEnd; 0 when none does (a stray
// byte, an overlong form, a surrogate, a character cut short).
size_t Utf8CharLength(const unsigned char *P, const unsigned char *AEnd);

// The text as MD5Hex hashes it: one byte per character, "?" for every character above U+007F.
void AppendAsciiForm(std::string_view AText, bool ASingleByte, std::string &AOut);

// AText in the byte form of a decoded source text (see TSourceText), so that a marker can be
// looked for in it: UTF-8, or Windows-1252 when ASingleByte; nothing when a character has no
// Windows-1252 byte.
std::optional<std::string> EncodeSourceText(QStringView AText, bool ASingleByte);
