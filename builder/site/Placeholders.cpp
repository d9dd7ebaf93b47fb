/*
 * Implements the builder's text toolkit over Windows-1252 byte strings. Placeholder replacement
 * runs through FindNoCase, which folds ASCII case only and takes a memchr fast path when the
 * needle starts with a non-letter such as "%". ReplaceEvery then rewrites the string in place in
 * one pass. The markup helpers decide per byte whether to escape, drop or keep it; MarkupSafeText
 * looks ahead with StartsReference and StartsMarkup so that real references and tags are left
 * alone. The date formatters decode the value and build the text from DatePart and TwoDigits.
 */
#include "builder/site/Placeholders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/Cp1252.h"
#include "common/StringList.h"

namespace kl {
namespace {
// Only ASCII A-Z is folded; bytes above 127 keep their value, so accented letters compare with
// exact case.
inline unsigned char Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

std::string TwoDigits(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

std::string DatePart(const TDateTimeParts& p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month, p.day);
    return buf;
}
}  // namespace

std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t from) noexcept {
    // An empty needle, a needle longer than the text, or a `from` past the last possible start is
    // rejected before `last` is computed, so the subtraction cannot wrap.
    if (needle.empty() || text.size() < needle.size() || from > text.size() - needle.size())
        return std::string_view::npos;
    const unsigned char first = Fold(static_cast<unsigned char>(needle[0]));
    // A first byte that is not a letter has only one case, so memchr can look for it exactly.
    const bool caseless = !(first >= 'a' && first <= 'z');
    const std::size_t last = text.size() - needle.size();
    const auto matchesAt = [&](std::size_t i) {
        // Starts at 1 because the caller has already checked the first byte.
        for (std::size_t k = 1; k < needle.size(); ++k)
            if (Fold(static_cast<unsigned char>(text[i + k])) != Fold(static_cast<unsigned char>(needle[k])))
                return false;
        return true;
    };
    if (caseless) {
        // Placeholders begin with "%": jump from one candidate to the next.
        std::size_t i = from;
        while (i <= last) {
            // Text "ab%X%" with needle "%x%": `last` is 2, memchr finds "%" at 2, and matchesAt
            // compares "X%" with "x%" folded, so the result is 2.
            const void* hit = std::memchr(text.data() + i, first, last - i + 1);
            if (!hit) return std::string_view::npos;
            i = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
            if (matchesAt(i)) return i;
            ++i;
        }
        return std::string_view::npos;
    }
    for (std::size_t i = from; i <= last; ++i) {
        if (Fold(static_cast<unsigned char>(text[i])) == first && matchesAt(i)) return i;
    }
    return std::string_view::npos;
}

namespace {

// Replaces every match that `find(text, from)` reports (each `width` bytes
// long) in one pass; false when there is none. Works inside the string's own
// buffer: pages run to tens of megabytes, and a fresh copy per placeholder
// costs more in new memory than the replacing itself.
template <class Finder>
bool ReplaceEvery(std::string& text, std::size_t width, std::string_view replacement, Finder find) {
    std::vector<std::size_t> hits;
    // The next search starts after the whole match, so hits never overlap: "%%" in "%%%%" gives
    // hits 0 and 2.
    for (std::size_t pos = find(text, 0); pos != std::string::npos; pos = find(text, pos + width)) hits.push_back(pos);
    if (hits.empty()) return false;
    // The replacement may point into `text`; keep it apart while text moves.
    const std::string with(replacement);
    const std::size_t oldSize = text.size();
    if (with.size() <= width) {
        // Shrinking or equal: left to right, the write position never passes the read position.
        std::size_t out = hits[0];
        for (std::size_t h = 0; h < hits.size(); ++h) {
            std::memcpy(text.data() + out, with.data(), with.size());
            out += with.size();
            const std::size_t from = hits[h] + width;
            const std::size_t to = h + 1 < hits.size() ? hits[h + 1] : oldSize;
            if (to > from) std::memmove(text.data() + out, text.data() + from, to - from);
            out += to - from;
        }
        text.resize(out);
        return true;
    }
    // Growing: make room once, then fill from the end backwards.
    const std::size_t grow = with.size() - width;
    text.resize(oldSize + grow * hits.size());
    char* data = text.data();
    std::size_t end = oldSize;      // end of the not yet moved part (old positions)
    std::size_t out = text.size();  // end of the written part (new positions)
    // Hits are walked backwards; each tail moves right first, then the replacement is written in
    // front of it. "%A%z" with "LONG": the size becomes 5, "z" moves to 4, and "LONG" fills 0-3.
    for (std::size_t h = hits.size(); h-- > 0;) {
        const std::size_t tail = hits[h] + width;
        out -= end - tail;
        std::memmove(data + out, data + tail, end - tail);
        out -= with.size();
        std::memcpy(data + out, with.data(), with.size());
        end = hits[h];
    }
    return true;
}

}  // namespace

bool ReplaceNoCase(std::string& text, std::string_view placeholder, std::string_view replacement) {
    return ReplaceEvery(text, placeholder.size(), replacement, [placeholder](std::string_view t, std::size_t from) {
        return FindNoCase(t, placeholder, from);
    });
}

bool ReplaceExact(std::string& text, std::string_view from, std::string_view to) {
    // An empty `from` would be found at every position without the search advancing, so nothing is
    // replaced.
    if (from.empty()) return false;
    return ReplaceEvery(text, from.size(), to, [from](std::string_view t, std::size_t at) { return t.find(from, at); });
}

std::string HtmlEncode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        // ASCII passes unescaped. Byte 233 becomes "&#233;", its own value; only 153 is mapped to
        // another number.
        if (b < 128) {
            out += ch;
        } else if (b == 153) {
            out += "&#8482;";
        } else {
            out += "&#" + std::to_string(b) + ";";
        }
    }
    return out;
}

namespace {

bool IsControlByte(char ch) {
    const auto b = static_cast<unsigned char>(ch);
    // DEL (127) does not count as a control byte here and is kept.
    return b < 32 && ch != '\t' && ch != '\r' && ch != '\n';
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// "&name;", "&#digits;" or "&#xhex;" at text[at] == '&'.
bool StartsReference(std::string_view text, std::size_t at) {
    std::size_t i = at + 1;
    if (i < text.size() && text[i] == '#') {
        ++i;
        const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
        if (hex) ++i;
        const std::size_t digits = i;
        while (i < text.size() && (hex ? IsHexDigit(text[i]) : IsDigit(text[i]))) ++i;
        // At least one digit and a closing ";" are needed: "&#38;" and "&#x26;" qualify, while
        // "&#;" and "&#38 " do not.
        return i > digits && i < text.size() && text[i] == ';';
    }
    // A named reference must start with a letter, "_" or ":", so "& b" and "&1;" are bare
    // ampersands.
    if (i >= text.size() || !(IsAsciiLetter(text[i]) || text[i] == '_' || text[i] == ':')) return false;
    while (i < text.size() && (IsAsciiLetter(text[i]) || IsDigit(text[i]) || text[i] == '_' || text[i] == ':' ||
                               text[i] == '-' || text[i] == '.'))
        ++i;
    return i < text.size() && text[i] == ';';
}

// Windows-1252 letters above 127 are name characters too (not the
// multiplication and division signs).
bool IsNameStartChar(char c) {
    const auto b = static_cast<unsigned char>(c);
    return IsAsciiLetter(c) || c == '_' || c == ':' || (b >= 0xC0 && b != 0xD7 && b != 0xF7);
}
bool IsNameChar(char c) { return IsNameStartChar(c) || IsDigit(c) || c == '-' || c == '.'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A whole start tag (name, quoted attributes, ">" or "/>"), end tag, or the
// start of a comment or CDATA section at text[at] == '<'. "a<b & c" is
// therefore text, "<b>" and "<a href='x'>" are tags.
bool StartsMarkup(std::string_view text, std::size_t at) {
    const std::string_view rest = text.substr(at + 1);
    // Comments and CDATA sections count from their opening alone; their end is not looked for.
    if (rest.starts_with("!--") || rest.starts_with("![CDATA[")) return true;
    const bool endTag = rest.starts_with('/');
    std::size_t i = at + (endTag ? 2 : 1);
    if (i >= text.size() || !IsNameStartChar(text[i])) return false;
    while (i < text.size() && IsNameChar(text[i])) ++i;
    for (;;) {
        const std::size_t blanks = i;
        while (i < text.size() && IsBlank(text[i])) ++i;
        if (i >= text.size()) return false;
        if (text[i] == '>') return true;
        // An end tag allows only blanks between its name and ">".
        if (endTag) return false;
        if (text.substr(i, 2) == "/>") return true;
        // An attribute: blank before it, name, "=", quoted value without "<".
        if (i == blanks || !IsNameStartChar(text[i])) return false;
        while (i < text.size() && IsNameChar(text[i])) ++i;
        while (i < text.size() && IsBlank(text[i])) ++i;
        // An attribute without "=" and a quoted value, as in "<input disabled>", makes the whole
        // "<" count as text.
        if (i >= text.size() || text[i] != '=') return false;
        ++i;
        while (i < text.size() && IsBlank(text[i])) ++i;
        if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) return false;
        const std::size_t close = text.find(text[i], i + 1);
        if (close == std::string_view::npos || text.substr(i, close - i).find('<') != std::string_view::npos)
            return false;
        // Scanning continues after the closing quote; a further attribute needs a blank before it,
        // so "<a x='1'y='2'>" is text.
        i = close + 1;
    }
}

}  // namespace

std::string MarkupSafeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        // Control bytes are dropped before any escaping, while the look-ahead checks still see the
        // original text. "Tom & Jerry &amp; <b>x</b>" becomes "Tom &amp; Jerry &amp; <b>x</b>".
        if (IsControlByte(ch)) continue;
        if (ch == '&' && !StartsReference(text, i))
            out += "&amp;";
        else if (ch == '<' && !StartsMarkup(text, i))
            out += "&lt;";
        else
            out += ch;
    }
    return out;
}

std::string WithoutControlBytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text)
        if (!IsControlByte(ch)) out += ch;
    return out;
}

std::string AttributeAmpersands(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Unlike MarkupSafeText, this also escapes an "&" that already starts a reference: "&amp;"
        // becomes "&amp;amp;".
        if (ch == '&')
            out += "&amp;";
        else
            out += ch;
    }
    return out;
}

std::string XmlEncode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        switch (ch) {
            case '&':
                out += "&amp;";
                // A continue inside the switch moves on to the next byte of the loop, skipping the
                // checks below.
                continue;
            case '<':
                out += "&lt;";
                continue;
            case '>':
                out += "&gt;";
                continue;
            case '"':
                out += "&quot;";
                continue;
            default:
                break;
        }
        if (b < 32 && ch != '\t' && ch != '\r' && ch != '\n') continue;
        if (b < 128) {
            out += ch;
        } else {
            // Latin-1 bytes keep their value (233 gives "&#233;"); lower bytes above 127 get their
            // Windows-1252 code point.
            out += "&#" + std::to_string(static_cast<unsigned>(Cp1252ToUnicode(b))) + ";";
        }
    }
    return out;
}

std::string FormatDate(TDateTime value) { return DatePart(DecodeDateTime(value)); }

std::string FormatDateTimeMinutes(TDateTime value) {
    const auto p = DecodeDateTime(value);
    return DatePart(p) + " " + TwoDigits(p.hour) + ":" + TwoDigits(p.minute);
}

std::string FormatTimeMinutes(TDateTime value) {
    const auto p = DecodeDateTime(value);
    return TwoDigits(p.hour) + ":" + TwoDigits(p.minute);
}

std::string FormatDateTimeDashed(TDateTime value) {
    const auto p = DecodeDateTime(value);
    return DatePart(p) + "T" + TwoDigits(p.hour) + "-" + TwoDigits(p.minute) + "-" + TwoDigits(p.second);
}

// An offsetMinutes of 330 gives "+05:30", -90 gives "-01:30" and 0 gives "Z"; the sign is written
// first, and hours and minutes come from the absolute value.
std::string FormatFeedTime(TDateTime local, int offsetMinutes) {
    const auto p = DecodeDateTime(local);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%sT%02d:%02d:%02d.%03d", DatePart(p).c_str(), p.hour, p.minute, p.second,
                  p.millisecond);
    std::string out = buf;
    if (offsetMinutes == 0) return out + "Z";
    out += offsetMinutes > 0 ? "+" : "-";
    const int a = std::abs(offsetMinutes);
    return out + TwoDigits(a / 60) + ":" + TwoDigits(a % 60);
}

std::string TrimText(std::string_view text) { return std::string(Trim(text)); }

std::string ExtractFileName(std::string_view path) {
    // Both separators count, so "a\b/c.txt" and "a/b\c.txt" both give "c.txt"; a path without
    // either is returned whole.
    const auto slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string LowerExtension(std::string_view path) {
    // The dot is searched for in the file name only, so "dir.v2/readme" has no extension;
    // "Photo.JPG" gives ".jpg" and "a.tar.gz" gives ".gz".
    const std::string name = ExtractFileName(path);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : AsciiLower(name.substr(dot));
}

}  // namespace kl
