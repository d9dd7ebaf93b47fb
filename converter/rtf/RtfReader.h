// The RTF reader: reads RTF byte by byte and drives the document builder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "converter/ConverterInterfaces.h"
#include "converter/ConverterTypes.h"
#include "converter/rtf/RtfKeywords.h"

namespace kl {

class TQxBase;

// Saved state of one open group.
struct TReaderProperties {
    TCharacterProperties Chr;
    TParagraphProperties Par;
    std::uint8_t InternalState = 0;
    TRtfDestination Destination = rdsNormal;
    // Hidden text and the "\uc" skip count belong to the group, like the
    // character properties: a group's end restores them.
    bool Hidden = false;
    std::int32_t UnicodeSkip = 1;
};

struct TFontDescriptor {
    std::string Name;
    std::int32_t Charset = 0;
};

// One per conversion run. `converter` must outlive the reader. Parse throws
// EKestError on the failures the run logs ("Property stack overflow",
// "ceUnknownCharacter", "Range check error", ...).
class TQxReader : public TObject, public IQxReader {
public:
    // Groups nested deeper than this end the run with "Property stack overflow".
    static constexpr int kMaxDepth = 4096;

    TQxReader(TQxBase& converter, std::shared_ptr<IQxWriter> builder);
    ~TQxReader() override;

    [[nodiscard]] std::string ClassName() const override { return "TQxReader"; }
    void Parse(std::string_view rtf) override;

    // Colour entries in table order, as "#rrggbb" (for tests and diagnostics).
    [[nodiscard]] std::vector<std::string> ColorTable() const;
    // Font entries in table order, keyed by font number.
    [[nodiscard]] const std::vector<std::pair<std::int32_t, TFontDescriptor>>& FontTable() const noexcept {
        return fonts_;
    }

private:
    void HandleGroupStart();
    void HandleGroupEnd();
    void ScanKeyword();
    void Translate(std::string_view keyword, bool hasParam, std::int64_t param);
    void ChangeDestination(TRtfDestination d);
    void PropertyStep(int code, std::int64_t value);
    void SpecialStep(int code);
    void CharacterStep(std::uint8_t b);
    void ColorStep(int code, std::int64_t v);
    void UnicodeStep(std::int64_t v);
    void CompleteFontEntry();
    void CompleteFontTable();
    [[nodiscard]] const TFontDescriptor* FindFont(std::int64_t n) const;
    [[nodiscard]] std::string FontNameOf(std::int64_t n);
    [[nodiscard]] std::int32_t FontCharsetOf(std::int64_t n) const;
    [[nodiscard]] IQxPictureAdapter* Adapter();
    void ProgressReport();

    TQxBase& converter_;
    std::shared_ptr<IQxWriter> builder_;

    // Input and position.
    std::string_view input_;
    std::size_t pos_ = 0;

    TRtfDestination destination_ = rdsNormal;
    bool skipUnlisted_ = false;
    std::int32_t depth_ = 0;
    std::vector<TReaderProperties> stack_;
    std::uint8_t internalState_ = 0;  // 0 normal, 1 binary, 2 hex
    std::int64_t binaryCount_ = 0;
    std::int64_t lastParameter_ = 0;
    std::int32_t defaultFont_ = 0;
    std::int32_t fontTableDepth_ = 2;  // depth of the group holding "\fonttbl"
    std::vector<std::pair<std::int32_t, TFontDescriptor>> fonts_;
    std::unordered_map<std::int32_t, std::size_t> fontIndex_;
    // Components as read; formatted when a run uses the colour. A table of a
    // million ";" stays a few bytes per entry.
    struct TRgb {
        std::int32_t Red, Green, Blue;
    };
    std::vector<TRgb> colors_;
    std::int32_t pendingFont_ = 0;
    std::string pendingFontName_;
    std::uint8_t pendingFamily_ = 0;
    std::int32_t pendingCharset_ = 0;
    std::int32_t red_ = 0, green_ = 0, blue_ = 0;
    std::int32_t unicodeSkip_ = 1;
    std::int32_t skipLeft_ = 0;
    int pictureCounter_ = 2;
    std::string pictureHex_;
    std::string hexPair_;
    std::shared_ptr<IQxPictureAdapter> picture_;
    // Depth of the open "nonshppict" group (0: none); pictures in it are skipped.
    std::int32_t nonShpPictDepth_ = 0;
    // Field instruction text of the innermost field being read.
    std::string fieldInstruction_;

    // Progress reports.
    long long progressStep_ = 0;
    long long progressCount_ = 0;
    int progressPosition_ = 0;
};

}  // namespace kl
