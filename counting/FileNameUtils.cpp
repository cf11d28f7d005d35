/*
 * Converts file names between raw bytes and text. Both directions share EscapeAt, so the writer
 * escapes exactly those backslashes that the reader would take for an escape. Valid runs are
 * copied whole, with escapes between them.
 */
#include "FileNameUtils.h"

#include "SourceTextUtils.h"

namespace {

int HexDigit(unsigned AChar)
{
    if (AChar >= '0' && AChar <= '9')
        return int(AChar - '0');
    // Lower-case digits are refused, so "\xc3" stays ordinary text.
    if (AChar >= 'A' && AChar <= 'F')
        return int(AChar - 'A' + 10);
    return -1;
}

// The byte that an escape at P stands for, or -1 when none begins there. Bytes and UTF-16 text
// alike: an escape is ASCII.
template <typename TChar> int EscapeAt(const TChar *P, size_t ALeft)
{
    if (ALeft < 4 || P[0] != '\\' || P[1] != 'x')
        return -1;
    const int High = HexDigit(P[2]), Low = HexDigit(P[3]);
    if (High < 0 || Low < 0)
        return -1;
    const int Byte = High * 16 + Low;
    // Other ASCII values are no escape: "\x41" gives 0x41 and stays four characters.
    return Byte == '\\' || Byte >= 0x80 ? Byte : -1;
}

} // namespace

QString FileNameToText(std::string_view ABytes)
{
    const auto *P = reinterpret_cast<const unsigned char *>(ABytes.data());
    const auto *End = P + ABytes.size();
    const auto *Run = P; // valid text not yet taken
    QString Text;
    Text.reserve(qsizetype(ABytes.size()));
    const auto TakeRun = [&] {
        if (P > Run)
            Text += QString::fromUtf8(reinterpret_cast<const char *>(Run), P - Run);
    };
    while (P < End) {
        // Length 0 sends one byte to the escaping below. A name holding the four characters "\x80"
        // becomes "\x5Cx80": only its backslash is escaped, and reading restores the same four.
        const size_t Len = *P == '\\' && EscapeAt(P, size_t(End - P)) >= 0 ? 0 : Utf8CharLength(P, End);
        if (Len > 0) {
            P += Len;
            continue;
        }
        TakeRun();
        static const char CHex[] = "0123456789ABCDEF";
        Text += QStringLiteral("\\x");
        Text += QLatin1Char(CHex[*P >> 4]);
        Text += QLatin1Char(CHex[*P & 0xF]);
        Run = ++P;
    }
    TakeRun();
    return Text;
}

QByteArray FileNameBytes(QStringView AText)
{
    const char16_t *P = AText.utf16();
    const size_t Size = size_t(AText.size());
    QByteArray Bytes;
    size_t Run = 0; // text not yet taken
    for (size_t I = 0; I < Size;) {
        const int Byte = EscapeAt(P + I, Size - I);
        if (Byte < 0) {
            ++I;
            continue;
        }
        Bytes += AText.mid(qsizetype(Run), qsizetype(I - Run)).toUtf8();
        Bytes += char(Byte);
        // Steps over the whole escape, so a decoded backslash never joins the text after it into
        // another.
        I += 4;
        Run = I;
    }
    Bytes += AText.mid(qsizetype(Run)).toUtf8();
    return Bytes;
}

QUrl FileNameUrl(QStringView AText)
{
    // "/" is left unencoded to keep separating folders.
    return QUrl(QStringLiteral("file://") + QString::fromLatin1(FileNameBytes(AText).toPercentEncoding("/")),
                QUrl::StrictMode);
}
