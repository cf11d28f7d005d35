#pragma once

#include <QString>

// Project and version names are stored without leading and trailing blanks and control
// characters, must not be empty then, and hold at most this many characters.
inline constexpr int CMaxNameLength = 255;

// The name as stored.
QString TrimmedName(const QString &AName);
// The name as stored; raises ARequired when it is empty, ATooLong when it is too long.
QString CheckedName(const QString &AName, const QString &ARequired, const QString &ATooLong);
// A project name so checked.
QString CheckedProjectName(const QString &AName);
// A version name so checked.
QString CheckedVersionName(const QString &AName);
