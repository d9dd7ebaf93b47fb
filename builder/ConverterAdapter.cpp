/*
 * Adapts the converter component to the build's interface by forwarding each request. It also
 * records the converter's first error-level log message of each Convert call, so the build can ask
 * why a text could not be read.
 */
#include "builder/ConverterAdapter.h"

#include "converter/Converter.h"

namespace kl {

TQuenbyBuilderConverter::TQuenbyBuilderConverter(TKWQuenbyXHTML& converter) : FConverter(converter) {
    // Failures only: the converter's notes on unknown colours and fonts are
    // not the user's concern.
    FConverter.OnLog = [this](TObject*, TLogLevel level, const std::string& text) {
        // Keeps only the first error since the last Convert. The handler captures this adapter, so
        // the adapter must outlive the converter's use of it.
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

}  // namespace kl
