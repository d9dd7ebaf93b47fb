/*
 * Turns the text of an FTP directory listing into TFtpListEntry records. ParseListing cuts the
 * text into lines and drops a trailing CR from each. It then hands each line to the MLSD parser,
 * or else to the Unix parser with the DOS parser as the fallback, and keeps the entry of the first
 * parser that returns true. The parsers share small helpers. Tokens splits on blanks but keeps
 * offsets, so names holding blanks can be cut from the original line; ParseUInt reads plain
 * digits; MonthIndex and ParseHourMinute read date parts. No state carries over from one line to
 * the next.
 */
#include "ftp/client/ListParser.h"

#include <cctype>
#include <charconv>

#include "common/StringList.h"

namespace kl {
namespace {

// Only plain ASCII digits pass, so no sign or blank reaches from_chars, and at most 18 of them
// stay below 2^63, so the value cannot overflow int64_t.
bool ParseUInt(std::string_view s, int64_t& v) {
    if (s.empty() || s.size() > 18) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc();
}

// Case-insensitive three-letter month name to 1..12, so "JAN" and "jan" both give 1; anything
// else, including "June", gives 0, which callers treat as "not a month".
int MonthIndex(std::string_view s) {
    static const char* names[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    if (s.size() != 3) return 0;
    const std::string lower = AsciiLower(s);
    for (int i = 0; i < 12; ++i)
        if (lower == names[i]) return i + 1;
    return 0;
}

// Whitespace-separated tokens with their start offsets.
struct Token {
    std::string_view Text;
    std::size_t Pos;
};

// Stops after `max` tokens and leaves the rest of the line unsplit; each token's Pos lets callers
// slice a name with blanks straight from `line`.
std::vector<Token> Tokens(std::string_view line, std::size_t max) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < line.size() && out.size() < max) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        out.push_back({line.substr(start, i - start), start});
    }
    return out;
}

// Minutes come from at most two characters after the colon, so "14:15:30" still gives 14 and 15;
// hours above 23 or minutes above 59 fail and leave h and m unchanged.
bool ParseHourMinute(std::string_view s, int& h, int& m) {
    const auto colon = s.find(':');
    int64_t hh = 0, mm = 0;
    if (colon == std::string_view::npos || !ParseUInt(s.substr(0, colon), hh) ||
        !ParseUInt(s.substr(colon + 1, 2), mm) || hh > 23 || mm > 59)
        return false;
    h = int(hh);
    m = int(mm);
    return true;
}

}  // namespace

bool ParseUnixListLine(std::string_view line, TDateTime today, TFtpListEntry& out) {
    // The type letter and nine permission characters must come first; this rejects "total 12" and
    // DOS lines such as "01-31-20 ...", which lets ParseListing fall back to the DOS parser.
    if (line.size() < 10) return false;
    const char type = line[0];
    if (std::string_view("-dlbcps").find(type) == std::string_view::npos) return false;
    for (std::size_t i = 1; i < 10; ++i)
        if (std::string_view("rwxsStTl-").find(line[i]) == std::string_view::npos) return false;
    // permissions links owner [group] size month day time|year name; device
    // files show "major, minor" instead of a size.
    const auto tokens = Tokens(line, 12);
    std::size_t month = 0;
    // The month is searched for rather than counted, because the group column may be absent and
    // device files have two size tokens. The search starts at token 3, after permissions, links
    // and owner, and needs a day of 1..31 next. Example: in "-rw-r--r-- 1 user staff 1234 Jan 31
    // 14:15 a b.txt" token 5 "Jan" matches, so token 4 is the size and the name is "a b.txt".
    for (std::size_t i = 3; i + 2 < tokens.size(); ++i) {
        if (MonthIndex(tokens[i].Text) != 0) {
            int64_t day = 0;
            if (ParseUInt(tokens[i + 1].Text, day) && day >= 1 && day <= 31) {
                month = i;
                break;
            }
        }
    }
    // Since the search starts at 3, month stays 0 only when no month was found.
    if (month == 0 || month + 3 > tokens.size()) return false;
    const Token& timeTok = tokens[month + 2];
    std::size_t nameStart = timeTok.Pos + timeTok.Text.size();
    if (nameStart >= line.size()) return false;
    ++nameStart;  // one blank separates the date from the name
    std::string_view name = line.substr(nameStart);
    if (name.empty()) return false;

    TFtpListEntry e;
    int64_t size = 0;
    // For "4, 64 Jan" the token two before the month is "4,", so the "64" in front of the month is
    // a minor device number, not a size, and SizeAvail stays false.
    const bool device = tokens[month - 2].Text.back() == ',';  // "major, minor"
    if (!device && ParseUInt(tokens[month - 1].Text, size)) {
        e.Size = size;
        e.SizeAvail = true;
    }
    int64_t day = 0;
    (void)ParseUInt(tokens[month + 1].Text, day);
    const int mon = MonthIndex(tokens[month].Text);
    int h = 0, m = 0;
    int64_t year = 0;
    if (ParseHourMinute(timeTok.Text, h, m)) {
        // "Mon DD HH:MM" means within the last six months: this year, or the
        // last one when that date would lie ahead.
        const auto parts = DecodeDateTime(today);
        year = parts.year;
        // Example: with today in March 2024, "Dec 20 10:00" gives 2024-12-20, which lies after
        // today + 1, so the year becomes 2023.
        if (EncodeDateTime(int(year), mon, int(day)) > today + 1) --year;
    } else if (!ParseUInt(timeTok.Text, year) || year < 1900 || year > 9999) {
        return false;
    }
    e.ModifiedDate = EncodeDateTime(int(year), mon, int(day), h, m);

    switch (type) {
        case '-':
            e.ItemType = TFtpItemKind::ditFile;
            break;
        case 'd':
            e.ItemType = TFtpItemKind::ditDirectory;
            break;
        case 'l': {
            e.ItemType = TFtpItemKind::ditSymbolicLink;
            // Only the first " -> " splits; the target keeps its case and any later arrows.
            const auto arrow = name.find(" -> ");
            if (arrow != std::string_view::npos) {
                e.LinkTarget = std::string(name.substr(arrow + 4));
                name = name.substr(0, arrow);
                // ls marks folder targets only by a trailing slash, if at all
                if (!e.LinkTarget.empty() && e.LinkTarget.back() == '/') e.ItemType = TFtpItemKind::ditSymbolicLinkDir;
            }
            break;
        }
        default:
            e.ItemType = TFtpItemKind::ditOther;
            break;
    }
    // A symbolic link line whose name part was just " -> target" ends up with an empty name and is
    // rejected here.
    if (name.empty()) return false;
    e.FileName = std::string(name);
    e.LocalFileName = e.FileName;
    out = std::move(e);
    return true;
}

bool ParseDosListLine(std::string_view line, TFtpListEntry& out) {
    // "01-31-20  02:15PM  <DIR>  name" or "2020-01-31  14:15  1234 name"
    const auto tokens = Tokens(line, 3);
    if (tokens.size() < 3) return false;
    const std::string_view date = tokens[0].Text;
    int64_t a = 0, b = 0, c = 0;
    // The separator is read where it stands: position 2 in "01-31-20", position 4 in "2020-01-31";
    // a date shorter than 8 characters gives 0 and is rejected.
    const char sep = date.size() >= 8 ? date[2] == '-' || date[2] == '/' ? date[2] : date[4] : 0;
    if (sep != '-' && sep != '/') return false;
    const auto p1 = date.find(sep), p2 = date.find(sep, p1 + 1);
    if (p2 == std::string_view::npos || !ParseUInt(date.substr(0, p1), a) ||
        !ParseUInt(date.substr(p1 + 1, p2 - p1 - 1), b) || !ParseUInt(date.substr(p2 + 1), c))
        return false;
    int64_t year, month, day;
    // A first part of four characters means the year comes first.
    if (p1 == 4) {
        year = a;
        month = b;
        day = c;
    } else {
        month = a;
        day = b;
        // Two-digit years pivot at 70: "20" gives 2020 and "85" gives 1985, while "2020" in
        // "01-31-2020" is kept as it is.
        year = c < 70 ? 2000 + c : c < 100 ? 1900 + c : c;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31) return false;
    std::string_view time = tokens[1].Text;
    int h = 0, m = 0;
    bool pm = false, am = false;
    // "02:15PM" becomes 14:15, "12:05AM" becomes 00:05 and "12:30PM" stays 12:30; a time without a
    // suffix is read as a 24-hour time.
    if (time.size() > 2) {
        const std::string suffix = AsciiUpper(time.substr(time.size() - 2));
        pm = suffix == "PM";
        am = suffix == "AM";
        if (pm || am) time = time.substr(0, time.size() - 2);
    }
    if (!ParseHourMinute(time, h, m)) return false;
    if (pm && h < 12) h += 12;
    if (am && h == 12) h = 0;

    // The size or <DIR> column, then blanks, then the name (which may hold blanks).
    std::size_t i = tokens[1].Pos + tokens[1].Text.size();
    while (i < line.size() && line[i] == ' ') ++i;
    const std::size_t colStart = i;
    while (i < line.size() && line[i] != ' ') ++i;
    const std::string_view column = line.substr(colStart, i - colStart);
    while (i < line.size() && line[i] == ' ') ++i;
    const std::string_view name = line.substr(i);
    if (name.empty()) return false;

    TFtpListEntry e;
    if (AsciiUpper(column) == "<DIR>") {
        e.ItemType = TFtpItemKind::ditDirectory;
    } else {
        // Thousands separators are dropped, so "1,234" or "1.234" gives 1234; any other non-digit
        // rejects the line.
        std::string digits;
        for (char ch : column)
            if (ch != ',' && ch != '.') digits += ch;
        int64_t size = 0;
        if (!ParseUInt(digits, size)) return false;
        e.ItemType = TFtpItemKind::ditFile;
        e.Size = size;
        e.SizeAvail = true;
    }
    e.ModifiedDate = EncodeDateTime(int(year), int(month), int(day), h, m);
    e.FileName = std::string(name);
    e.LocalFileName = e.FileName;
    out = std::move(e);
    return true;
}

bool ParseMlsdLine(std::string_view line, TFtpListEntry& out) {
    // facts, each "name=value;", then one blank and the name
    const auto blank = line.find(' ');
    // A line without a blank, or with nothing after it, has no name.
    if (blank == std::string_view::npos || blank + 1 >= line.size()) return false;
    const std::string_view facts = line.substr(0, blank);
    TFtpListEntry e;
    e.FileName = std::string(line.substr(blank + 1));
    bool typed = false;
    std::size_t i = 0;
    while (i < facts.size()) {
        auto semi = facts.find(';', i);
        // The last fact may lack its ';'.
        if (semi == std::string_view::npos) semi = facts.size();
        const std::string_view fact = facts.substr(i, semi - i);
        i = semi + 1;
        const auto eq = fact.find('=');
        // A fact without '=' is skipped rather than rejecting the line.
        if (eq == std::string_view::npos) continue;
        const std::string key = AsciiLower(fact.substr(0, eq));
        const std::string_view value = fact.substr(eq + 1);
        if (key == "type") {
            const std::string v = AsciiLower(value);
            typed = true;
            if (v == "file")
                e.ItemType = TFtpItemKind::ditFile;
            else if (v == "dir")
                e.ItemType = TFtpItemKind::ditDirectory;
            else if (v == "cdir" || v == "pdir")
                return false;
            else if (v.rfind("os.unix=slink", 0) == 0 || v.rfind("os.unix=symlink", 0) == 0) {
                e.ItemType = TFtpItemKind::ditSymbolicLink;
                // The target is cut from `value`, not the lowered `v`, so its case is kept:
                // "OS.unix=slink:/Data/" gives "/Data/" and, with that trailing slash, a folder
                // link.
                const auto colon = value.find(':');
                if (colon != std::string_view::npos) e.LinkTarget = std::string(value.substr(colon + 1));
                if (!e.LinkTarget.empty() && e.LinkTarget.back() == '/') e.ItemType = TFtpItemKind::ditSymbolicLinkDir;
            } else
                e.ItemType = TFtpItemKind::ditOther;
        } else if (key == "size" || key == "sizd") {
            int64_t size = 0;
            if (ParseUInt(value, size)) {
                e.Size = size;
                e.SizeAvail = true;
            }
        } else if (key == "modify") {
            e.ModifiedDate = ParseFtpTimestamp(value);
        } else if (key == "unique") {
            e.UniqueId = std::string(value);
        }
    }
    // Size or modify facts alone are not enough; without a type fact the line is not taken as an
    // entry.
    if (!typed) return false;
    e.LocalFileName = e.FileName;
    out = std::move(e);
    return true;
}

TDateTime ParseFtpTimestamp(std::string_view text) {
    int64_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // Only the first 14 characters are read, so "20240131141500.123" gives 2024-01-31 14:15:00 and
    // its fraction is ignored; seconds up to 61 are allowed for leap seconds.
    if (text.size() >= 14 && ParseUInt(text.substr(0, 4), y) && ParseUInt(text.substr(4, 2), mo) &&
        ParseUInt(text.substr(6, 2), d) && ParseUInt(text.substr(8, 2), h) && ParseUInt(text.substr(10, 2), mi) &&
        ParseUInt(text.substr(12, 2), s) && mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h < 24 && mi < 60 && s < 62)
        return EncodeDateTime(int(y), int(mo), int(d), int(h), int(mi), int(s));
    return 0;
}

std::vector<TFtpListEntry> ParseListing(std::string_view text, bool mlsd, TDateTime today) {
    std::vector<TFtpListEntry> out;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        // A last line without '\n' is still parsed.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        TFtpListEntry e;
        // Blank lines fail both non-MLSD parsers: the Unix one needs 10 characters and the DOS one
        // needs three tokens.
        const bool ok = mlsd ? ParseMlsdLine(line, e) : ParseUnixListLine(line, today, e) || ParseDosListLine(line, e);
        if (ok) out.push_back(std::move(e));
    }
    return out;
}

}  // namespace kl
