// The page frame around a converted body: TQxMain's head text (declaration,
// DOCTYPE, head with title, meta tags and styles, body start tag) and foot text.
#include <cstdio>
#include <vector>

#include "common/DateTime.h"
#include "converter/Conversion.h"

namespace kl {
namespace {

const char* const kCrLf = "\r\n";

// The current time for the date meta tag: ISO 8601, in UTC.
std::string UtcTimestamp() {
    // The seconds field is written as is, with no fraction and a fixed +00:00 offset.
    const TDateTimeParts t = DecodeDateTime(NowUtc());
    char buf[40];
    // Four-digit years and two-digit fields give 25 characters plus the terminator, well inside
    // the 40-byte buffer; snprintf cuts anything longer.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d+00:00", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

}  // namespace

// Levels traced with the default unit: html at 0, head at 1, title at 2 and its text at 3, metas,
// links and style at 2, rules at 3, "-->" at 4, </head> and <body> at 1.
std::string TQxMain::HeadText() {
    IQxFormatter& f = Formatter();
    IQxTranslator& t = Translator();
    const TQxOptionsHead& head = OptionsHead();
    const std::string emptyTagEnd = t.EmptyTagEnd();
    std::vector<std::string> lines;

    f.SetLevel(0);
    // Each entry in lines is kept without a break so the joining loop below adds exactly one CR
    // LF. The shared formatter keeps this empty line break after the call returns.
    f.SetLineBreak("");
    auto line = [&](std::string_view text) { lines.push_back(f.FormatLine(text)); };
    auto lineIn = [&](std::string_view text) { lines.push_back(f.FormatLineIn(text)); };
    auto lineOut = [&](std::string_view text) { lines.push_back(f.FormatLineOut(text)); };
    // Every value lands in an attribute or in the title: escaped for the type.
    auto meta = [&](const char* kind, std::string_view name, std::string_view value) {
        // A blank value writes no tag at all, for the fixed names and the MetaTags list alike.
        if (value.empty()) return;
        line(std::string("<meta ") + kind + "=\"" + EncodeAttribute(name) + "\" content=\"" + EncodeAttribute(value) +
             "\"" + emptyTagEnd);
    };

    if (IncludeXMLDeclaration() && t.IsXHTML()) line("<?xml version=\"1.0\"?>");
    // Written either when asked for or when the document type demands one, whatever IncludeDocType
    // says.
    if (IncludeDocType() || t.RequiresDocType()) line(t.DocTypeDeclaration());
    line(t.HtmlStartTag());
    lineIn("<head>");
    lineIn("<title>");
    // The title text is escaped with the attribute encoder, so a caller's own character references
    // pass through unchanged.
    lineIn(EncodeAttribute(head.DocumentTitle()));
    lineOut("</title>");
    meta("http-equiv", "content-type", head.MetaContentType());
    meta("name", "author", head.MetaAuthor());
    if (head.MetaOptions().Contains(moMetaDate)) meta("name", "date", UtcTimestamp());
    meta("name", "description", head.MetaDescription());
    if (head.MetaOptions().Contains(moMetaGenerator)) meta("name", "generator", ClassName() + " " + Version());
    meta("name", "keywords", head.MetaKeywords());
    for (std::size_t i = 0; i < head.MetaTags().Count(); ++i)
        meta("name", head.MetaTags().Name(i), head.MetaTags().ValueFromIndex(i));
    for (const auto& tag : head.HeadTags()) line(tag);
    if (!head.StyleSheetLink().empty())
        line("<link rel=\"stylesheet\" type=\"text/css\" href=\"" + EncodeAttribute(head.StyleSheetLink()) + "\"" +
             emptyTagEnd);
    const TQxOptionsOptimize& opt = OptionsOptimize();
    // The block needs both something to hold (included styles or the default font rule) and a type
    // that supports the style element.
    if ((!head.StyleSheetInclude().Empty() || opt.IncludeDefaultFontStyle()) && t.IsElementSupported("style")) {
        line("<style type=\"text/css\">");
        line("<!--");
        f.SetLevel(f.GetLevel() + 1);
        if (opt.IncludeDefaultFontStyle()) {
            std::string rule = "BODY {";
            if (!opt.DefaultFontName().empty()) rule += "font-family:" + opt.DefaultFontName() + ";";
            if (opt.DefaultFontSize() > 0) rule += t.FontSizeStyle(opt.DefaultFontSize());
            if (!opt.DefaultFontColor().empty()) rule += "color:" + opt.DefaultFontColor() + ";";
            rule += " }";
            line(rule);
        }
        for (const auto& s : head.StyleSheetInclude()) line(s);
        // lineIn raises the level to 4 for "-->", one deeper than the rules, and the SetLevel
        // below brings it back to 3 so that lineOut leaves </style> at 2.
        lineIn("-->");
        f.SetLevel(f.GetLevel() - 1);
        lineOut("</style>");
    }
    lineOut("</head>");
    std::string lang;
    // Without ConvertLanguage or a default language, the body start tag carries no attributes.
    if (ConvertLanguage() && !DefaultLanguage().empty()) lang = t.LanguageAttributes(DefaultLanguage());
    line("<body" + lang + ">");

    std::string result;
    for (const auto& l : lines) {
        result += l;
        result += kCrLf;
    }
    return result;
}

// The two spaces match the <body> tag's level 1 under the default unit. No CR LF follows </html>.
std::string TQxMain::FootText() const { return std::string("  </body>") + kCrLf + "</html>"; }

}  // namespace kl
