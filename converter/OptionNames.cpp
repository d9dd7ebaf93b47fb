/*
 * Reads and writes every converter option by a text name. A table built once pairs each name with
 * a setter and a getter. The setter parses the text into the option's type and calls the
 * converter's setter. The getter formats the current value back as text. SetOptionByName matches a
 * name with SameTextAscii and throws EKestError for an unknown name or a value that does not
 * parse. DescribeOptions lists every entry with its type and value. String values pass through
 * Utf8ToCp1252 on the way in and Cp1252ToUtf8 on the way out.
 */
#include "converter/OptionNames.h"

#include <charconv>
#include <functional>
#include <vector>

#include "common/Cp1252.h"
#include "common/KestError.h"
#include "common/StringList.h"
#include "converter/ConverterBase.h"

namespace kl {
namespace {

using Setter = std::function<void(TQxBase&, std::string_view)>;
using Getter = std::function<std::string(const TQxBase&)>;

// One table entry. Name is what SetOptionByName matches, Type only labels the entry in
// DescribeOptions, Set parses the text and stores it, and Get formats the stored value.
struct TOptionDef {
    const char* Name;
    const char* Type;  // as --help shows it
    Setter Set;
    Getter Get;
};

// Every parse failure ends here. The message quotes the raw, untrimmed value and what would have
// been accepted, e.g. Invalid value "yes" for option DebugMode (expected true or false).
[[noreturn]] void BadValue(std::string_view name, std::string_view value, std::string_view expected) {
    throw EKestError("Invalid value \"" + std::string(value) + "\" for option " + std::string(name) + " (expected " +
                     std::string(expected) + ")");
}

// After trimming, accepts true or false through SameTextAscii, or the digits 1 and 0. Anything
// else, including "2" or empty text, reaches BadValue, which never returns.
bool ParseBool(std::string_view name, std::string_view value) {
    const std::string_view v = Trim(value);
    if (SameTextAscii(v, "true") || v == "1") return true;
    if (SameTextAscii(v, "false") || v == "0") return false;
    BadValue(name, value, "true or false");
}

// The whole trimmed text must be one int. from_chars stops at the first character that is not part
// of the number, so "12pt" leaves end short and throws. Empty text, a leading '+' (which
// from_chars rejects) and values outside int's range (ec set) throw too.
int ParseInt(std::string_view name, std::string_view value) {
    const std::string_view v = Trim(value);
    int n = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size()) BadValue(name, value, "a whole number");
    return n;
}

// Tries values 0..N-1 by their EnumName, so N must equal the enumeration's count for every name to
// be reachable. While scanning, it collects the accepted names for the error text, e.g. "one of
// fsPoint, fsEM, fsEX, fsPercent".
template <typename E, int N>
E ParseEnum(std::string_view name, std::string_view value) {
    const std::string_view v = Trim(value);
    std::string names;
    for (int i = 0; i < N; ++i) {
        const char* n = EnumName(static_cast<E>(i));
        if (SameTextAscii(v, n)) return static_cast<E>(i);
        names += (i ? ", " : "") + std::string(n);
    }
    BadValue(name, value, "one of " + names);
}

// Three spellings are accepted: a number taken as the raw bits, a bracketed list "[a, b]", or the
// same list without brackets. Empty text or "[]" gives the empty set.
template <typename E, int N>
TSet<E> ParseSet(std::string_view name, std::string_view value) {
    std::string_view v = Trim(value);
    int bits = 0;
    // A leading digit selects the bit form. "3" for FontConversionOptions sets bits 0 and 1, i.e.
    // opFontName and opFontSize.
    if (!v.empty() && v.front() >= '0' && v.front() <= '9') {
        bits = ParseInt(name, v);
        // 1 << N is one past the largest valid bit pattern. With N = 6, 64 and above would name
        // values that do not exist.
        if (bits < 0 || bits >= (1 << N)) BadValue(name, value, "a set of at most " + std::to_string(N) + " values");
        return TSet<E>::FromBits(static_cast<std::uint8_t>(bits));
    }
    // Brackets are optional but must pair, so "[a" throws.
    if (v.starts_with('[')) {
        if (!v.ends_with(']')) BadValue(name, value, "[value,value,...]");
        v = Trim(v.substr(1, v.size() - 2));
    }
    TSet<E> set;
    while (!v.empty()) {
        const auto comma = v.find(',');
        const std::string_view item = Trim(v.substr(0, comma));
        // An empty item followed by a comma is still parsed and therefore rejected, so "a,,b" and
        // ",a" throw. After a trailing comma only empty or blank text remains, so "a," gives the
        // set {a}.
        if (!item.empty() || comma != std::string_view::npos) set.Include(ParseEnum<E, N>(name, item));
        if (comma == std::string_view::npos) break;
        v = v.substr(comma + 1);
    }
    return set;
}

// The inverse of ParseSet's list form: values in declaration order, comma-separated without
// spaces. Bits 3 over TFontOption give "[opFontName,opFontSize]", an empty set gives "[]", and the
// output parses back to the same set.
template <typename E, int N>
std::string SetText(TSet<E> set) {
    std::string s = "[";
    for (int i = 0; i < N; ++i)
        if (set.Contains(static_cast<E>(i))) s += (s.size() > 1 ? "," : "") + std::string(EnumName(static_cast<E>(i)));
    return s + "]";
}

// Option text arrives and leaves as UTF-8 while the converter stores Windows-1252. Every string
// setter goes through Cp and every string getter through Utf8.
std::string Cp(std::string_view utf8) { return Utf8ToCp1252(utf8); }
std::string Utf8(const std::string& cp) { return Cp1252ToUtf8(cp); }

// List options take one line per call. A non-empty value appends a line and an empty value clears
// the list, so a list is replaced by sending one empty value, then its lines.
void AppendLine(TStringList& list, std::string_view value) {
    if (value.empty())
        list.Clear();
    else
        list.Add(Cp(value));
}

// Joins the lines with " | " for display only. Feeding this text back to SetOptionByName appends
// it as a single line.
std::string ListText(const TStringList& list) {
    std::string s;
    for (const auto& line : list) s += (s.empty() ? "" : " | ") + Utf8(line);
    return s;
}

// An option of the converter itself holding an enumeration (by value name)
// or a set of one ("[a,b]" lists); `type` names it in the option list.
template <typename E, int N>
void AddEnumOption(std::vector<TOptionDef>& t, const char* name, const char* type, void (TQxBase::*set)(E),
                   E (TQxBase::*get)() const) {
    // The lambdas copy the name pointer and the member-function pointers. Callers pass string
    // literals, so the entries stay valid for the static table's lifetime.
    t.push_back({name, type, [=](TQxBase& c, std::string_view v) { (c.*set)(ParseEnum<E, N>(name, v)); },
                 [=](const TQxBase& c) { return std::string(EnumName((c.*get)())); }});
}

template <typename E, int N>
void AddSetOption(std::vector<TOptionDef>& t, const char* name, const char* type, void (TQxBase::*set)(TSet<E>),
                  TSet<E> (TQxBase::*get)() const) {
    t.push_back({name, type, [=](TQxBase& c, std::string_view v) { (c.*set)(ParseSet<E, N>(name, v)); },
                 [=](const TQxBase& c) { return SetText<E, N>((c.*get)()); }});
}

std::vector<TOptionDef> MakeTable() {
    std::vector<TOptionDef> t;
    // The helper lambdas capture t by reference and run only while MakeTable executes. Each entry
    // they push captures its name and member pointers by copy.
    auto boolOpt = [&](const char* name, void (TQxBase::*set)(bool), bool (TQxBase::*get)() const) {
        t.push_back({name, "Boolean", [=](TQxBase& c, std::string_view v) { (c.*set)(ParseBool(name, v)); },
                     [=](const TQxBase& c) { return std::string((c.*get)() ? "true" : "false"); }});
    };
    boolOpt("ConvertCellFormats", &TQxBase::SetConvertCellFormats, &TQxBase::ConvertCellFormats);
    boolOpt("ConvertEmptyParagraphs", &TQxBase::SetConvertEmptyParagraphs, &TQxBase::ConvertEmptyParagraphs);
    boolOpt("ConvertHeadings", &TQxBase::SetConvertHeadings, &TQxBase::ConvertHeadings);
    boolOpt("ConvertHyperlinks", &TQxBase::SetConvertHyperlinks, &TQxBase::ConvertHyperlinks);
    boolOpt("ConvertIndent", &TQxBase::SetConvertIndent, &TQxBase::ConvertIndent);
    boolOpt("ConvertLanguage", &TQxBase::SetConvertLanguage, &TQxBase::ConvertLanguage);
    boolOpt("ConvertLists", &TQxBase::SetConvertLists, &TQxBase::ConvertLists);
    boolOpt("ConvertNotes", &TQxBase::SetConvertNotes, &TQxBase::ConvertNotes);
    boolOpt("ConvertPictures", &TQxBase::SetConvertPictures, &TQxBase::ConvertPictures);
    boolOpt("ConvertSpaces", &TQxBase::SetConvertSpaces, &TQxBase::ConvertSpaces);
    boolOpt("ConvertTables", &TQxBase::SetConvertTables, &TQxBase::ConvertTables);
    boolOpt("ConvertToPlainText", &TQxBase::SetConvertToPlainText, &TQxBase::ConvertToPlainText);
    boolOpt("ConvertUsingPrettyIndents", &TQxBase::SetConvertUsingPrettyIndents, &TQxBase::ConvertUsingPrettyIndents);
    boolOpt("DebugMode", &TQxBase::SetDebugMode, &TQxBase::DebugMode);
    boolOpt("IncludeDocType", &TQxBase::SetIncludeDocType, &TQxBase::IncludeDocType);
    boolOpt("IncludeXMLDeclaration", &TQxBase::SetIncludeXMLDeclaration, &TQxBase::IncludeXMLDeclaration);
    boolOpt("KeepUngroupedFonts", &TQxBase::SetKeepUngroupedFonts, &TQxBase::KeepUngroupedFonts);

    t.push_back({"DefaultLanguage", "string", [](TQxBase& c, std::string_view v) { c.SetDefaultLanguage(Cp(v)); },
                 [](const TQxBase& c) { return Utf8(c.DefaultLanguage()); }});
    t.push_back({"HeadingOffset", "Integer",
                 [](TQxBase& c, std::string_view v) { c.SetHeadingOffset(ParseInt("HeadingOffset", v)); },
                 [](const TQxBase& c) { return std::to_string(c.HeadingOffset()); }});
    t.push_back({"TabString", "string", [](TQxBase& c, std::string_view v) { c.SetTabString(Cp(v)); },
                 [](const TQxBase& c) { return Utf8(c.TabString()); }});
    t.push_back({"Version", "read-only string", [](TQxBase& c, std::string_view v) { c.SetVersion(v); },
                 [](const TQxBase& c) { return c.Version(); }});
    // N bounds both parsing and printing. DocumentType uses kDocumentTypeCount, but the other
    // counts are written out and must match their enumerators: 4 for TFontSizeScale, 5 for
    // TLogLevel, 6 for TFontOption, 4 for THyperlinkOption.
    AddEnumOption<TDocumentType, kDocumentTypeCount>(t, "DocumentType", "TDocumentType", &TQxBase::SetDocumentType,
                                                     &TQxBase::DocumentType);
    AddEnumOption<TFontSizeScale, 4>(t, "FontSizeScale", "TFontSizeScale", &TQxBase::SetFontSizeScale,
                                     &TQxBase::FontSizeScale);
    AddEnumOption<TLogLevel, 5>(t, "LogLevel", "TLogLevel", &TQxBase::SetLogLevel, &TQxBase::LogLevel);
    AddSetOption<TFontOption, 6>(t, "FontConversionOptions", "TFontConversionOptions",
                                 &TQxBase::SetFontConversionOptions, &TQxBase::FontConversionOptions);
    AddSetOption<THyperlinkOption, 4>(t, "HyperlinkOptions", "THyperlinkOptions", &TQxBase::SetHyperlinkOptions,
                                      &TQxBase::HyperlinkOptions);
    // Non-capturing lambdas convert to these function pointers. Two are needed because setting
    // uses the mutable list accessor and describing uses the const one.
    auto listOpt = [&](const char* name, TStringList& (*list)(TQxBase&), const TStringList& (*clist)(const TQxBase&)) {
        t.push_back({name, "list", [=](TQxBase& c, std::string_view v) { AppendLine(list(c), v); },
                     [=](const TQxBase& c) { return ListText(clist(c)); }});
    };
    listOpt(
        "ElementClasses", [](TQxBase& c) -> TStringList& { return c.ElementClasses(); },
        [](const TQxBase& c) -> const TStringList& { return c.ElementClasses(); });
    listOpt(
        "ElementStyles", [](TQxBase& c) -> TStringList& { return c.ElementStyles(); },
        [](const TQxBase& c) -> const TStringList& { return c.ElementStyles(); });
    listOpt(
        "HyperlinkList", [](TQxBase& c) -> TStringList& { return c.HyperlinkList(); },
        [](const TQxBase& c) -> const TStringList& { return c.HyperlinkList(); });
    listOpt(
        "ReplaceFonts", [](TQxBase& c) -> TStringList& { return c.ReplaceFonts(); },
        [](const TQxBase& c) -> const TStringList& { return c.ReplaceFonts(); });

    // OptionsHead
    t.push_back({"OptionsHead.AddOuterHTML", "Boolean",
                 [](TQxBase& c, std::string_view v) {
                     // Sub-options are reached through c.OptionsHead() on each call, so the entry
                     // holds no pointer into any particular converter.
                     c.OptionsHead().SetAddOuterHTML(ParseBool("OptionsHead.AddOuterHTML", v));
                 },
                 [](const TQxBase& c) { return std::string(c.OptionsHead().AddOuterHTML() ? "true" : "false"); }});
    auto headString = [&](const char* name, void (TQxOptionsHead::*set)(std::string),
                          const std::string& (TQxOptionsHead::*get)() const) {
        t.push_back({name, "string", [=](TQxBase& c, std::string_view v) { (c.OptionsHead().*set)(Cp(v)); },
                     [=](const TQxBase& c) { return Utf8((c.OptionsHead().*get)()); }});
    };
    headString("OptionsHead.DocumentTitle", &TQxOptionsHead::SetDocumentTitle, &TQxOptionsHead::DocumentTitle);
    headString("OptionsHead.MetaAuthor", &TQxOptionsHead::SetMetaAuthor, &TQxOptionsHead::MetaAuthor);
    headString("OptionsHead.MetaContentType", &TQxOptionsHead::SetMetaContentType, &TQxOptionsHead::MetaContentType);
    headString("OptionsHead.MetaDescription", &TQxOptionsHead::SetMetaDescription, &TQxOptionsHead::MetaDescription);
    headString("OptionsHead.MetaKeywords", &TQxOptionsHead::SetMetaKeywords, &TQxOptionsHead::MetaKeywords);
    headString("OptionsHead.StyleSheetLink", &TQxOptionsHead::SetStyleSheetLink, &TQxOptionsHead::StyleSheetLink);
    // With two meta values, the numeric form accepts 0..3.
    t.push_back({"OptionsHead.MetaOptions", "TMetaOptions",
                 [](TQxBase& c, std::string_view v) {
                     c.OptionsHead().SetMetaOptions(ParseSet<TMetaOption, 2>("OptionsHead.MetaOptions", v));
                 },
                 [](const TQxBase& c) { return SetText<TMetaOption, 2>(c.OptionsHead().MetaOptions()); }});
    listOpt(
        "OptionsHead.HeadTags", [](TQxBase& c) -> TStringList& { return c.OptionsHead().HeadTags(); },
        [](const TQxBase& c) -> const TStringList& { return c.OptionsHead().HeadTags(); });
    listOpt(
        "OptionsHead.MetaTags", [](TQxBase& c) -> TStringList& { return c.OptionsHead().MetaTags(); },
        [](const TQxBase& c) -> const TStringList& { return c.OptionsHead().MetaTags(); });
    listOpt(
        "OptionsHead.StyleSheetInclude", [](TQxBase& c) -> TStringList& { return c.OptionsHead().StyleSheetInclude(); },
        [](const TQxBase& c) -> const TStringList& { return c.OptionsHead().StyleSheetInclude(); });

    // OptionsOptimize
    t.push_back({"OptionsOptimize.DefaultFontColor", "string",
                 [](TQxBase& c, std::string_view v) { c.OptionsOptimize().SetDefaultFontColor(Cp(v)); },
                 [](const TQxBase& c) { return Utf8(c.OptionsOptimize().DefaultFontColor()); }});
    t.push_back({"OptionsOptimize.DefaultFontName", "string",
                 [](TQxBase& c, std::string_view v) { c.OptionsOptimize().SetDefaultFontName(Cp(v)); },
                 [](const TQxBase& c) { return Utf8(c.OptionsOptimize().DefaultFontName()); }});
    t.push_back({"OptionsOptimize.DefaultFontSize", "Integer",
                 [](TQxBase& c, std::string_view v) {
                     c.OptionsOptimize().SetDefaultFontSize(ParseInt("OptionsOptimize.DefaultFontSize", v));
                 },
                 [](const TQxBase& c) { return std::to_string(c.OptionsOptimize().DefaultFontSize()); }});
    t.push_back({"OptionsOptimize.IncludeDefaultFontStyle", "Boolean",
                 [](TQxBase& c, std::string_view v) {
                     c.OptionsOptimize().SetIncludeDefaultFontStyle(
                         ParseBool("OptionsOptimize.IncludeDefaultFontStyle", v));
                 },
                 [](const TQxBase& c) {
                     return std::string(c.OptionsOptimize().IncludeDefaultFontStyle() ? "true" : "false");
                 }});
    return t;
}

// Built on the first call and then shared by every converter; entries keep no converter state and
// take the converter as an argument.
const std::vector<TOptionDef>& Table() {
    static const std::vector<TOptionDef> table = MakeTable();
    return table;
}

}  // namespace

// The name is trimmed and matched in table order, and the first match wins. The value is passed on
// untrimmed: each parser trims for itself, while string and list options keep their spaces. An
// unknown name throws before anything changes.
void SetOptionByName(TQxBase& converter, std::string_view name, std::string_view value) {
    const std::string_view n = Trim(name);
    for (const auto& def : Table()) {
        if (SameTextAscii(n, def.Name)) {
            def.Set(converter, value);
            return;
        }
    }
    throw EKestError("Unknown option \"" + std::string(name) + "\"");
}

// One line per entry, in table order: two spaces, the name, the type in parentheses, " = " and the
// current value, e.g. "  DebugMode (Boolean) = true" when DebugMode is on.
std::string DescribeOptions(const TQxBase& converter) {
    std::string s;
    for (const auto& def : Table())
        s += "  " + std::string(def.Name) + " (" + def.Type + ") = " + def.Get(converter) + "\n";
    return s;
}

}  // namespace kl
