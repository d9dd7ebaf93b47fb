// libFuzzer target over the whole conversion run. The first input byte picks
// the option set (plain defaults, the builder's settings, pictures through an
// adapter, the optional conversions); the rest is the RTF text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "converter/BuilderSettings.h"
#include "converter/Converter.h"

namespace {

class TNullPictureAdapter : public kl::IQxPictureAdapter {
public:
    kl::TQxPictureProperties& GetPictureProperties() override { return FProps; }
    void BeginPicture() override { FSize = 0; }
    void AddByte(std::uint8_t) override { ++FSize; }
    void EndPicture() override {}
    std::string GetHtml() override { return "<img alt=\"" + std::to_string(FSize) + "\" />"; }

private:
    kl::TQxPictureProperties FProps;
    std::size_t FSize = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t flags = data[0];
    std::string rtf(reinterpret_cast<const char*>(data + 1), size - 1);
    // Most inputs should get past the header check.
    if (!(flags & 0x80) && rtf.rfind("{\\rtf", 0) != 0) rtf.insert(0, "{\\rtf1 ");

    // Two converters set up alike: a streamed run (text to a sink as it is
    // read) must give what the whole run returns.
    auto setUp = [flags](kl::TKWQuenbyXHTML& converter) {
        converter.SetLogLevel(kl::logDebug);
        converter.OnLog = [](kl::TObject*, kl::TLogLevel, const std::string&) {};
        if (flags & 1) {  // the builder's settings, with a hyperlink list entry to match
            kl::ConfigureBuilderConverter(converter);
            converter.HyperlinkList().Add("example=http://example.com/");
        }
        if (flags & 2) {
            converter.SetConvertPictures(true);
            if (flags & 4) converter.SetPictureAdapter(std::make_shared<TNullPictureAdapter>());
        }
        if (flags & 8) {
            converter.SetConvertIndent(true);
            converter.SetConvertLanguage(true);
            converter.SetConvertSpaces(true);
            converter.SetConvertEmptyParagraphs(true);
            converter.SetFontConversionOptions(kl::TFontConversionOptions::FromBits(63));
        }
        if (flags & 16) converter.SetDocumentType(static_cast<kl::TDocumentType>((flags >> 5) & 7));
        if (flags & 64) converter.SetConvertToPlainText(true);
        // No date line: the two runs may fall in different seconds.
        converter.OptionsHead().SetMetaOptions(converter.OptionsHead().MetaOptions().Exclude(kl::moMetaDate));
    };
    kl::TKWQuenbyXHTML whole, streamed;
    setUp(whole);
    setUp(streamed);
    const std::string text = whole.Convert(rtf);
    std::string pieces;
    streamed.Convert(rtf, [&pieces](std::string_view piece) { pieces += piece; });
    if (pieces != text) std::abort();
    return 0;
}
