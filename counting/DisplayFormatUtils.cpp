#include "DisplayFormatUtils.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsNumberChar(QChar C)
{
    return C == u'0' || C == u'#' || C == u',' || C == u'.';
}

} // namespace

QString FormatNumber(double AValue, const QString &APattern)
{
    const qsizetype Semicolon = APattern.indexOf(u';');
    QString Section = APattern;
    double Value = AValue;
    if (Semicolon >= 0) {
        Section = AValue < 0 ? APattern.mid(Semicolon + 1) : APattern.left(Semicolon);
        Value = std::fabs(AValue); // the section writes the sign
    }
    qsizetype Start = 0;
    while (Start < Section.size() && !IsNumberChar(Section[Start]))
        ++Start;
    qsizetype End = Start;
    while (End < Section.size() && IsNumberChar(Section[End]))
        ++End;
    const QStringView Spec = QStringView(Section).mid(Start, End - Start);
    const qsizetype Dot = Spec.indexOf(u'.');
    const int Decimals = Dot < 0 ? 0 : int(Spec.mid(Dot + 1).count(u'0'));
    QString Number = QString::number(std::fabs(Value), 'f', Decimals);
    if (Spec.contains(u',')) {
        const qsizetype IntEnd = Decimals ? Number.indexOf(u'.') : Number.size();
        for (qsizetype I = IntEnd - 3; I > 0; I -= 3)
            Number.insert(I, u',');
    }
    // A negative value that rounds to zero shows no sign.
    if (Value < 0 && std::any_of(Number.begin(), Number.end(), [](QChar C) { return C >= u'1' && C <= u'9'; }))
        Number.prepend(u'-');
    return Section.left(Start) + Number + Section.mid(End);
}
