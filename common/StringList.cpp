/*
 * Implements TStringList's splitting and joining of lines, its name=value lookups and the ASCII
 * case helpers. Lookups split a line at its first "=" each time they are called; IndexOfName scans
 * linearly, and Value builds on it. Case folding touches only a-z and A-Z, so bytes of 0x80 and
 * above compare exactly.
 */
#include "common/StringList.h"

namespace kl {

void TStringList::SetText(std::string_view text) {
    lines_.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines_.emplace_back(text.substr(start, i - start));
            // CR LF is one break, but two CRs are two: "a\r\rb" gives "a", "", "b".
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    // Text after the last break becomes a line; "a\n" gives just "a".
    if (start < text.size()) lines_.emplace_back(text.substr(start));
}

std::string TStringList::Text() const {
    std::string out;
    for (const auto& line : lines_) {
        out += line;
        // Every line, the last one too, ends in CR LF, so SetText(Text()) gives back the same
        // lines, an empty last line included.
        out += "\r\n";
    }
    return out;
}

std::string TStringList::Name(std::size_t i) const {
    const auto& line = lines_.at(i);
    const auto eq = line.find('=');
    return eq == std::string::npos ? line : line.substr(0, eq);
}

std::string TStringList::ValueFromIndex(std::size_t i) const {
    const auto& line = lines_.at(i);
    const auto eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

long TStringList::IndexOfName(std::string_view name) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto eq = lines_[i].find('=');
        // A line without "=" never matches here, although Name returns its whole text.
        if (eq != std::string::npos && SameTextAscii(std::string_view(lines_[i]).substr(0, eq), name))
            return static_cast<long>(i);
    }
    return -1;
}

std::string TStringList::Value(std::string_view name) const {
    const long i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(static_cast<std::size_t>(i));
}

namespace {
// Only ASCII letters change; a Windows-1252 letter such as 0xE9 is left as it is.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
}  // namespace

std::string AsciiUpper(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = UpperAscii(c);
    return out;
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = LowerAscii(c);
    return out;
}

bool SameTextAscii(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

std::string_view Trim(std::string_view text) noexcept {
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 0x20) --e;
    return text.substr(b, e - b);
}

}  // namespace kl
