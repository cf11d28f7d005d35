#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <string_view>

// File names are bytes; the program keeps, shows and stores them as text. A name that is valid
// UTF-8 is its text. Each byte that is not part of a valid UTF-8 character is written "\xHH" (two
// upper-case hex digits, 80 to FF), so that such a name is counted, and shown and stored the same
// way each time. A backslash of the name itself stays as it is, unless "x" and two upper-case hex
// digits of such an escape (or "5C") follow it: it is then written "\x5C", so that the text maps
// back to one name only.
QString FileNameToText(std::string_view ABytes);
inline QString FileNameToText(const QByteArray &ABytes)
{
    return FileNameToText(std::string_view(ABytes.constData(), size_t(ABytes.size())));
}

// The bytes of the name that FileNameToText wrote as AText: "\x5C" and "\x80" to "\xFF" stand for
// their byte, everything else is UTF-8. Paths given by the user go through it too.
QByteArray FileNameBytes(QStringView AText);

// The file URL of the absolute name AText (as FileNameToText writes it), made of its bytes
// percent-encoded: an opener then finds a name that is not UTF-8 by its real bytes.
QUrl FileNameUrl(QStringView AText);
