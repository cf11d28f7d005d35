#include "TextUtils.h"

#include <algorithm>

namespace {

// Works on one UTF-16 unit: "a" (97) becomes "A" (65), while an accented letter stays as it is.
char16_t FoldAscii(char16_t C)
{
    return (C >= u'a' && C <= u'z') ? char16_t(C - 32) : C;
}

bool IsBlankOrControl(QChar C)
{
    return C.unicode() <= 0x20;
}

} // namespace

bool SameTextAscii(QStringView A, QStringView B)
{
    // Folding keeps the length, so a difference in size settles the answer, and the loop may index
    // both texts by I.
    if (A.size() != B.size())
        return false;
    for (qsizetype I = 0; I < A.size(); ++I)
        if (FoldAscii(A[I].unicode()) != FoldAscii(B[I].unicode()))
            return false;
    return true;
}

// The result is a view into the characters of S, so those must outlive it.
QStringView TrimControl(QStringView S)
{
    while (!S.isEmpty() && IsBlankOrControl(S.front()))
        S = S.mid(1);
    while (!S.isEmpty() && IsBlankOrControl(S.back()))
        S.chop(1);
    return S;
}

QString ExtractFileExt(QStringView AFileName)
{
    const qsizetype Dot = AFileName.lastIndexOf(u'.');
    // A dot in a folder name does not count: "src.d/make" gives an empty text, "src/.profile"
    // gives ".profile".
    if (Dot < 0 || AFileName.indexOf(u'/', Dot) >= 0)
        return {};
    return AFileName.mid(Dot).toString();
}

// Blanks end an unquoted entry just as ";" does, so ".a .b;.c" gives three entries. Nothing
// between two ";" gives an empty entry.
QStringList ReadExtList(QStringView AText)
{
    QStringList Result;
    const qsizetype N = AText.size();
    qsizetype P = 0;
    const auto SkipBlanks = [&] {
        // NUL is not skipped, so that the loop below can see it and stop.
        while (P < N && AText[P].unicode() >= 1 && AText[P].unicode() <= 0x20)
            ++P;
    };
    SkipBlanks();
    while (P < N) {
        QString Entry;
        if (AText[P] == u'"') {
            for (++P; P < N; ++P) {
                if (AText[P] == u'"') {
                    if (P + 1 < N && AText[P + 1] == u'"') {
                        Entry += u'"';
                        ++P;
                    } else {
                        ++P;
                        break;
                    }
                } else {
                    Entry += AText[P];
                }
            }
        } else {
            const qsizetype Start = P;
            while (P < N && !IsBlankOrControl(AText[P]) && AText[P] != u';')
                ++P;
            Entry = AText.mid(Start, P - Start).toString();
        }
        Result.append(Entry);
        SkipBlanks();
        if (P < N && AText[P] == u';') {
            // A ";" as the last character stands for one more, empty entry: ".a;" gives ".a" and
            // "".
            if (P + 1 == N)
                Result.append(QString());
            ++P;
            SkipBlanks();
        } else if (P < N && AText[P].unicode() == 0) {
            break; // the text ends at a NUL character
        }
    }
    return Result;
}

QString WriteExtList(const QStringList &AList)
{
    // Joined plainly, this list would become empty text, which reads back as a list without
    // entries.
    if (AList.size() == 1 && AList.front().isEmpty())
        return QStringLiteral("\"\"");
    QStringList Parts;
    for (const QString &Entry : AList) {
        const bool NeedsQuotes = std::any_of(Entry.begin(), Entry.end(),
                                             [](QChar C) { return IsBlankOrControl(C) || C == u'"' || C == u';'; });
        if (NeedsQuotes)
            Parts.append(u'"' + QString(Entry).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"');
        else
            Parts.append(Entry);
    }
    return Parts.join(u';');
}

QStringList ReadToDoList(QStringView AText)
{
    QStringList Result;
    const qsizetype N = AText.size();
    for (qsizetype P = 0; P < N;) {
        QString Marker;
        if (AText[P] == u'"') {
            for (++P; P < N; ++P) {
                if (AText[P] != u'"') {
                    Marker += AText[P];
                } else if (P + 1 < N && AText[P + 1] == u'"') {
                    Marker += u'"';
                    ++P;
                } else {
                    ++P;
                    break;
                }
            }
        }
        // Text after a closing quote belongs to the marker as it stands.
        qsizetype End = AText.indexOf(u';', P);
        if (End < 0)
            End = N;
        Marker += AText.mid(P, End - P);
        // Only the test uses the trimmed view; the marker is stored with its blanks.
        if (!TrimControl(Marker).isEmpty())
            Result.append(Marker);
        // Without a further ";" End is N, so P becomes N + 1 and the loop ends.
        P = End + 1;
    }
    return Result;
}

QString WriteToDoList(const QStringList &AList)
{
    QStringList Parts;
    for (const QString &Marker : AList) {
        // Inner blanks need no quotes, as the reader splits at ";" only.
        const bool NeedsQuotes = Marker.contains(u';') || Marker.contains(u'"')
            || (!Marker.isEmpty() && (IsBlankOrControl(Marker.front()) || IsBlankOrControl(Marker.back())));
        if (NeedsQuotes)
            Parts.append(u'"' + QString(Marker).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"');
        else
            Parts.append(Marker);
    }
    return Parts.join(u';');
}
