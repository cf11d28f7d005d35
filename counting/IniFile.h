#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>
#include <utility>
#include <vector>

// INI files with Windows semantics: section and key names match without regard to ASCII case,
// values are taken as they stand (trimmed of blanks, no quote or escape processing), and a write
// keeps every other line of the file as it was.

// The value of the first matching key of the first matching section; ADefault when absent.
QString IniLookup(const QByteArray &AText, const QString &ASection, const QString &AKey, const QString &ADefault);
// AText with the key set to AValue: the key's line replaced, or a line added to the section,
// or the section added at the end.
QByteArray IniReplace(const QByteArray &AText, const QString &ASection, const QString &AKey, const QString &AValue);

// Opens the file, reads one value, closes it; a missing or unreadable file gives ADefault.
QString IniReadString(const QString &AFileName, const QString &ASection, const QString &AKey, const QString &ADefault);
// Opens the file (creating it when its folder exists), writes one value, closes it.
// False when the file could not be written or the text would not fit on one line.
bool IniWriteString(const QString &AFileName, const QString &ASection, const QString &AKey, const QString &AValue);

// Several keys of one section, in one read and one write of the file.
using TIniValues = std::vector<std::pair<QString, QString>>;
// Which file a write gives a mode of its own (before a byte is written), instead of the umask's
// for a new file and its own for one that exists.
enum class TIniModeRule { imNone, imNewFile, imAlways };
bool IniWriteStrings(const QString &AFileName, const QString &ASection, const TIniValues &AValues,
                     TIniModeRule ARule = TIniModeRule::imNone, mode_t AMode = 0);

// The whole file, for several lookups with IniLookup; empty when missing or unreadable.
QByteArray IniLoad(const QString &AFileName);
