#include "builder/ConverterAdapter.h"

#include "converter/Converter.h"

namespace kl {

TQuenbyBuilderConverter::TQuenbyBuilderConverter(TKWQuenbyXHTML& converter) : FConverter(converter) {
    // Failures only: the converter's notes on unknown colours and fonts are
    // not the user's concern.
    FConverter.OnLog = [this](TObject*, TLogLevel level, const std::string& text) {
        if (level >= logError && FLastError.empty()) FLastError = text;
    };
}

void TQuenbyBuilderConverter::SetHyperlinkList(const std::string& text) { FConverter.HyperlinkList().SetText(text); }

std::string TQuenbyBuilderConverter::Convert(const std::string& rtf) {
    FLastError.clear();
    return FConverter.Convert(rtf);
}

void TQuenbyBuilderConverter::SetPageHead(const std::string& title, const std::string& headTags,
                                          const std::string& description, const std::string& keywords) {
    TQxOptionsHead& head = FConverter.OptionsHead();
    head.SetDocumentTitle(title);
    head.HeadTags().SetText(headTags);
    head.SetMetaDescription(description);
    head.SetMetaKeywords(keywords);
}

std::string TQuenbyBuilderConverter::HeadText() { return FConverter.HeadText(); }

std::string TQuenbyBuilderConverter::FootText() { return FConverter.FootText(); }

void ConfigureBuilderConverter(TKWQuenbyXHTML& converter) {
    converter.SetDocumentType(dtXHTML_10_Transitional);
    converter.SetConvertHyperlinks(true);
    converter.SetHyperlinkOptions(THyperlinkOptions{hoUseHyperlinkList});
    converter.SetConvertTables(true);
    converter.SetConvertCellFormats(true);
    converter.SetConvertLists(true);
    // An item sits on a page under the page's own h1.
    converter.SetConvertHeadings(true);
    converter.SetHeadingOffset(1);
    converter.SetConvertNotes(true);
    converter.SetKeepUngroupedFonts(true);
    converter.OptionsHead().SetAddOuterHTML(false);
    TQxOptionsOptimize& optimize = converter.OptionsOptimize();
    optimize.SetIncludeDefaultFontStyle(true);
    optimize.SetDefaultFontName("Arial,Helvetica,sans-serif");
    optimize.SetDefaultFontSize(10);
}

}  // namespace kl
