#pragma once

#include <string>
#include <string_view>

// The rules of single languages that the shared line loop cannot express by markers alone (see
// TPrepareRule and TLineRule in MarkerCounterClasses.h).

// Python: a string prefix (one or two of the letters rRuUbBfF) before triple quotes at the start
// of the line is passed over.
std::string_view SkipPythonStringPrefix(std::string_view AText, std::string &ABuffer);
// VB: a REM statement (any letter case, at the start of the line or after ":", outside quoted
// texts) is a comment, as "'" is.
std::string_view PrepareVBLine(std::string_view AText, std::string &ABuffer);
// PHP: "#[" begins an attribute, which is code, not a "#" comment.
std::string_view PreparePHPLine(std::string_view AText, std::string &ABuffer);
// Perl: "$#" (the last index of an array) begins no comment.
std::string_view PreparePerlLine(std::string_view AText, std::string &ABuffer);
// Delphi: "{$" and "(*$" begin compiler directives, which are code, not comments.
std::string_view PrepareDelphiLine(std::string_view AText, std::string &ABuffer);

// Perl: POD, from a line that begins (in column 1) with "=" and a letter to a line that begins
// with "=cut", is comment, and so is everything after a line "__END__" or "__DATA__".
bool PerlLineRule(std::string_view ARaw, std::string_view &AText, int &ARegion);
// Ruby: the lines from one that begins (in column 1) with "=begin" to one that begins with
// "=end" are comment.
bool RubyLineRule(std::string_view ARaw, std::string_view &AText, int &ARegion);
// COBOL: "*" or "/" in column 7 of the line as read makes it a comment line (columns 1 to 6
// hold sequence numbers); its TODO markers are looked for from column 7.
bool COBOLLineRule(std::string_view ARaw, std::string_view &AText, int &ARegion);
