#pragma once

#include "BaseCounterClasses.h"

#include <string>
#include <string_view>
#include <vector>

class TStrippedText;
struct TSourceText;

// MD5 of the text with every character above U+007F as "?", as 32 upper-case hex digits.
QString MD5Hex(QStringView AText);

// The markers by which a counter classifies lines; an empty text is a marker the language lacks.
struct TCounterMarkers
{
    std::string_view LineComment;
    std::string_view ToDo; // the default TODO marker (none when empty); the settings' ToDo key replaces it
    std::string_view Opener;
    std::string_view Closer;
    std::string_view Quotes; // quote characters, stripped in this order
    int RulesVersion = 1; // raised whenever the same text would be classified otherwise
    // Python strings: triple double quotes opened after code on their line begin a string,
    // whose lines are code, instead of a comment block; a string prefix before the triple quotes
    // at the start of a line is passed over.
    bool PythonStrings = false;
};

// The line loop that all counters share: every line is blank, code, comment or mixed, with the
// state (outside, inside a comment block, or inside a string where the markers ask for it)
// carried from line to line, and the line fingerprint.
class TMarkerCounter : public IBaseCounter
{
public:
    void CountSourceFile(TSourceFile &ASourceFile) const override;
    void CountSourceBytes(std::string_view ABytes, TSourceFile &ASourceFile) const override;
    // Counts an already decoded text into the record.
    void CountText(const TSourceText &AText, TSourceFile &ASourceFile) const;
    QString GetName() const override { return FName; }
    QString RulesKey() const override { return FRulesKey; }
    const QStringList &GetExts() const override { return FExtList; }
    void SetExts(const QString &AExts) override;
    bool HasLineComments() const override { return !FMarkers.LineComment.empty(); }
    const QStringList &GetToDos() const override { return FToDos; }
    const TCounterMarkers &Markers() const { return FMarkers; }
    void SetToDos(const QString &AText) override;
    std::unique_ptr<IBaseCounter> Clone() const override { return std::make_unique<TMarkerCounter>(*this); }

protected:
    // Reads the extension list and the TODO markers from the settings file (ADefaultExts and
    // AMarkers.ToDo when the keys are absent).
    TMarkerCounter(const QString &AName, int ALangIndex, const QString &ADefaultExts, const TCounterMarkers &AMarkers);

private:
    struct TTally;
    bool CountCommentLine(TTally &ATally, std::string_view T) const;
    bool CountBlockLine(TTally &ATally, std::string_view T) const;
    bool CountStringLine(TTally &ATally, std::string_view T) const;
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
