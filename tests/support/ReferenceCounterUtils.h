#pragma once

// The counters' line classification as it was first written, stripping spans by the letter of the
// rules: a step takes the whole text each time, so a long line can take very long. Tests and
// fuzzing check the counters against it; the program never uses it.

#include <QString>

#include <string>
#include <string_view>

class TMarkerCounter;
struct TSourceText;

// Removes from S every occurrence of AStartTag + M + AEndTag, M being the text between the first
// start tag and the first end tag after it. False when S stays as it was.
bool ReferenceStripEnclosed(std::string &S, std::string_view AStartTag, std::string_view AEndTag);
// ReferenceStripEnclosed until nothing changes.
void ReferenceStripAllEnclosed(std::string &S, std::string_view AStartTag, std::string_view AEndTag);
// The same for one character AQuote as start and end tag, by a map of the quoted texts.
std::string ReferenceStripAllQuoted(std::string_view S, char AQuote);

struct TReferenceCounts
{
    int Lines = 0, Source = 0, Comment = 0, ToDo = 0, Blank = 0, Mixed = 0;
    QString MD5;
    bool operator==(const TReferenceCounts &) const = default;
};

// Counts the text by the rules of ACounter (its markers and TODO markers).
TReferenceCounts ReferenceCount(const TMarkerCounter &ACounter, const TSourceText &AText);
