#include "converter/Conversion.h"

#include <cstdio>
#include <exception>
#include <vector>

#include "common/DateTime.h"
#include "converter/html/BodyWriter.h"
#include "converter/rtf/RtfReader.h"
#include "converter/document/DocumentBuilder.h"

namespace kl {
namespace {

const char* const kCrLf = "\r\n";

std::string UtcTimestamp() {
    const TDateTimeParts t = DecodeDateTime(NowUtc());
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d+00:00", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return buf;
}

}  // namespace

std::string TQxMain::Convert(std::string_view rtf) {
    if (OnBeforeConvert) OnBeforeConvert(this);
    std::string result = DoConvert(rtf);
    if (OnAfterConvert) OnAfterConvert(this);
    return result;
}

std::string TQxMain::DoConvert(std::string_view rtf) {
    LogMessage(logDebug, "TCustomQuenby.DoConvert " + std::to_string(static_cast<int>(LogLevel())));
    SetAborted(false);
    if (!rtf.starts_with("{\\rtf")) {
        LogMessage(logError, "No RTF header found");
        return {};
    }
    std::string result;
    try {
        auto builder = std::make_shared<TQxWriter>(*this);
        Translator().SetParagraphDefaults("<p" + ClassAttribute("p"),
                                          EncodeAttribute(ElementStyles().Value("p")));
        Translator().SetFontSizeScale(FontSizeScale());
        {
            TQxReader reader(*this, builder);
            LogMessage(logDebug, "Start conversion");
            reader.Parse(rtf);
            LogMessage(logDebug, "End of conversion");
        }
        {
            TQxOutputWriter writer(*this);
            writer.SetDocument(builder->GetDocument());
            writer.SetEmptyParagraphsAsLineBreaks(ConvertEmptyParagraphs() &&
                                                  Translator().IsTransitional());
            writer.SetEmptyParagraphMarkup(EmptyParagraphMarkup());
            writer.SetLineBreakMarkup(LineBreakMarkup());
            writer.SetPlainText(ConvertToPlainText());
            try {
                writer.Execute();
            } catch (const std::exception& e) {
                LogMessage(logError, e.what());
            } catch (...) {
                LogMessage(logError, "Unknown error in the body output");
            }
            // The tree is not needed any more: free it before joining.
            writer.SetDocument(nullptr);
            builder.reset();
            result = writer.TakeText();
        }
        if (!ConvertToPlainText() && OptionsHead().AddOuterHTML()) {
            LogMessage(logInfo, "Start wrapping");
            std::string page = HeadText();
            const std::string foot = FootText();
            page.reserve(page.size() + result.size() + foot.size());
            page += result;
            page += foot;
            result = std::move(page);
            LogMessage(logInfo, "End of wrapping");
        }
    } catch (const std::exception& e) {
        LogMessage(logError, e.what());
    } catch (...) {
        LogMessage(logError, "Unknown error in the conversion");
    }
    return result;
}

std::string TQxMain::HeadText() {
    IQxFormatter& f = Formatter();
    IQxTranslator& t = Translator();
    const TQxOptionsHead& head = OptionsHead();
    const std::string emptyTagEnd = t.EmptyTagEnd();
    std::vector<std::string> lines;

    f.SetLevel(0);
    f.SetLineBreak("");
    auto line = [&](std::string_view text) { lines.push_back(f.FormatLine(text)); };
    auto lineIn = [&](std::string_view text) { lines.push_back(f.FormatLineIn(text)); };
    auto lineOut = [&](std::string_view text) { lines.push_back(f.FormatLineOut(text)); };
    // Every value lands in an attribute or in the title: escaped for the type.
    auto meta = [&](const char* kind, std::string_view name, std::string_view value) {
        if (value.empty()) return;
        line(std::string("<meta ") + kind + "=\"" + EncodeAttribute(name) + "\" content=\"" +
             EncodeAttribute(value) + "\"" + emptyTagEnd);
    };

    if (IncludeXMLDeclaration() && t.IsXHTML()) line("<?xml version=\"1.0\"?>");
    if (IncludeDocType() || t.RequiresDocType()) line(t.DocTypeDeclaration());
    line(t.HtmlStartTag());
    lineIn("<head>");
    lineIn("<title>");
    lineIn(EncodeAttribute(head.DocumentTitle()));
    lineOut("</title>");
    meta("http-equiv", "content-type", head.MetaContentType());
    meta("name", "author", head.MetaAuthor());
    if (head.MetaOptions().Contains(moMetaDate)) meta("name", "date", UtcTimestamp());
    meta("name", "description", head.MetaDescription());
    if (head.MetaOptions().Contains(moMetaGenerator))
        meta("name", "generator", ClassName() + " " + Version());
    meta("name", "keywords", head.MetaKeywords());
    for (std::size_t i = 0; i < head.MetaTags().Count(); ++i)
        meta("name", head.MetaTags().Name(i), head.MetaTags().ValueFromIndex(i));
    for (const auto& tag : head.HeadTags()) line(tag);
    if (!head.StyleSheetLink().empty())
        line("<link rel=\"stylesheet\" type=\"text/css\" href=\"" +
             EncodeAttribute(head.StyleSheetLink()) + "\"" + emptyTagEnd);
    const TQxOptionsOptimize& opt = OptionsOptimize();
    if ((!head.StyleSheetInclude().Empty() || opt.IncludeDefaultFontStyle()) &&
        t.IsElementSupported("style")) {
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
        lineIn("-->");
        f.SetLevel(f.GetLevel() - 1);
        lineOut("</style>");
    }
    lineOut("</head>");
    std::string lang;
    if (ConvertLanguage() && !DefaultLanguage().empty()) lang = t.LanguageAttributes(DefaultLanguage());
    line("<body" + lang + ">");

    std::string result;
    for (const auto& l : lines) {
        result += l;
        result += kCrLf;
    }
    return result;
}

std::string TQxMain::FootText() const { return std::string("  </body>") + kCrLf + "</html>"; }

}  // namespace kl
