#include "DisplayFormatUtils.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

bool IsNumberChar(QChar C)
{
    return C == u'0' || C == u'#' || C == u',' || C == u'.';
}

} // namespace

// The number part of a section is its first run of "0#,."; what stands before and after it is
// shown as written.
TNumberPattern ParseNumberPattern(const QString &ASection)
{
    qsizetype Start = 0;
    while (Start < ASection.size() && !IsNumberChar(ASection[Start]))
        ++Start;
    qsizetype End = Start;
    while (End < ASection.size() && IsNumberChar(ASection[End]))
        ++End;
    const QStringView Spec = QStringView(ASection).mid(Start, End - Start);
    const qsizetype Dot = Spec.indexOf(u'.');
    return {ASection.left(Start), Spec.contains(u','), Dot < 0 ? 0 : int(Spec.mid(Dot + 1).count(u'0')),
            ASection.mid(End)};
}

QString FormatNumber(double AValue, const QString &APattern)
{
    const qsizetype Semicolon = APattern.indexOf(u';');
    QString Section = APattern;
    double Value = AValue;
    if (Semicolon >= 0) {
        Section = AValue < 0 ? APattern.mid(Semicolon + 1) : APattern.left(Semicolon);
        Value = std::fabs(AValue); // the section writes the sign
    }
    const TNumberPattern Pattern = ParseNumberPattern(Section);
    // The separators are the user's, as the program's locale has them.
    const QLocale Locale;
    QString Number = QString::number(std::fabs(Value), 'f', Pattern.Decimals);
    qsizetype IntEnd = Number.size();
    if (Pattern.Decimals) {
        IntEnd = Number.indexOf(u'.');
        Number.replace(IntEnd, 1, Locale.decimalPoint());
    }
    if (Pattern.Thousands)
        for (qsizetype I = IntEnd - 3; I > 0; I -= 3)
            Number.insert(I, Locale.groupSeparator());
    // A negative value that rounds to zero shows no sign.
    if (Value < 0 && std::any_of(Number.begin(), Number.end(), [](QChar C) { return C >= u'1' && C <= u'9'; }))
        Number.prepend(u'-');
    return Pattern.Prefix + Number + Pattern.Suffix;
}

QString CountOf(qint64 ACount, const QString &AOne, const QString &AMany)
{
    return FormatNumber(double(ACount), QStringLiteral(",0")) + u' ' + (ACount == 1 ? AOne : AMany);
}
