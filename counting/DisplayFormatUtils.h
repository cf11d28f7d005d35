#pragma once

#include <QString>

// Formats a number by a display pattern: "0" a digit always shown, "," thousands separators,
// "." and zeros the decimals, ";" separates the pattern of positive numbers (and zero) from that of
// negative ones, which then supplies the sign; every other character is shown as written.
// ",0" shows 12345 as 12,345; ",0.00%" shows 12.5 as 12.50%; "+,0;-,0" shows -35 as -35.
QString FormatNumber(double AValue, const QString &APattern);

// One section of a display pattern split into the text before the number, the number's
// thousands separator and decimals, and the text after it.
struct TNumberPattern
{
    QString Prefix;
    bool Thousands = false;
    int Decimals = 0;
    QString Suffix;
};
TNumberPattern ParseNumberPattern(const QString &ASection);

// "1 version", "2 versions", "1,200 versions": a count as a sentence says it.
QString CountOf(qint64 ACount, const QString &AOne, const QString &AMany);
