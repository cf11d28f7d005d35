#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Equality that folds only the ASCII letters a-z.
bool SameTextAscii(QStringView A, QStringView B);
// S without the characters U+0000 to U+0020 at either end.
QStringView TrimControl(QStringView S);

// The extension of a file name: from its last "." to the end, dot included, unless a "/" follows
// that dot; otherwise empty.
QString ExtractFileExt(QStringView AFileName);

// The text form of an extension list: entries separated by ";", entries holding a blank,
// control character, double quote or ";" enclosed in double quotes (inner quotes doubled).
QStringList ReadExtList(QStringView AText);
QString WriteExtList(const QStringList &AList);
