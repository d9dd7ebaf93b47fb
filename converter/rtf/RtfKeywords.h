// The control words the RTF reader knows: for each one what it is (a
// character, a destination, a property, a special or a font family), its code
// and its default parameter, and the lookup of a control word in that table.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kl {

// Destination codes: where the bytes of the current group go.
enum TRtfDestination : std::uint8_t {
    rdsSkip = 0,
    rdsFontTable = 1,
    rdsFileTable = 2,
    rdsColorTable = 3,
    rdsStyleSheet = 4,
    rdsRevisionTable = 5,
    rdsListTable = 6,
    rdsTemplate = 7,
    rdsNormal = 8,
    rdsBookmark = 9,
    rdsInfo = 10,
    rdsUnicodeGroup = 11,
    rdsNumbering = 12,
    rdsPicture = 13,
    rdsFieldInstruction = 14,  // a field's instruction text ("HYPERLINK ...")
    // Keyword codes only, never a current destination: a field and its result.
    rdsField = 15,
    rdsFieldResult = 16,
    rdsNonShpPict = 17,      // the old-style copy of a picture that a "\shppict" group already had
    rdsNestTableProps = 18,  // a nested row's properties: read with ConvertTables, else skipped
    rdsListText = 19,        // a list item's number as text: skipped with ConvertLists, else text
    rdsFootnote = 20,        // a footnote or endnote: read with ConvertNotes, else skipped
};

// What a control word is, and so which codes its record's Code is one of.
enum TTokenKind : std::uint8_t { tkCharacter, tkDestination, tkProperty, tkSpecial, tkFontFamily };

// Property codes of the keyword table.
enum : std::uint8_t {
    ipAnsi = 0,
    ipMac = 1,
    ipLeftIndent = 3,
    ipRightIndent = 4,
    ipFirstIndent = 5,
    ipBold = 6,
    ipItalic = 7,
    ipUnderline = 8,
    ipHidden = 9,
    ipAlignLeft = 10,
    ipAlignCenter = 11,
    ipAlignRight = 12,
    ipAlignJustify = 13,
    ipParagraphDefault = 14,
    ipRed = 15,
    ipGreen = 16,
    ipBlue = 17,
    ipFontSize = 18,
    ipFont = 19,
    ipColor = 20,
    ipFontCharset = 21,
    ipBackground = 22,
    ipHighlight = 23,
    ipStrike = 24,
    ipListLevel = 25,
    ipListContinue = 26,
    ipDefaultFont = 27,
    ipSuper = 28,
    ipSub = 29,
    ipNoSuperSub = 30,
    ipLanguage = 31,
    ipLtrChar = 32,
    ipRtlChar = 33,
    ipLtrPar = 34,
    ipRtlPar = 35,
    ipUnicode = 36,
    ipUnicodeSkip = 37,
    ipEmfBlip = 38,
    ipPngBlip = 39,
    ipJpegBlip = 40,
    ipMacPict = 41,
    ipWmetafile = 42,
    ipPicW = 43,
    ipPicH = 44,
    ipPicWGoal = 45,
    ipPicHGoal = 46,
    ipAnsiCodePage = 47,
    ipPcCodePage = 48,  // "pc" (437) and "pca" (850): the document's IBM PC code page
    ipDeleted = 49,     // "deleted": a tracked deletion, dropped like hidden text
    // Tables, read with ConvertTables only.
    ipRowDefaults = 50,   // "trowd"
    ipCellBoundary = 51,  // "cellx"
    ipCellMergeFirst = 52,
    ipCellMerged = 53,
    ipInTable = 54,     // "intbl"
    ipTableDepth = 55,  // "itap"
    // Word lists and lettered "\pn" lists, read with ConvertLists only.
    ipListDefinition = 56,       // "list": a list of the list table starts
    ipListLevelDefinition = 57,  // "listlevel"
    ipLevelFormat = 58,          // "levelnfc", "levelnfcn"
    ipLevelStart = 59,           // "levelstartat"
    ipListId = 60,               // "listid"
    ipListOverride = 61,         // "listoverride"
    ipListOverrideIndex = 62,    // "ls"
    ipListItemLevel = 63,        // "ilvl"
    ipPnFormat = 64,             // "pndec", "pnucrm", "pnlcrm", "pnucltr", "pnlcltr"
    ipPnStart = 65,              // "pnstart"
    // Headings, read with ConvertHeadings only.
    ipParagraphStyle = 66,  // "s": a style sheet entry's number, or the paragraph's style
    ipOutlineLevel = 67,    // "outlinelevel"
    ipEndnote = 68,         // "ftnalt": the note being read is an endnote (ConvertNotes)
    // Cell borders, read with ConvertTables only.
    ipBorderOwner = 69,  // what the border words that follow describe: 1-4 a cell's top, right,
                         // bottom, left side ("clbrdrt" ...), 0 anything else ("brdrt", "box" ...)
    ipBorderStyle = 70,  // "brdrs", "brdrdb" ...: a border (1); "brdrnone", "brdrnil": none (0)
    ipBorderWidth = 71,  // "brdrw": the border's width in twips
};

// Special codes.
enum : std::uint8_t {
    ipfBin = 0,
    ipfHex = 1,
    ipfSkipUnlisted = 2,
    ipfPlain = 3,
    ipfDropToBackslash = 4,
    ipfLineBreak = 5,
    ipfBullet = 6,
    ipfCell = 7,     // "cell", "nestcell": a tab, or with ConvertTables the end of a cell
    ipfRow = 8,      // "row": a line break, or with ConvertTables the end of a row
    ipfNestRow = 9,  // "nestrow": the end of a nested table's row
};

// One record of the keyword table.
struct TTokenDef {
    std::string_view Keyword;
    std::int32_t DefaultValue;
    bool PassDefault;  // the keyword always sets DefaultValue, whatever parameter it has
    TTokenKind Kind;
    std::uint8_t Code;  // character, destination, property, special or family code
};

// The record of a control word (without backslash and parameter; letter case
// counts); null for one the table does not list.
[[nodiscard]] const TTokenDef* FindKeyword(std::string_view keyword);

// Every record, in table order.
[[nodiscard]] std::span<const TTokenDef> KeywordTable() noexcept;

}  // namespace kl
