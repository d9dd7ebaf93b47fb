/*
 * Builds indented lines: each line is the indent unit repeated FLevel times, then the text, then
 * the line break. FormatLineIn and FormatLineOut change the level first, so the new level already
 * applies to the line they return.
 */
#include "converter/html/Formatter.h"

namespace kl {

std::string TQxFormatter::FormatLine(std::string_view text) const {
    std::string s = CurrentIndentation();
    s += text;
    s += FLineBreak;
    return s;
}

std::string TQxFormatter::FormatLineIn(std::string_view text) {
    ++FLevel;
    return FormatLine(text);
}

std::string TQxFormatter::FormatLineOut(std::string_view text) {
    --FLevel;
    return FormatLine(text);
}

// A zero or negative n appends nothing, so a level pushed below zero by extra FormatLineOut calls
// gives unindented lines.
void TQxFormatter::Indentation(int n, std::string& s) const {
    for (int i = 0; i < n; ++i) s += FIndentUnit;
}

std::string TQxFormatter::CurrentIndentation() const {
    std::string s;
    Indentation(FLevel, s);
    return s;
}

}  // namespace kl
