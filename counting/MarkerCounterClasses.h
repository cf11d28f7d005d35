#pragma once

#include "BaseCounterClasses.h"

#include <string>
#include <string_view>
#include <vector>

class TFingerprintLines;
class TStrippedText;
struct TSourceText;

// MD5 of the text with every character above U+007F as "?", as 32 upper-case hex digits.
QString MD5Hex(QStringView AText);

// A comment block's opening and closing markers.
struct TBlockMarkers
{
    std::string_view Opener;
    std::string_view Closer;
};

// How a string that may span lines ends: at the first closer (Plain), at the first closer that
// no backslash escapes (Backslash), or at the first closing quote that is not doubled (Doubled).
enum class TStringEnd { Plain, Backslash, Doubled };

// A string that may span lines: its lines are code, whatever markers they hold.
struct TStringMarkers
{
    std::string_view Opener;
    std::string_view Closer;
    TStringEnd End = TStringEnd::Plain;
};

// A rule of a language's own that rewrites a trimmed line before it is classified (the
// fingerprint takes the line as it is): the result is AText itself or a text in ABuffer.
using TPrepareRule = std::string_view (*)(std::string_view AText, std::string &ABuffer);

// A rule of a language's own for whole lines, asked outside comment blocks and strings with the
// line as read (ARaw) and trimmed (AText); ARegion carries the rule's state from line to line
// and is 0 at the start of a file. True when the line is a comment line: AText then becomes
// the text in which the TODO markers are looked for at its start.
using TLineRule = bool (*)(std::string_view ARaw, std::string_view &AText, int &ARegion);

// The markers by which a counter classifies lines; an empty list is a marker the language lacks.
struct TCounterMarkers
{
    std::vector<std::string_view> LineComments;
    std::vector<TBlockMarkers> Blocks;
    std::string_view Quotes; // quote characters, stripped in this order
    std::vector<std::string_view> ToDos; // the default TODO markers; the settings' ToDo key replaces them
    int RulesVersion = 1; // raised whenever the same text would be classified otherwise
    // Inside quoted texts a backslash and the character after it are one character, which
    // neither ends the text nor starts a marker.
    bool Escapes = false;
    // Strings that may span lines, and the quote characters (with backslash escapes) that the
    // search for their openers passes over. A line that begins with a block opener that also
    // opens a string is a comment line, not the start of a string (Python's docstrings).
    std::vector<TStringMarkers> Strings;
    std::string_view StringQuotes;
    TPrepareRule Prepare = nullptr;
    TLineRule LineRule = nullptr;
};

// One language of the program's table: its number and name, its default extensions and its
// markers. A counter is made from one row.
struct TCounterLanguage
{
    int LangIndex;
    const char *Name;
    const char *DefaultExts;
    TCounterMarkers Markers;
};

// The line loop that all counters share: every line is blank, code, comment or mixed, with the
// state (outside, inside a comment block, or inside a string where the markers ask for it)
// carried from line to line, and the line fingerprint.
class TMarkerCounter : public IBaseCounter
{
public:
    void CountSourceFile(TSourceFile &ASourceFile) const override;
    bool CountSourceFilePending(TSourceFile &ASourceFile, TPendingFingerprint &APending) const override;
    void CountSourceBytes(std::string_view ABytes, TSourceFile &ASourceFile) const override;
    // Counts an already decoded text into the record; with ALines, the lines of the fingerprint go
    // there and the record's fingerprint is left as it is.
    void CountText(const TSourceText &AText, TSourceFile &ASourceFile, TFingerprintLines *ALines = nullptr) const;
    QString GetName() const override { return FName; }
    QString RulesKey() const override { return FRulesKey; }
    const QStringList &GetExts() const override { return FExtList; }
    void SetExts(const QString &AExts) override;
    bool HasLineComments() const override { return !FMarkers.LineComments.empty(); }
    const QStringList &GetToDos() const override { return FToDos; }
    const TCounterMarkers &Markers() const { return FMarkers; }
    void SetToDos(const QString &AText) override;
    std::unique_ptr<IBaseCounter> Clone() const override { return std::make_unique<TMarkerCounter>(*this); }

    // Reads the extension list and the TODO markers from the settings file, in the section named
    // after the language (its default extensions and TODO markers when the keys are absent).
    explicit TMarkerCounter(const TCounterLanguage &ALanguage);

private:
    struct TTally;
    // The classification of a line outside blocks and strings that holds a line-comment marker,
    // and of one that holds a block opener but no line-comment marker: the index of the block
    // left open, or -1.
    int CountCommentLine(TTally &ATally, std::string_view T) const;
    int CountBlockLine(TTally &ATally, std::string_view T) const;
    // A line inside the string AString: the index of the string left open, or -1.
    int CountStringLine(TTally &ATally, std::string_view T, size_t AString) const;
    // The block whose opener begins T, then each other block: their spans stripped from AText.
    void StripBlocks(TStrippedText &AText, size_t AFirst) const;
    // Strips the quoted texts, quote character by quote character.
    void StripQuotes(TStrippedText &AText) const;
    // Takes the markers, with their byte forms and the rules key that goes with them.
    void UseToDos(const QStringList &AToDos);
    // Whether the text, its letters a-z taken as upper case, begins with or holds one of the TODO
    // markers; ASingleByte tells the text's byte form.
    bool BeginsWithToDo(std::string_view AText, bool ASingleByte) const;
    bool HoldsToDo(std::string_view AText, bool ASingleByte) const;
    bool HoldsToDo(const TStrippedText &AText, bool ASingleByte) const;

    QString FName;
    int FLangIndex;
    TCounterMarkers FMarkers;
    QStringList FExtList;
    QStringList FDefaultToDos;
    QStringList FToDos;
    // The markers upper-cased in the byte form of UTF-8 texts [0] and single-byte texts [1].
    std::vector<std::string> FUpperToDos[2];
    size_t FLongestToDo = 0;
    QString FRulesKey;
};
