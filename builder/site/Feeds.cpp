/*
 * Builds the Atom and RDF feed texts and decides whether rendered item markup can be embedded as
 * XHTML. Line writes each CR LF-ended line, and both composers run the result through
 * NormalizeLineBreaks so breaks inside inserted values also become CR LF. Each Atom entry's
 * content passes through FeedMarkup and then through IsWellFormedFragment, which picks an inline
 * xhtml div or escaped html. The checker is one left-to-right scan whose helpers all advance a
 * shared index.
 */
#include "builder/site/Feeds.h"

#include <cstring>
#include <unordered_set>
#include <utility>

#include "builder/model/WebItem.h"
#include "builder/site/Placeholders.h"
#include "common/Cp1252.h"

namespace kl {
namespace {

// Bytes 128-159 are where Windows-1252 and ISO-8859-1 differ, and FeedMarkup turns those bytes
// into references.
constexpr std::string_view kXmlDecl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
constexpr std::string_view kAtomNs = "http://www.w3.org/2005/Atom";
constexpr std::string_view kXhtmlNs = "http://www.w3.org/1999/xhtml";
constexpr std::string_view kRdfNs = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr std::string_view kRssNs = "http://my.netscape.com/rdf/simple/0.9/";
// Authority and date of the tag: URIs of projects without a remote root.
constexpr std::string_view kTagPrefix = "tag:kestloomz,2000:project-";

// HTML entity names that templates commonly use, with their code points;
// XML itself knows only the five predefined ones.
constexpr std::pair<std::string_view, unsigned> kHtmlEntities[] = {
    {"nbsp", 160},   {"iexcl", 161},  {"cent", 162},   {"pound", 163},   {"euro", 8364},  {"yen", 165},
    {"sect", 167},   {"copy", 169},   {"laquo", 171},  {"raquo", 187},   {"reg", 174},    {"deg", 176},
    {"plusmn", 177}, {"middot", 183}, {"para", 182},   {"frac12", 189},  {"iquest", 191}, {"times", 215},
    {"divide", 247}, {"auml", 228},   {"ouml", 246},   {"uuml", 252},    {"Auml", 196},   {"Ouml", 214},
    {"Uuml", 220},   {"szlig", 223},  {"eacute", 233}, {"egrave", 232},  {"agrave", 224}, {"aacute", 225},
    {"ccedil", 231}, {"Eacute", 201}, {"ndash", 8211}, {"mdash", 8212},  {"lsquo", 8216}, {"rsquo", 8217},
    {"ldquo", 8220}, {"rdquo", 8221}, {"bdquo", 8222}, {"hellip", 8230}, {"bull", 8226},  {"trade", 8482},
    {"larr", 8592},  {"rarr", 8594},  {"shy", 173},
};

// ScanReference accepts only these named references. An HTML entity name that FeedMarkup does not
// convert therefore makes the fragment not well-formed.
const std::string_view kPredefined[] = {"amp", "lt", "gt", "quot", "apos"};

// Joins up to three parts plus CR LF, with the exact size reserved.
std::string Line(std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    std::string s;
    s.reserve(a.size() + b.size() + c.size() + 2);
    s.append(a).append(b).append(c).append("\r\n");
    return s;
}

bool IsNameStart(unsigned char c) {
    // Bytes from 0xC0 up count as name starts, so Latin-1 letters may appear in tag and attribute
    // names.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0xC0;
}
bool IsNameChar(unsigned char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7;
}
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A reference starting at text[i] == '&'; advances i past the ";".
bool ScanReference(std::string_view text, std::size_t& i) {
    const std::size_t semi = text.find(';', i + 1);
    // The whole reference, "&" to ";", may span at most 13 characters. i moves past ";" even when
    // the reference is rejected, and every caller then returns false.
    if (semi == std::string_view::npos || semi - i > 12) return false;
    const std::string_view body = text.substr(i + 1, semi - i - 1);
    i = semi + 1;
    // Only a lowercase "x" marks hex, so "&#X41;" fails. For example, "&#65;" gives 65, which is
    // allowed. The check inside the loop stops growth past 0x10FFFF.
    if (body.size() >= 2 && body[0] == '#') {
        unsigned long value = 0;
        const bool hex = body[1] == 'x';
        const std::string_view digits = body.substr(hex ? 2 : 1);
        if (digits.empty()) return false;
        for (const char c : digits) {
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return false;
            value = value * (hex ? 16 : 10) + unsigned(d);
            if (value > 0x10FFFF) return false;
        }
        // These are the character ranges XML 1.0 allows, so 0, surrogates and 0xFFFE/0xFFFF are
        // rejected.
        return value == 0x9 || value == 0xA || value == 0xD || (value >= 0x20 && value <= 0xD7FF) ||
               (value >= 0xE000 && value <= 0xFFFD) || value >= 0x10000;
    }
    for (const auto name : kPredefined)
        if (body == name) return true;
    return false;
}

// Name at text[i]; advances i; empty when there is none.
std::string_view ScanName(std::string_view text, std::size_t& i) {
    const std::size_t start = i;
    // When no name starts here, i is left unchanged.
    if (i >= text.size() || !IsNameStart(static_cast<unsigned char>(text[i]))) return {};
    while (i < text.size() && IsNameChar(static_cast<unsigned char>(text[i]))) ++i;
    return text.substr(start, i - start);
}

void SkipSpace(std::string_view text, std::size_t& i) {
    while (i < text.size() && IsSpace(text[i])) ++i;
}

// Prefixed element names are rejected. Prefixed attribute names pass only as "xml:" or "xmlns:"
// with one colon and a non-empty local part, so "xml:lang" passes while "xlink:href" and "xmlns:"
// fail.
bool AllowedPrefix(std::string_view name, bool attribute) {
    const auto colon = name.find(':');
    if (colon == std::string_view::npos) return true;
    if (!attribute) return false;
    const std::string_view prefix = name.substr(0, colon);
    return (prefix == "xml" || prefix == "xmlns") && colon + 1 < name.size() &&
           name.find(':', colon + 1) == std::string_view::npos;
}

}  // namespace

std::string NormalizeLineBreaks(std::string_view text) {
    std::string out;
    // The extra 1/32 leaves room for the CRs added to lone LFs.
    out.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += "\r\n";
            // A CR LF pair is consumed together so it is not doubled. For example, "a\r\nb\nc\r"
            // becomes "a\r\nb\r\nc\r\n".
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (text[i] == '\n') {
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string FeedMarkup(std::string_view markup) {
    std::string out;
    out.reserve(markup.size());
    for (std::size_t i = 0; i < markup.size(); ++i) {
        const char ch = markup[i];
        const auto b = static_cast<unsigned char>(ch);
        // XML 1.0 forbids control characters other than tab, CR and LF, so they are dropped.
        if (b < 32 && ch != '\t' && ch != '\r' && ch != '\n') continue;
        // In ISO-8859-1 these bytes are C1 controls, so each one is written as a numeric reference
        // to its Windows-1252 code point.
        if (b >= 128 && b < 160) {
            out += "&#" + std::to_string(unsigned(Cp1252ToUnicode(b))) + ";";
            continue;
        }
        if (ch == '&') {
            bool replaced = false;
            for (const auto& [name, code] : kHtmlEntities) {
                // A name matches only when ";" follows it directly, and the first matching table
                // entry wins. For "&nbsp;" at i, i moves to the ";" and the loop's ++i steps past
                // it. Unknown and predefined names are copied unchanged.
                if (markup.substr(i + 1, name.size()) == name && i + 1 + name.size() < markup.size() &&
                    markup[i + 1 + name.size()] == ';') {
                    out += "&#" + std::to_string(code) + ";";
                    i += name.size() + 1;
                    replaced = true;
                    break;
                }
            }
            if (replaced) continue;
        }
        out += ch;
    }
    return out;
}

bool IsWellFormedFragment(std::string_view text) {
    std::vector<std::string_view> open;
    std::size_t i = 0;
    while (i < text.size()) {
        const char ch = text[i];
        const auto b = static_cast<unsigned char>(ch);
        // Raw control characters other than white space cannot appear in XML content.
        if (b < 32 && !IsSpace(ch)) return false;
        if (ch == '&') {
            if (!ScanReference(text, i)) return false;
            continue;
        }
        if (ch != '<') {
            // "]]>" is not allowed in character data.
            if (text.substr(i, 3) == "]]>") return false;
            ++i;
            continue;
        }
        if (text.substr(i, 4) == "<!--") {
            const std::size_t end = text.find("--", i + 4);
            // The first "--" inside a comment must start "-->", because XML forbids "--" within
            // comments.
            if (end == std::string_view::npos || text.substr(end, 3) != "-->") return false;
            i = end + 3;
        } else if (text.substr(i, 9) == "<![CDATA[") {
            const std::size_t end = text.find("]]>", i + 9);
            if (end == std::string_view::npos) return false;
            i = end + 3;
        } else if (text.substr(i, 2) == "<?") {
            const std::size_t end = text.find("?>", i + 2);
            if (end == std::string_view::npos) return false;
            std::size_t n = i + 2;
            const std::string_view target = ScanName(text, n);
            // "| 32" lowercases ASCII letters, so a processing instruction named xml in any case
            // (an XML declaration inside content) is rejected, as is one with no target.
            const bool xmlDecl =
                target.size() == 3 && (target[0] | 32) == 'x' && (target[1] | 32) == 'm' && (target[2] | 32) == 'l';
            if (target.empty() || xmlDecl) return false;
            i = end + 2;
        } else if (text.substr(i, 2) == "</") {
            i += 2;
            const std::string_view name = ScanName(text, i);
            SkipSpace(text, i);
            if (name.empty() || i >= text.size() || text[i] != '>') return false;
            // An end tag must close the most recently opened element, with the same exact name.
            if (open.empty() || open.back() != name) return false;
            open.pop_back();
            ++i;
        } else {
            // "<!DOCTYPE" and other "<!" forms land here, and ScanName then fails on "!".
            ++i;
            const std::string_view name = ScanName(text, i);
            if (name.empty() || !AllowedPrefix(name, false)) return false;
            std::vector<std::string_view> attributes;
            for (;;) {
                const std::size_t before = i;
                SkipSpace(text, i);
                if (i >= text.size()) return false;
                if (text[i] == '>') {
                    open.push_back(name);
                    ++i;
                    break;
                }
                if (text.substr(i, 2) == "/>") {
                    i += 2;
                    break;
                }
                // If no white space was skipped and the tag has not ended, the next attribute is
                // glued to the previous one, as in <a b="1"c="2">.
                if (i == before) return false;  // attributes need white space before them
                const std::string_view attr = ScanName(text, i);
                if (attr.empty() || !AllowedPrefix(attr, true)) return false;
                // Duplicate attribute names are found by a linear scan over this tag's attributes.
                for (const auto a : attributes)
                    if (a == attr) return false;
                attributes.push_back(attr);
                SkipSpace(text, i);
                if (i >= text.size() || text[i] != '=') return false;
                ++i;
                SkipSpace(text, i);
                if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) return false;
                const char quote = text[i++];
                // Attribute values must not contain "<" or raw control characters, and their
                // references are checked like those in text.
                while (i < text.size() && text[i] != quote) {
                    const auto c = static_cast<unsigned char>(text[i]);
                    if (text[i] == '<' || (c < 32 && !IsSpace(text[i]))) return false;
                    if (text[i] == '&') {
                        if (!ScanReference(text, i)) return false;
                    } else {
                        ++i;
                    }
                }
                if (i >= text.size()) return false;
                ++i;
            }
        }
    }
    // Every open element must be closed. Empty text counts as well-formed.
    return open.empty();
}

// A root made only of white space counts as missing.
bool HasNoRemoteRoot(const TFeedInput& input) { return TrimText(input.RemoteRoot).empty(); }

std::string ComposeAtomFeed(const TFeedInput& input, const std::vector<TAtomEntry>& entries, std::string_view updated) {
    const bool tagIds = HasNoRemoteRoot(input);
    const std::string root = tagIds ? std::string() : XmlEncode(input.RemoteRoot);
    const std::string tag = std::string(kTagPrefix) + std::to_string(input.ProjectId);
    const std::string link = root + XmlEncode(input.LinkPage) + "#item_";
    // For example, with ProjectId 7 and no root, item 42 gets id kTagPrefix + "7/item_42" and the
    // relative link "index.html#item_42". With root R, the ids are R + "index.html#item_" + id,
    // whatever LinkPage says.
    const std::string idBase = tagIds ? tag + "/item_" : root + "index.html#item_";
    // xml:base is written only when there is a root to resolve against.
    const std::string base = tagIds ? std::string() : " xml:base=\"" + root + "\"";

    std::string out;
    out += Line(kXmlDecl);
    out += Line("<feed xmlns=\"", kAtomNs, "\">");
    out += Line("<title>", XmlEncode(input.ProjectName), "</title>");
    out += Line("<id>", tagIds ? tag : root, "</id>");
    out += Line("<updated>", updated, "</updated>");
    out += Line("<author>");
    out += Line(" <name>anonymous</name> ");
    out += Line("</author>");
    out += Line("<link rel=\"self\" href=\"", root + XmlEncode(input.Code) + "-atom.xml", "\" />");
    for (std::size_t i = 0; i < input.Items.size(); ++i) {
        const TWebItem* item = input.Items[i];
        // at() throws std::out_of_range when there are fewer entries than items.
        const TAtomEntry& entry = entries.at(i);
        const std::string id = std::to_string(item->Data.Id);
        out += Line("<entry>");
        out += Line("<title>", XmlEncode(item->Data.Name), "</title>");
        out += Line("<id>", idBase + id, "</id>");
        out += Line("<updated>", entry.Updated, "</updated>");
        out += Line("<link href=\"", link + id, "\"/>");
        out += Line("<summary>", XmlEncode(item->Data.Abstract), "</summary>");
        std::string markup = FeedMarkup(entry.Content);
        // The escaped-html branch writes the original Content, not the converted markup.
        if (IsWellFormedFragment(markup)) {
            out += Line("<content type=\"xhtml\"", base, ">");
            out += Line("<div xmlns=\"", kXhtmlNs, "\">");
            out += Line(markup, "</div>");
        } else {
            // Not XML: hand it to feed readers as escaped HTML instead.
            out += Line("<content type=\"html\"", base, ">");
            out += Line(XmlEncode(entry.Content));
        }
        out += Line("</content>");
        out += Line("</entry>");
    }
    out += Line("</feed>");
    // Inserted values may carry lone CR or LF, and this brings them to CR LF too.
    return NormalizeLineBreaks(out);
}

std::string ComposeRdfFeed(const TFeedInput& input) {
    const std::string root = XmlEncode(input.RemoteRoot);
    // Each item's link is the root, then the link page, then "#item_" and the item id.
    const std::string link = root + XmlEncode(input.LinkPage) + "#item_";
    std::string out;
    out += Line(kXmlDecl);
    out += Line("<rdf:RDF xmlns:rdf=\"", kRdfNs, "\" ");
    out += Line("xmlns=\"", kRssNs, "\">");
    out += Line("<channel>");
    out += Line("<title>", XmlEncode(input.ProjectName), "</title>");
    out += Line("<link>", root, "</link>");
    out += Line("<description></description>");
    out += Line("</channel>");
    for (const TWebItem* item : input.Items) {
        out += Line("<item>");
        out += Line("<title>", XmlEncode(item->Data.Name), "</title>");
        out += Line("<link>", link + std::to_string(item->Data.Id), "</link>");
        out += Line("</item>");
    }
    out += Line("</rdf:RDF>");
    return NormalizeLineBreaks(out);
}

}  // namespace kl
