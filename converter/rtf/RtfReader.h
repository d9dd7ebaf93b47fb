// The RTF reader: reads RTF byte by byte and drives the document builder.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "converter/ConverterInterfaces.h"
#include "converter/ConverterTypes.h"
#include "converter/rtf/RichSink.h"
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
    bool Deleted = false;
    std::int32_t UnicodeSkip = 1;
};

// One font table entry: the CSS family list the runs get and the RTF character set.
struct TFontDescriptor {
    std::string Name;
    std::int32_t Charset = 0;
};

// One per conversion run. `converter` must outlive the reader. Damage keeps
// the document and is logged as a warning with its byte offset: a number
// outside its keyword's range is clamped, a hex escape that is not hex stays
// text, groups beyond kMaxDepth keep their text. Parse throws EKestError on
// the failures the run logs (pictures without an adapter, picture data that
// is not hex, a damaged keyword table).
class TQxReader : public TObject, public IQxReader {
public:
    // Groups nested deeper than this are not saved: their text keeps the
    // formatting of the deepest saved group.
    static constexpr int kMaxDepth = 4096;

    TQxReader(TQxBase& converter, std::shared_ptr<IQxWriter> builder);
    ~TQxReader() override;

    [[nodiscard]] std::string ClassName() const override { return "TQxReader"; }
    void Parse(std::string_view rtf) override;

    // Colour entries in table order, as "#rrggbb" (for tests and diagnostics).
    [[nodiscard]] std::vector<std::string> ColorTable() const;
    // Font entries in table order, keyed by font number.
    [[nodiscard]] const std::vector<std::pair<std::int32_t, TFontDescriptor>>& FontTable() const noexcept {
        return FFonts;
    }
    // The optional second listener (not owned; null: none). Set before Parse.
    void SetRichSink(IQxRichSink* sink) noexcept { FRichSink = sink; }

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
    // Hidden ("\v") and deleted ("\deleted") text both stay out of the document.
    void UpdateHidden();
    // Row definitions and table levels (ConvertTables).
    void TableStep(int code, std::int32_t value);
    // Word's list table, the list of a paragraph and "\pn" numbering (ConvertLists).
    void ListStep(int code, std::int32_t value);
    // Gives the paragraph the numbering of its "\ls" list at its "\ilvl" level.
    void ApplyListItem();
    // Style sheet entries and outline levels (ConvertHeadings).
    void HeadingStep(int code, std::int32_t value);
    // A style sheet entry's name is complete: a heading style is noted.
    void CompleteStyle();
    // Logs damage that the reader reads past, with its byte offset.
    void Damage(const std::string& what, std::size_t offset);

    TQxBase& FConverter;
    std::shared_ptr<IQxWriter> FBuilder;
    IQxRichSink* FRichSink = nullptr;

    // Input and position.
    std::string_view FInput;
    std::size_t FPos = 0;

    TRtfDestination FDestination = rdsNormal;
    bool FSkipUnlisted = false;
    std::int32_t FDepth = 0;
    std::vector<TReaderProperties> FStack;
    std::uint8_t FInternalState = 0;  // 0 normal, 1 binary, 2 hex
    std::int64_t FBinaryCount = 0;
    std::int64_t FLastParameter = 0;
    std::int32_t FDefaultFont = 0;
    std::int32_t FFontTableDepth = 2;  // depth of the group holding "\fonttbl"
    std::vector<std::pair<std::int32_t, TFontDescriptor>> FFonts;
    std::unordered_map<std::int32_t, std::size_t> FFontIndex;
    // Components as read; formatted when a run uses the colour. A table of a
    // million ";" stays a few bytes per entry.
    struct TRgb {
        std::int32_t Red, Green, Blue;
    };
    std::vector<TRgb> FColors;
    std::int32_t FPendingFont = 0;
    std::string FPendingFontName;
    std::uint8_t FPendingFamily = 0;
    std::int32_t FPendingCharset = 0;
    std::int32_t FRed = 0, FGreen = 0, FBlue = 0;
    std::int32_t FUnicodeSkip = 1;
    std::int32_t FSkipLeft = 0;
    std::size_t FKeywordStart = 0;    // offset of the current control word's backslash
    std::int32_t FOverflowDepth = 0;  // open groups beyond kMaxDepth
    int FDamageWarnings = 0;
    bool FTextHidden = false;
    bool FDeleted = false;
    int FPictureCounter = 2;
    std::string FPictureHex;
    std::string FHexPair;
    std::shared_ptr<IQxPictureAdapter> FPicture;
    // Depth of the open "nonshppict" group (0: none); pictures in it are skipped.
    std::int32_t FNonShpPictDepth = 0;
    // Field instruction text of the innermost field being read.
    std::string FFieldInstruction;
    // Name of the bookmark being read, and whether a field links inside the document.
    static constexpr std::size_t kMaxBookmarkName = 256;
    std::string FBookmarkName;
    bool FInternalLinks = false;
    // Per table depth, the formats of the row definition's cells (at most
    // kMaxRowCells) and the right boundary of the last one, in twips.
    static constexpr std::size_t kMaxRowCells = 4096;
    std::vector<TCellFormat> FCellDefs[kMaxTableDepth + 1];
    std::int32_t FCellRight[kMaxTableDepth + 1] = {};
    // The cell being defined: its merge mark, the side its border words
    // describe (0: none of its sides), and per side whether a border is
    // given and its width in twips.
    std::uint8_t FPendingMerge = 0;
    std::uint8_t FBorderSide = 0;
    std::array<bool, 4> FBorderGiven{};
    std::array<std::int32_t, 4> FBorderTwips{};
    // Word lists: the levels of the list being defined, the lists by id, the
    // "\ls" numbers by list id, and the current paragraph's list and level.
    struct TListLevel {
        std::int32_t Format = 0;
        std::int32_t Start = 0;
    };
    std::vector<TListLevel> FDefiningLevels;
    std::unordered_map<std::int32_t, std::vector<TListLevel>> FListDefinitions;
    std::unordered_map<std::int32_t, std::int32_t> FListOverrides;
    bool FInOverride = false;
    std::int32_t FOverrideListId = 0;
    std::int32_t FItemList = 0;
    std::int32_t FItemLevel = 0;
    std::uint8_t FPnFormat = 0;
    // Headings: the style sheet entry being read and the heading styles' levels.
    std::int32_t FStyleNumber = 0;  // "\s0" may be left out: the Normal style
    std::string FStyleName;
    std::uint8_t FStyleLevel = 0;
    std::unordered_map<std::int32_t, std::uint8_t> FHeadingStyles;
    // Depth of the group of the note being read (0: none; ConvertNotes).
    std::int32_t FNoteDepth = 0;
    std::int32_t FPnStart = 0;

    // Progress reports.
    long long FProgressStep = 0;
    long long FProgressCount = 0;
    int FProgressPosition = 0;
};

}  // namespace kl
