#pragma once

#include <cstddef>
#include <string_view>

class TStrippedText;

// Strips enclosed spans from the text as the counters always have, until nothing changes: each
// step takes the first span, AStartTag + M + AEndTag with M running from the first start tag to
// the first end tag after it, and removes every occurrence of that exact text, left to right and
// without overlap, from the text as it stands.
//
// The steps are first done as described, one pass over the text each, while the passes add up to
// less than AScanWork characters (by default about twice the text's length); a text that needs
// more steps is finished through an index of the spans, in time and memory near linear in the
// length of the text.
void StripEnclosedSpans(TStrippedText &AText, std::string_view AStartTag, std::string_view AEndTag);
void StripEnclosedSpans(TStrippedText &AText, std::string_view AStartTag, std::string_view AEndTag, size_t AScanWork);
// The same steps for a start and end tag that are one and the same character, AQuote, taken on the
// chain of quotes in time near linear in the length of the text: StripEnclosedSpans takes them so
// for longer texts.
void StripQuotedSpans(TStrippedText &AText, char AQuote);
