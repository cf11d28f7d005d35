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

// The text form of a TODO marker list: markers separated by ";" only, blanks belonging to the
// marker they stand in (the JavaScript marker ends with one). A marker that begins with a double
// quote runs to its closing quote, a doubled quote standing for one. Markers that are empty or
// blank are dropped: they would mark nearly every comment. The writer quotes a marker holding ";"
// or a double quote, and one that begins or ends with a blank, which the settings file trims.
QStringList ReadToDoList(QStringView AText);
QString WriteToDoList(const QStringList &AList);
