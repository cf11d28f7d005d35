/*
 * Looks up and changes single entries in INI text while leaving the other lines as they were.
 * Lookup and replacement work on bytes in memory and share one line parser, so both agree on what
 * a section or key is; the file functions wrap them with reading and saving. A write reads the old
 * file, applies the values one after another to that text and replaces the file in one commit, so
 * a failure on the way leaves the old content in place.
 */
#include "IniFile.h"

#include "TextUtils.h"

#include <QFile>
#include <QSaveFile>

#include <optional>
#include <sys/stat.h>

namespace {

const QByteArray CUtf8Bom("\xEF\xBB\xBF");

QStringView TrimBlanks(QStringView S)
{
    // Line breaks are trimmed at the back only: lines may arrive here with their LF or CRLF still
    // attached.
    while (!S.isEmpty() && (S.front() == u' ' || S.front() == u'\t'))
        S = S.mid(1);
    while (!S.isEmpty() && (S.back() == u' ' || S.back() == u'\t' || S.back() == u'\r' || S.back() == u'\n'))
        S.chop(1);
    return S;
}

// The views point into the parsed line, so a result must not outlive that text or be used after it
// changes. Blank lines, comments and lines without a usable "=" leave both flags false.
struct TIniLine
{
    QStringView Section; // set on a section line
    QStringView Key, Value; // set on a key line
    bool IsSection = false;
    bool IsKey = false;
};

TIniLine ParseLine(QStringView ALine)
{
    TIniLine Result;
    const QStringView T = TrimBlanks(ALine);
    if (T.startsWith(u'[')) {
        const qsizetype Close = T.indexOf(u']');
        Result.IsSection = true;
        // Without a closing bracket the rest of the line is the name. For "[ab] x", Close is 3 and
        // two characters are taken, giving "ab"; what follows the bracket is ignored.
        Result.Section = TrimBlanks(Close < 0 ? T.mid(1) : T.mid(1, Close - 1));
    } else if (!T.startsWith(u';')) {
        const qsizetype Eq = T.indexOf(u'=');
        // The first "=" divides the line, so "a=b=c" gives key "a" and value "b=c". A line
        // starting with "=" has no key and is passed over.
        if (Eq > 0) {
            Result.IsKey = true;
            Result.Key = TrimBlanks(T.left(Eq));
            Result.Value = TrimBlanks(T.mid(Eq + 1));
        }
    }
    return Result;
}

QString DecodeText(const QByteArray &AText)
{
    return QString::fromUtf8(AText.startsWith(CUtf8Bom) ? AText.mid(CUtf8Bom.size()) : AText);
}

// An empty optional means the file could not be opened, which the writer must tell apart from an
// empty file.
std::optional<QByteArray> ReadWholeFile(const QString &AFileName)
{
    QFile F(AFileName);
    if (!F.open(QIODevice::ReadOnly))
        return std::nullopt;
    return F.readAll();
}

} // namespace

QString IniLookup(const QByteArray &AText, const QString &ASection, const QString &AKey, const QString &ADefault)
{
    const QString Text = DecodeText(AText);
    bool InSection = false;
    bool SeenSection = false;
    for (QStringView Line : QStringView(Text).split(u'\n')) {
        const TIniLine L = ParseLine(Line);
        if (L.IsSection) {
            // The first section of that name ends at the next header; a later one of the same name
            // is not searched, just as in IniReplace.
            if (SeenSection && InSection)
                break;
            InSection = SameTextAscii(L.Section, ASection);
            SeenSection = SeenSection || InSection;
        } else if (InSection && L.IsKey && SameTextAscii(L.Key, AKey)) {
            return L.Value.toString();
        }
    }
    return ADefault;
}

QByteArray IniReplace(const QByteArray &AText, const QString &ASection, const QString &AKey, const QString &AValue)
{
    const bool HasBom = AText.startsWith(CUtf8Bom);
    const QString Text = DecodeText(AText);
    const QString Eol = Text.contains(u"\r\n") ? QStringLiteral("\r\n") : QStringLiteral("\n");
    const QString NewLine = AKey + u'=' + AValue + Eol;

    // Every line keeps its own line break; only the last one may lack it.
    QStringList Lines;
    for (qsizetype Start = 0; Start < Text.size();) {
        const qsizetype Lf = Text.indexOf(u'\n', Start);
        const qsizetype End = Lf < 0 ? Text.size() : Lf + 1;
        Lines.append(Text.mid(Start, End - Start));
        Start = End;
    }
    const auto EndLine = [&](qsizetype I) {
        if (!Lines[I].endsWith(u'\n'))
            Lines[I] += Eol;
    };

    // InsertAt follows the last non-blank line of the section, so a new key lands before the blank
    // lines that set off the next section. In "[A]", "x=1", "", "[B]" it ends at 1 and the key is
    // inserted at 2.
    qsizetype SectionAt = -1, InsertAt = -1, KeyAt = -1;
    for (qsizetype I = 0; I < Lines.size() && KeyAt < 0; ++I) {
        const TIniLine L = ParseLine(Lines[I]);
        if (L.IsSection) {
            if (SectionAt >= 0)
                break;
            if (SameTextAscii(L.Section, ASection))
                SectionAt = InsertAt = I;
        } else if (SectionAt >= 0) {
            if (L.IsKey && SameTextAscii(L.Key, AKey))
                KeyAt = I;
            else if (!TrimBlanks(Lines[I]).isEmpty())
                InsertAt = I;
        }
    }
    if (KeyAt >= 0) {
        Lines[KeyAt] = NewLine;
    } else if (SectionAt >= 0) {
        // A last line without a break would otherwise run together with the new entry, as in
        // "x=1y=2".
        EndLine(InsertAt);
        Lines.insert(InsertAt + 1, NewLine);
    } else {
        if (!Lines.isEmpty()) {
            EndLine(Lines.size() - 1);
            if (!TrimBlanks(Lines.back()).isEmpty())
                Lines.append(Eol);
        }
        Lines.append(u'[' + ASection + u']' + Eol);
        Lines.append(NewLine);
    }
    return (HasBom ? CUtf8Bom : QByteArray()) + Lines.join(QString()).toUtf8();
}

QByteArray IniLoad(const QString &AFileName)
{
    const auto Text = ReadWholeFile(AFileName);
    return Text ? *Text : QByteArray();
}

QString IniReadString(const QString &AFileName, const QString &ASection, const QString &AKey, const QString &ADefault)
{
    const auto Text = ReadWholeFile(AFileName);
    return Text ? IniLookup(*Text, ASection, AKey, ADefault) : ADefault;
}

bool IniWriteString(const QString &AFileName, const QString &ASection, const QString &AKey, const QString &AValue)
{
    return IniWriteStrings(AFileName, ASection, {{AKey, AValue}});
}

bool IniWriteStrings(const QString &AFileName, const QString &ASection, const TIniValues &AValues, TIniModeRule ARule,
                     mode_t AMode)
{
    // A line break would split the entry and plant text of its own in the file.
    const auto HasBreak = [](const QString &S) { return S.contains(u'\n') || S.contains(u'\r'); };
    if (HasBreak(ASection))
        return false;
    for (const auto &[Key, Value] : AValues)
        if (HasBreak(Key) || HasBreak(Value))
            return false;
    QByteArray Text;
    const bool Exists = QFile::exists(AFileName);
    if (Exists) {
        const auto Old = ReadWholeFile(AFileName);
        // Going on with empty text would replace an existing file by the new entries alone.
        if (!Old)
            return false;
        Text = *Old;
    }
    for (const auto &[Key, Value] : AValues)
        Text = IniReplace(Text, ASection, Key, Value);
    QSaveFile F(AFileName);
    if (!F.open(QIODevice::WriteOnly))
        return false;
    // The new file replaces the old one only at the commit: it never shows the values with other modes.
    if ((ARule == TIniModeRule::imAlways || (ARule == TIniModeRule::imNewFile && !Exists))
        && ::fchmod(F.handle(), AMode) != 0) {
        F.cancelWriting();
        return false;
    }
    F.write(Text);
    // A failed write also surfaces here: QSaveFile remembers the error, and commit then returns
    // false and keeps the old file.
    return F.commit();
}
