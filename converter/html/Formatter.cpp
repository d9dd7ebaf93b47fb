#include "converter/html/Formatter.h"

namespace kl {

std::string TQxFormatter::FormatLine(std::string_view text) const {
    std::string s = CurrentIndentation();
    s += text;
    s += lineBreak_;
    return s;
}

std::string TQxFormatter::FormatLineIn(std::string_view text) {
    ++level_;
    return FormatLine(text);
}

std::string TQxFormatter::FormatLineOut(std::string_view text) {
    --level_;
    return FormatLine(text);
}

void TQxFormatter::Indentation(int n, std::string& s) const {
    for (int i = 0; i < n; ++i) s += indentUnit_;
}

std::string TQxFormatter::CurrentIndentation() const {
    std::string s;
    Indentation(level_, s);
    return s;
}

}  // namespace kl
