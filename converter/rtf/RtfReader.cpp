/*
 * Reads an RTF byte string in one pass from Parse and hands the document to the writer FBuilder.
 * Each byte is text, a control word, a group brace, or a hex or binary data byte. ScanKeyword and
 * Translate look control words up in the keyword table and pass them by kind to CharacterStep,
 * ChangeDestination, PropertyStep or SpecialStep. FDestination decides where bytes go: text to the
 * writer; names, colours, styles and lists into the reader's own tables; picture hex to the
 * picture adapter; skipped groups nowhere. Each "{" saves the writer's properties, the destination
 * and the hidden state on FStack, and the matching "}" restores them, completing font entries,
 * pictures, bookmarks and notes on the way.
 */
#include "converter/rtf/RtfReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "common/Cp1252.h"
#include "common/KestError.h"
#include "common/StringList.h"
#include "converter/ConverterBase.h"
#include "converter/ConverterOptions.h"
#include "converter/document/Bookmarks.h"
#include "converter/rtf/FieldInstruction.h"
#include "converter/rtf/Languages.h"

namespace kl {
namespace {

// Thrown where a value does not fit the field it is stored in; the message is the only text the
// caller gets.
[[noreturn]] void RangeError() { throw EKestError("Range check error"); }

// Narrows a parameter to 32 bits, throwing through RangeError instead of wrapping; 3000000000
// throws, -5 comes back as -5.
std::int32_t CheckedInt32(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        RangeError();
    return static_cast<std::int32_t>(value);
}

// The values a property keyword takes; a number outside is damage, read as
// the nearest value in range.
std::pair<std::int64_t, std::int64_t> ParameterRange(std::uint8_t code) {
    // Translate clamps each property parameter to this pair and logs the change as damage; codes
    // not listed get the whole 32-bit range, so CheckedInt32 further on never sees a wider value
    // on that path.
    switch (code) {
        case ipListLevel:
            return {0, 11};
        case ipWmetafile:
            return {1, 8};
        case ipUnicode:
            return {-32768, 65535};  // a signed or unsigned 16-bit code unit
        default:
            return {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
    }
}

// Value 0 to 15 of one hexadecimal digit in either letter case, or -1 for any other byte; callers
// treat -1 as damage or as an error.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The first "\\", "{" or "}" in text[from, limit), or limit. Eight bytes at a
// time: megabytes of picture data are passed over this way.
std::size_t FindControl(std::string_view text, std::size_t from, std::size_t limit) {
    // A byte equal to c turns into zero after the XOR with c copied into all eight bytes;
    // subtracting one from each byte then sets that byte's high bit, and "& ~x" discards high bits
    // that were already set, so the test is true exactly when some byte of the word equals c.
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    auto hasByte = [](std::uint64_t word, std::uint8_t c) {
        const std::uint64_t x = word ^ (kOnes * c);
        return ((x - kOnes) & ~x & kHighs) != 0;
    };
    // The eight-byte loop only finds the word that holds a control byte; the byte loop after it
    // finds the exact position, and also covers the last 0 to 7 bytes before limit.
    std::size_t i = from;
    for (; i + 8 <= limit; i += 8) {
        std::uint64_t word;
        // memcpy reads the eight bytes whatever the alignment of text.data() + i.
        std::memcpy(&word, text.data() + i, 8);
        if (hasByte(word, '\\') || hasByte(word, '{') || hasByte(word, '}')) break;
    }
    while (i < limit && text[i] != '\\' && text[i] != '{' && text[i] != '}') ++i;
    return i;
}

bool IsLower(std::uint8_t c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// Appends the lower-case hexadecimal of a 32-bit value (two's complement for
// negative ones), with one leading "0" for values up to 15.
void AppendColorComponent(std::string& to, std::int32_t value) {
    // Digits are produced lowest first into the buffer and written out in reverse; eight places
    // are enough for any 32-bit value.
    static constexpr char kDigits[] = "0123456789abcdef";
    char digits[8];
    std::size_t count = 0;
    auto u = static_cast<std::uint32_t>(value);
    do {
        digits[count++] = kDigits[u & 15];
        u >>= 4;
    } while (u != 0);
    // The "0" pads a single digit to two places: 10 gives "0a", 255 gives "ff", 0 gives "00"; a
    // negative value also gets the "0", so -1 gives "0ffffffff".
    if (value <= 15) to.push_back('0');
    while (count > 0) to.push_back(digits[--count]);
}

// "#rrggbb" of a colour-table entry (wider for out-of-range components).
std::string HexColor(std::int32_t red, std::int32_t green, std::int32_t blue) {
    // Each component is written on its own with no clamping: red 255, green 0, blue 128 gives
    // "#ff0080".
    std::string color = "#";
    AppendColorComponent(color, red);
    AppendColorComponent(color, green);
    AppendColorComponent(color, blue);
    return color;
}

}  // namespace

// The reader writes everything through the builder it shares ownership of, and logs and reads
// options through the converter, which must outlive it.
TQxReader::TQxReader(TQxBase& converter, std::shared_ptr<IQxWriter> builder)
    : FConverter(converter), FBuilder(std::move(builder)) {
    FConverter.LogMessage(logDebug, "QuenbyXHTMLReader created");
}

TQxReader::~TQxReader() = default;

// Resets the input position and progress counters before reading, so a reader can parse several
// inputs; tables and stacks kept from an earlier input are not cleared here.
void TQxReader::Parse(std::string_view rtf) {
    FInput = rtf;
    FPos = 0;
    // Step rounded to nearest, halves to even.
    FProgressStep = std::llrint(static_cast<double>(rtf.size()) / 10.0);
    FProgressCount = 0;
    FProgressPosition = 0;
    ProgressReport();
    FConverter.SetStopParsing(false);
    // Progress bookkeeping, and the capped stretches below, run only when an OnProgress handler is
    // set.
    const bool counting = static_cast<bool>(FConverter.OnProgress);
    // Reading ends at the end of the input or when the converter's stop flag is set, which
    // HandleGroupEnd does when the outermost group closes, so bytes after it are never read.
    while (FPos < FInput.size() && !FConverter.StopParsing()) {
        const std::size_t before = FPos;
        const auto b = static_cast<std::uint8_t>(FInput[FPos++]);
        // State 1 is "\bin" data: every byte, braces, backslashes and line ends included, goes to
        // CharacterStep as it is until FBinaryCount bytes are taken.
        if (FInternalState == 1) {
            CharacterStep(b);
            if (--FBinaryCount <= 0) FInternalState = 0;
        } else if (b == 13 || b == 10) {
            // line ends are not text
        } else if (b == '\\') {
            ScanKeyword();
        } else if (b == '{') {
            HandleGroupStart();
        } else if (b == '}') {
            HandleGroupEnd();
        } else if (FInternalState == 2) {
            // State 2 follows a hex escape: the next two bytes are gathered here, while line ends,
            // backslashes and braces are still handled by the branches above.
            FHexPair += static_cast<char>(b);
            if (FHexPair.size() == 2) {
                const int hi = HexDigit(FHexPair[0]);
                const int lo = HexDigit(FHexPair[1]);
                // The pair is moved out and FHexPair cleared before either branch uses it, so the
                // next escape always starts from an empty pair.
                const std::string pair = std::move(FHexPair);
                FHexPair.clear();
                FInternalState = 0;
                if (hi >= 0 && lo >= 0) {
                    CharacterStep(static_cast<std::uint8_t>(hi * 16 + lo));
                } else {
                    // Damage, not a reason to lose the document: the escape
                    // stays as it was written.
                    Damage("Hex escape \\'" + pair + " is not hexadecimal; kept as text", FPos - 4);
                    // The backslash, the quote and both bytes go through CharacterStep as four
                    // ordinary characters.
                    for (const char c : "\\'" + pair) CharacterStep(static_cast<std::uint8_t>(c));
                }
            }
        } else if (FDestination == rdsNormal && FSkipLeft == 0 && b >= 32 && b < 127) {
            // Plain text: hand the whole stretch of printable ASCII over at once.
            // With progress reports on, the stretch ends where the next report is due.
            std::size_t limit = FInput.size();
            // Example: step 100, count 95: the stretch may reach 6 bytes past before, so the count
            // passes 100 and the report comes on time; max keeps at least the byte already read.
            if (counting)
                limit = std::min<std::size_t>(
                    limit, before + static_cast<std::size_t>(std::max(1LL, FProgressStep + 1 - FProgressCount)));
            std::size_t end = FPos;
            while (end < limit) {
                const auto c = static_cast<std::uint8_t>(FInput[end]);
                if (c < 32 || c >= 127 || c == '\\' || c == '{' || c == '}') break;
                ++end;
            }
            // The stretch starts at FPos - 1, the byte taken at the top of the loop, and ends
            // before the first control byte, line end or non-ASCII byte, which the next turn
            // reads.
            FBuilder->WriteAscii(FInput.substr(FPos - 1, end - FPos + 1));
            FPos = end;
        } else if (FDestination == rdsSkip || (FDestination == rdsPicture && !FConverter.ConvertPictures())) {
            // Bytes nobody reads (skipped groups, pictures left out: most of
            // a big file) are passed over to the next control character.
            std::size_t limit = FInput.size();
            if (counting)
                limit = std::min<std::size_t>(
                    limit, before + static_cast<std::size_t>(std::max(1LL, FProgressStep + 1 - FProgressCount)));
            // FindControl stops before the next backslash or brace, so group ends, hex escapes and
            // "\bin" in a skipped group are still read and keep the depth and the binary count
            // right.
            FPos = FindControl(FInput, FPos, limit);
        } else {
            CharacterStep(b);
        }
        // FPos - before counts every byte this turn used, a whole stretch included; each report
        // takes step + 1 bytes off the count, and several reports are made in a row after a long
        // stretch.
        if (counting) {
            FProgressCount += static_cast<long long>(FPos - before);
            while (FProgressCount > FProgressStep && !FConverter.StopParsing()) {
                FProgressCount -= FProgressStep + 1;
                FProgressPosition += 10;
                ProgressReport();
            }
        }
    }
    // Notes are written out once all text is read; links to "#" targets are matched to bookmark
    // names only after the whole document exists.
    if (FConverter.ConvertNotes()) FBuilder->FinishNotes();
    if (FInternalLinks || !FBuilder->GetDocument()->Bookmarks().empty()) ResolveBookmarkLinks(*FBuilder->GetDocument());
}

// The handler may clear allowContinue; its answer is stored as the converter's aborted flag each
// time a report is made.
void TQxReader::ProgressReport() {
    if (!FConverter.OnProgress) return;
    bool allowContinue = true;
    FConverter.OnProgress(this, FProgressPosition, allowContinue);
    FConverter.SetAborted(!allowContinue);
}

// FDamageWarnings counts every call: the first 100 are logged with their offset, the 101st logs
// one line saying more is not listed, and all later calls return at once.
void TQxReader::Damage(const std::string& what, std::size_t offset) {
    // A damaged file can repeat its damage a million times: the first ones
    // say enough.
    constexpr int kMaxDamageWarnings = 100;
    if (FDamageWarnings > kMaxDamageWarnings) return;
    if (++FDamageWarnings > kMaxDamageWarnings) {
        FConverter.LogMessage(logWarning,
                              "Damaged RTF: more damage after byte " + std::to_string(offset) + " is not listed");
        return;
    }
    FConverter.LogMessage(logWarning, "Damaged RTF at byte " + std::to_string(offset) + ": " + what);
}

// Reads Word's list table into FListDefinitions (list id to levels) and FListOverrides ("\ls"
// index to list id), and a paragraph's "\ls" and "\ilvl" into the current item; called only with
// ConvertLists on.
void TQxReader::ListStep(int code, std::int32_t value) {
    // In the list table the levels of a list come before its "\listid": the id files the levels
    // gathered so far, so a level met after it belongs to no list.
    const bool inTable = FDestination == rdsListTable;
    switch (code) {
        case ipListDefinition:
            if (!inTable) return;
            // A new list drops the levels of one whose "\listid" never came, and leaves override
            // mode.
            FDefiningLevels.clear();
            FInOverride = false;
            return;
        case ipListLevelDefinition:
            // At most 64 levels per list are kept; further "\listlevel" words add nothing, and
            // their format and start then change the last kept level.
            if (inTable && FDefiningLevels.size() < 64) FDefiningLevels.push_back({});
            return;
        case ipLevelFormat:
        case ipLevelStart:
            if (!inTable || FDefiningLevels.empty()) return;
            (code == ipLevelFormat ? FDefiningLevels.back().Format : FDefiningLevels.back().Start) = value;
            return;
        case ipListId:
            if (!inTable) return;
            // Inside an override "\listid" names the list it overrides; otherwise it files the
            // gathered levels under the id and leaves FDefiningLevels empty; a repeated id
            // replaces the earlier list.
            if (FInOverride)
                FOverrideListId = value;
            else
                FListDefinitions[value] = std::exchange(FDefiningLevels, {});
            return;
        case ipListOverride:
            if (!inTable) return;
            FInOverride = true;
            FOverrideListId = 0;
            return;
        case ipListOverrideIndex:
            // In the table "\ls" numbers the override just read; in the text it selects the
            // paragraph's list, and the current "\ilvl" applies at once.
            if (inTable) {
                if (FInOverride) FListOverrides[value] = FOverrideListId;
            } else if (FDestination == rdsNormal) {
                FItemList = value;
                ApplyListItem();
            }
            return;
        case ipListItemLevel:
            if (FDestination != rdsNormal) return;
            // The level is clamped to 0..kMaxListLevel before it indexes a list's levels in
            // ApplyListItem.
            FItemLevel = std::clamp<std::int32_t>(value, 0, kMaxListLevel);
            ApplyListItem();
            return;
        case ipPnFormat:
        case ipPnStart:
            // A "\pn" list's own numbering, kept in the paragraph.
            if (FDestination != rdsNumbering) return;
            // Both words only take effect inside a "\pn" group, and each sets the builder's
            // numbering at level 0 from the format and start known so far.
            if (code == ipPnFormat)
                FPnFormat = static_cast<std::uint8_t>(value);
            else
                FPnStart = value;
            FBuilder->SetListNumbering(0, FPnFormat, FPnStart, 0);
            return;
        default:
            return;
    }
}

// Style sheet entries record which style numbers are headings; in the text "\s" and
// "\outlinelevel" set the paragraph's heading level, 0 for none.
void TQxReader::HeadingStep(int code, std::int32_t value) {
    // Word's outline levels 0 to 8; h1 to h6 are all HTML has.
    const auto level = static_cast<std::uint8_t>(value >= 0 && value <= 5 ? value + 1 : 0);
    // "\s" begins a new entry: its number is kept and any name text gathered earlier is dropped.
    if (FDestination == rdsStyleSheet) {
        if (code == ipParagraphStyle) {
            FStyleNumber = value;
            FStyleName.clear();
        } else {
            FStyleLevel = level;
        }
    } else if (FDestination == rdsNormal) {
        if (code == ipOutlineLevel) {
            FBuilder->SetHeadingLevel(level);
        } else {
            // A style number with no heading entry clears the level, so "\s" of a plain style ends
            // a heading.
            const auto it = FHeadingStyles.find(value);
            FBuilder->SetHeadingLevel(it != FHeadingStyles.end() ? it->second : 0);
        }
    }
}

// Files the entry whose ";" was just read as a heading style when either its name or its outline
// level says so, then resets the entry fields for the next one.
void TQxReader::CompleteStyle() {
    // "heading 1" to "heading 6" (any letter case) name heading styles, as
    // does an outline level in the entry.
    std::string_view name = Trim(FStyleName);
    std::uint8_t level = FStyleLevel;
    constexpr std::string_view kHeading = "heading ";
    // Only a name of exactly nine characters matches: "Heading 3" gives 3; "heading 7" and
    // "heading 10" do not match.
    if (name.size() == kHeading.size() + 1 && SameTextAscii(name.substr(0, kHeading.size()), kHeading) &&
        name.back() >= '1' && name.back() <= '6')
        level = static_cast<std::uint8_t>(name.back() - '0');
    // The level from the name wins over the outline level; an entry without "\s" (number -1) is
    // not filed.
    if (level > 0 && FStyleNumber >= 0) FHeadingStyles[FStyleNumber] = level;
    FStyleName.clear();
    FStyleNumber = -1;
    FStyleLevel = 0;
}

// Finds the format and start of the paragraph's list through override index, then list id, then
// level; any missing link leaves decimal numbering starting at 0.
void TQxReader::ApplyListItem() {
    if (FItemList <= 0) return;  // "\ls0": no list
    std::int32_t format = kListDecimal, start = 0;
    const auto over = FListOverrides.find(FItemList);
    if (over != FListOverrides.end()) {
        const auto list = FListDefinitions.find(over->second);
        // The level must exist in the list: a list with three levels and "\ilvl5" keeps the
        // defaults.
        if (list != FListDefinitions.end() && static_cast<std::size_t>(FItemLevel) < list->second.size()) {
            format = list->second[static_cast<std::size_t>(FItemLevel)].Format;
            start = list->second[static_cast<std::size_t>(FItemLevel)].Start;
        }
    }
    // Word's bullets (23) and unnumbered levels (255) are bulleted lists.
    const bool bulleted = format == 23 || format == 255;
    FBuilder->SetInList(true);
    // Example: "\ls2" overriding list 7 whose level 0 has format 23 makes a bulleted list, type
    // 11; any other format makes type 0.
    FBuilder->SetListType(bulleted ? 11 : 0);
    // Formats outside kListDecimal..kListLowerLetter, bullets included, are stored as decimal.
    const std::uint8_t kept =
        format >= kListDecimal && format <= kListLowerLetter ? static_cast<std::uint8_t>(format) : kListDecimal;
    // The override index is passed on with the level, format and start.
    FBuilder->SetListNumbering(static_cast<std::uint8_t>(FItemLevel), kept, start, FItemList);
}

// Gathers a row's cell definitions per table depth from "\trowd", "\cellx", merge and border
// words, and sets the current paragraph's table depth; called only with ConvertTables on.
void TQxReader::TableStep(int code, std::int32_t value) {
    // Cell definitions of a row at depth 0 are kept at depth 1, as for the outermost table.
    const std::uint8_t depth = std::max<std::uint8_t>(FBuilder->GetTableDepth(), 1);
    switch (code) {
        case ipRowDefaults:
            // A new row at this depth drops its cell list and right edge and any merge or border
            // words not yet used by a "\cellx".
            FCellDefs[depth].clear();
            FCellRight[depth] = 0;
            FPendingMerge = 0;
            FBorderSide = 0;
            FBorderGiven.fill(false);
            FBorderTwips.fill(0);
            break;
        // Each "\cellx" ends one cell definition: merge and border words given before it belong to
        // that cell, and all are cleared after it.
        case ipCellBoundary: {
            TCellFormat cell;
            cell.Merge = FPendingMerge;
            // A boundary left of the one before, or a cell wider than any page,
            // leaves the width unknown.
            const std::int64_t width = std::int64_t{value} - FCellRight[depth];
            // The width is the distance from the previous boundary: "\cellx1440\cellx4320" gives
            // 1440 and 2880 twips.
            if (width > 0 && width <= kMaxCellWidth) cell.Width = static_cast<std::int32_t>(width);
            for (std::size_t side = 0; side < 4; ++side) {
                if (!FBorderGiven[side]) continue;
                // 15 twips to the pixel; a hairline is still one pixel.
                const std::int32_t px = (FBorderTwips[side] + 7) / 15;
                cell.Borders[side] = static_cast<std::uint8_t>(std::clamp<std::int32_t>(px, 1, kMaxCellBorder));
            }
            // Cells beyond kMaxRowCells are left out, but their boundary still moves the right
            // edge.
            if (FCellDefs[depth].size() < kMaxRowCells) FCellDefs[depth].push_back(cell);
            FCellRight[depth] = value;
            FPendingMerge = 0;
            FBorderSide = 0;
            FBorderGiven.fill(false);
            FBorderTwips.fill(0);
            break;
        }
        case ipCellMergeFirst:
        case ipCellMerged:
            // Merge state 1 starts a merged run, 2 continues it; it applies to the next "\cellx"
            // only.
            FPendingMerge = static_cast<std::uint8_t>(code == ipCellMergeFirst ? 1 : 2);
            break;
        case ipBorderOwner:
            // Side 1 to 4 is the cell's top, right, bottom, left; 0 makes the style and width
            // words that follow count for no cell side.
            FBorderSide = static_cast<std::uint8_t>(std::clamp<std::int32_t>(value, 0, 4));
            break;
        case ipBorderStyle:
            // A border style marks the side as having a border; "none" (0) takes a border given
            // earlier off again.
            if (FBorderSide > 0) FBorderGiven[FBorderSide - 1u] = value != 0;
            break;
        case ipBorderWidth:
            if (FBorderSide > 0)
                FBorderTwips[FBorderSide - 1u] = std::clamp<std::int32_t>(value, 0, 15 * kMaxCellBorder);
            break;
        case ipInTable:
            // "\intbl" puts the paragraph in the current table, at depth 1 when no depth was set.
            FBuilder->SetTableDepth(depth);
            break;
        default:  // ipTableDepth
            // "\itap0" takes the paragraph out of tables; deeper nesting than kMaxTableDepth is
            // read as the deepest kept.
            FBuilder->SetTableDepth(static_cast<std::uint8_t>(std::clamp<std::int32_t>(value, 0, kMaxTableDepth)));
            break;
    }
}

// Hidden text and tracked deletions are both dropped; the builder hears one flag for either.
void TQxReader::UpdateHidden() { FBuilder->SetHidden(FTextHidden || FDeleted); }

// Reads one control word or control symbol after the backslash Parse has taken, with its optional
// sign, digits and one space delimiter, and passes it to Translate.
void TQxReader::ScanKeyword() {
    // Past the end of the input at() gives 0, which is no letter, digit, sign or space, so every
    // scan below stops there.
    const auto at = [this](std::size_t i) -> std::uint8_t {
        return i < FInput.size() ? static_cast<std::uint8_t>(FInput[i]) : 0;
    };
    // The start of the backslash is kept so damage messages can quote the word as written.
    FKeywordStart = FPos - 1;
    const std::uint8_t c = at(FPos);
    if (FPos < FInput.size()) ++FPos;
    const auto isUpper = [](std::uint8_t ch) { return ch >= 'A' && ch <= 'Z'; };
    // A backslash before any non-letter ("\{", "\'", "\*", "\~") is a one-byte control symbol that
    // never has a parameter.
    if (!IsLower(c) && !isUpper(c)) {
        const char symbol = static_cast<char>(c);
        Translate(std::string_view(&symbol, 1), false, 0);
        return;
    }
    const std::size_t start = FPos - 1;
    while (IsLower(at(FPos))) ++FPos;
    // Word writes mixed-case control words ("\mmathPr", "\mbrkBin0",
    // "\ApplyBrkRules"). When the lower-case start is no keyword we know, the
    // capitals belong to the word too; otherwise they would show up as text.
    // A known start keeps the classic reading ("\clftsWidth3" is "\clfts").
    if ((isUpper(c) || isUpper(at(FPos))) && FindKeyword(FInput.substr(start, FPos - start)) == nullptr)
        while (IsLower(at(FPos)) || isUpper(at(FPos))) ++FPos;
    // An "a-z" run followed by a known keyword stops here; "\b0" is keyword "b", parameter 0.
    const std::string_view keyword = FInput.substr(start, FPos - start);
    bool negative = false;
    // A "-" is taken as the sign even when no digit follows; the keyword then has no parameter and
    // the "-" is gone.
    if (at(FPos) == '-') {
        negative = true;
        ++FPos;
    }
    bool hasParam = false;
    std::int64_t param = 0;
    if (IsDigit(at(FPos))) {
        hasParam = true;
        bool overflow = false;
        std::uint64_t value = 0;
        while (IsDigit(at(FPos))) {
            const unsigned digit = at(FPos) - '0';
            // The check runs before the multiply, so value never exceeds the 64-bit signed
            // maximum; later digits are still consumed.
            if (value > (static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) - digit) / 10)
                overflow = true;
            else
                value = value * 10 + digit;
            ++FPos;
        }
        // Too many digits for any keyword: the largest value, clamped below
        // to the keyword's range ("\bin" counts nothing then).
        param = overflow ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(value);
        // FLastParameter holds the digits' value without the sign, or 0 after overflow;
        // SpecialStep reads it as the "\bin" byte count.
        FLastParameter = overflow ? 0 : param;
        if (negative) param = -param;
    }
    // Only one space belongs to the control word; a second space is text.
    if (at(FPos) == ' ') ++FPos;
    Translate(keyword, hasParam, param);
}

// Looks a scanned control word up and acts on it by kind; unknown words end here, after giving the
// rich sink its note.
void TQxReader::Translate(std::string_view keyword, bool hasParam, std::int64_t param) {
    const TTokenDef* def = FindKeyword(keyword);
    if (def == nullptr) {
        if (FRichSink != nullptr && FDestination == rdsNormal)
            if (const auto note = NoteOfUnknownWord(keyword)) FRichSink->Note(*note);
        // After "\*" an unknown destination word turns its whole group into a skipped one.
        if (FSkipUnlisted) FDestination = rdsSkip;
        FSkipUnlisted = false;
        return;
    }
    // The "\*" flag covers only the next control word, whether it is known or not.
    FSkipUnlisted = false;
    // Beyond the depth limit text keeps the formatting and the destination of
    // the deepest group kept: only characters, Unicode escapes and the
    // specials that read input go on.
    if (FOverflowDepth > 0 && (def->Kind == tkDestination || def->Kind == tkFontFamily ||
                               (def->Kind == tkSpecial && (def->Code == ipfPlain || def->Code == ipfSkipUnlisted))))
        return;
    switch (def->Kind) {
        case tkCharacter:
            CharacterStep(def->Code);
            break;
        case tkDestination:
            if (FRichSink != nullptr && FDestination == rdsNormal && FNonShpPictDepth == 0)
                if (const auto note = NoteOfDestination(keyword, static_cast<TRtfDestination>(def->Code)))
                    FRichSink->Note(*note);
            ChangeDestination(static_cast<TRtfDestination>(def->Code));
            break;
        case tkProperty: {
            // Without digits, or for a keyword that always passes its default, the record's
            // DefaultValue is used and the written number is ignored.
            std::int64_t value = def->PassDefault || !hasParam ? def->DefaultValue : param;
            const auto [low, high] = ParameterRange(def->Code);
            // Example: a property with range 0 to 11 written with 15 logs "... is out of range;
            // read as 11" and goes on with 11.
            if (value < low || value > high) {
                const std::int64_t clamped = std::clamp(value, low, high);
                std::string written(FInput.substr(FKeywordStart, FPos - FKeywordStart));
                // The space delimiter is not quoted in the message.
                if (written.ends_with(' ')) written.pop_back();
                Damage(written + " is out of range; read as " + std::to_string(clamped), FKeywordStart);
                value = clamped;
            }
            // Past the depth limit only Unicode characters still come through; other properties
            // are dropped after the range check.
            if (FOverflowDepth > 0 && def->Code != ipUnicode) break;
            PropertyStep(def->Code, value);
            break;
        }
        case tkSpecial:
            SpecialStep(def->Code);
            break;
        case tkFontFamily:
            // The family is remembered for the next font-table entry; CompleteFontEntry uses it
            // and resets it.
            FPendingFamily = def->Code;
            break;
        default:
            // Reached only when a table record holds a kind the switch does not handle.
            throw EKestError("Bad table (2)");
    }
}

// Fetches the adapter from the converter on every call and keeps it in FPicture, so the returned
// pointer stays valid while FPicture holds it; callers skip picture work when it is null.
IQxPictureAdapter* TQxReader::Adapter() {
    FPicture = FConverter.PictureAdapter();  // throws when pictures are on and none is set
    return FPicture.get();
}

// Sets FDestination for a destination word; several codes are not destinations of their own but
// change how the current group is read.
void TQxReader::ChangeDestination(TRtfDestination d) {
    switch (d) {
        case rdsFontTable:
            FDestination = d;
            // The depth is recorded so HandleGroupEnd can tell the table's own group from its
            // entry groups.
            FFontTableDepth = FDepth;
            break;
        case rdsNumbering:
            FDestination = d;
            FBuilder->SetNumbering(true);
            break;
        case rdsNonShpPict:
            FDestination = rdsSkip;
            // Only the outermost old-style picture group is recorded; until it closes, every
            // picture inside is skipped.
            if (FNonShpPictDepth == 0) FNonShpPictDepth = FDepth;
            break;
        case rdsPicture:
            if (FNonShpPictDepth > 0) {
                FDestination = rdsSkip;
                break;
            }
            FDestination = d;
            if (FConverter.ConvertPictures()) {
                // Each picture begins with two hex characters to read for its first byte.
                if (IQxPictureAdapter* adapter = Adapter()) {
                    adapter->BeginPicture();
                    FPictureCounter = 2;
                    FPictureHex.clear();
                }
            }
            break;
        case rdsFieldInstruction:
            // Only the instruction of a field in the text matters.
            FDestination = FDestination == rdsNormal ? rdsFieldInstruction : rdsSkip;
            // The instruction text is gathered afresh for each field.
            if (FDestination == rdsFieldInstruction) FFieldInstruction.clear();
            break;
        case rdsField:
            // A field shows its result; its own group reads on as before.
            if (FDestination != rdsNormal) FDestination = rdsSkip;
            break;
        case rdsBookmark:
            FDestination = d;
            FBookmarkName.clear();
            break;
        case rdsFootnote:
            // A note in the text: its reference stays, its text goes to the end.
            if (FConverter.ConvertNotes() && FDestination == rdsNormal && FNoteDepth == 0) {
                FNoteDepth = FDepth;
                FBuilder->BeginNote();
            } else {
                FDestination = rdsSkip;
            }
            break;
        case rdsListText:
            // The number Word wrote for readers without lists.
            if (FConverter.ConvertLists()) FDestination = rdsSkip;
            break;
        case rdsNestTableProps:
            // Without tables a nested row's properties are no text.
            if (!FConverter.ConvertTables()) FDestination = rdsSkip;
            break;
        case rdsFieldResult:
            // The rich sink hears the instruction of each field result in the text, links or not.
            if (FRichSink != nullptr && FDestination == rdsNormal) FRichSink->FieldResult(FFieldInstruction);
            if (FDestination != rdsNormal) {
                FDestination = rdsSkip;
            } else if (FConverter.ConvertHyperlinks()) {
                // Example: an instruction naming a local bookmark gives a target starting "#",
                // which Parse later matches to the document's bookmarks.
                const std::u16string target = HyperlinkTarget(FFieldInstruction);
                if (!target.empty()) FBuilder->SetHyperlink(target);
                if (target.starts_with(u'#')) FInternalLinks = true;
            }
            // The instruction is cleared so a later result cannot reuse it.
            FFieldInstruction.clear();
            break;
        default:
            FDestination = d;
            break;
    }
}

// Applies one property word: table words (colour, font, list, style) act in their own destination,
// picture words only in a picture, and the rest only in the text.
void TQxReader::PropertyStep(int code, std::int64_t value64) {
    // The font options are read once per word and decide whether font names, styles, sizes and
    // colours reach the builder.
    const TFontConversionOptions gates = FConverter.FontConversionOptions();
    switch (code) {
        // colour table
        case ipRed:
        case ipGreen:
        case ipBlue:
            if (FDestination != rdsColorTable) return;
            (code == ipRed ? FRed : code == ipGreen ? FGreen : FBlue) = CheckedInt32(value64);
            return;
        // font table (and "f" in the text)
        case ipFontCharset:
            if (FDestination == rdsFontTable) FPendingCharset = CheckedInt32(value64);
            return;
        case ipFont:
            if (FDestination == rdsFontTable) {
                // In the font table "\f" numbers the entry being read; with font names turned off
                // the number stays as before.
                if (gates.Contains(opFontName)) FPendingFont = CheckedInt32(value64);
            } else if (FDestination == rdsNormal) {
                const std::int32_t n = CheckedInt32(value64);
                if (FRichSink != nullptr) FRichSink->Font(n);
                // In the text a font number sets the name (if font names are on) and always the
                // charset; an unknown number logs a warning and uses the default font.
                if (gates.Contains(opFontName)) FBuilder->SetFontName(FontNameOf(n));
                FBuilder->SetCharset(FontCharsetOf(n));
            }
            return;
        // Word's list table and the list of a paragraph
        case ipListDefinition:
        case ipListLevelDefinition:
        case ipLevelFormat:
        case ipLevelStart:
        case ipListId:
        case ipListOverride:
        case ipListOverrideIndex:
        case ipListItemLevel:
        case ipPnFormat:
        case ipPnStart:
            // List words are dropped entirely when lists are not converted.
            if (FConverter.ConvertLists()) ListStep(code, CheckedInt32(value64));
            return;
        // headings: style sheet entries and the paragraph's level
        case ipParagraphStyle:
        case ipOutlineLevel:
            if (FConverter.ConvertHeadings()) HeadingStep(code, CheckedInt32(value64));
            return;
        // numbering
        case ipListLevel:
            if (FDestination != rdsNumbering) return;
            // The range was checked in Translate already; the type is passed to the builder as the
            // number written.
            if (value64 < 0 || value64 > 11) RangeError();
            FBuilder->SetListType(static_cast<std::uint8_t>(value64));
            return;
        case ipListContinue:
            if (FDestination == rdsNumbering) FBuilder->SetNumbering(false);
            return;
        // picture
        case ipEmfBlip:
        case ipPngBlip:
        case ipJpegBlip:
        case ipMacPict:
        case ipWmetafile:
        case ipPicW:
        case ipPicH:
        case ipPicWGoal:
        case ipPicHGoal: {
            if (FDestination != rdsPicture) return;
            const std::int32_t value = CheckedInt32(value64);
            IQxPictureAdapter* adapter = Adapter();
            if (adapter == nullptr) return;
            TQxPictureProperties& picture = adapter->GetPictureProperties();
            switch (code) {
                case ipPicW:
                    picture.Width = value;
                    break;
                case ipPicH:
                    picture.Height = value;
                    break;
                case ipPicWGoal:
                    picture.GoalWidth = value;
                    break;
                case ipPicHGoal:
                    picture.GoalHeight = value;
                    break;
                default:
                    // The type follows the codes' order: EMF 1, PNG 2, JPEG 3, Mac PICT 4,
                    // metafile 5.
                    picture.PictureType = code - ipEmfBlip + 1;
                    if (code == ipWmetafile) {
                        if (value < 1 || value > 8) RangeError();
                        picture.MappingMode = value;
                    }
                    break;
            }
            return;
        }
        default:
            break;
    }
    // Everything else acts in the text only.
    if (FDestination != rdsNormal) return;
    // All text-only properties take the clamped 32-bit value.
    const std::int32_t value = CheckedInt32(value64);
    // Only the value 1 sets the style bit; any other value, "\b0" included, clears it.
    auto setStyle = [&](std::uint8_t bit) {
        if (!gates.Contains(opFontStyle)) return;
        const std::uint8_t style = FBuilder->GetFontStyle();
        FBuilder->SetFontStyle(value == 1 ? static_cast<std::uint8_t>(style | bit)
                                          : static_cast<std::uint8_t>(style & ~bit));
    };
    // Indents are left out inside numbered paragraphs.
    const bool indents = FConverter.ConvertIndent() && !FBuilder->GetNumbering();
    switch (code) {
        case ipAnsi:
            FBuilder->SetDocumentCharset(0);
            break;
        case ipMac:
            // Text outside any font is Mac Roman too.
            FBuilder->SetDocumentCharset(77);
            FBuilder->SetDefaultCodePage(10000);
            break;
        case ipAnsiCodePage:
        case ipPcCodePage:
            FBuilder->SetDefaultCodePage(value);
            break;
        case ipLeftIndent:
            if (indents) FBuilder->SetLeftIndent(value);
            break;
        case ipRightIndent:
            if (indents) FBuilder->SetRightIndent(value);
            break;
        case ipFirstIndent:
            if (indents) FBuilder->SetFirstIndent(value);
            break;
        case ipBold:
            setStyle(kStyleBold);
            break;
        case ipItalic:
            setStyle(kStyleItalic);
            break;
        case ipUnderline:
            setStyle(kStyleUnderline);
            break;
        case ipStrike:
            setStyle(kStyleStrikeout);
            break;
        case ipHidden:
            // Only the value 1 hides; "\v0" and any other value show text again unless it is a
            // deletion.
            FTextHidden = value == 1;
            UpdateHidden();
            break;
        // The document as accepted: deletions go, insertions ("\revised") stay.
        case ipDeleted:
            FDeleted = value != 0;
            UpdateHidden();
            break;
        case ipAlignLeft:
        case ipAlignCenter:
        case ipAlignRight:
        case ipAlignJustify:
            // The alignment number passed is the keyword's value, so each alignment word relies on
            // its table default.
            FBuilder->SetAlignment(static_cast<std::uint8_t>(value));
            break;
        case ipParagraphDefault:
            FBuilder->ResetParagraphFormat();
            // "\pard" also ends the paragraph's Word list item and resets the "\pn" numbering to
            // decimal from 0.
            FItemList = FItemLevel = 0;
            FPnFormat = kListDecimal;
            FPnStart = 0;
            break;
        case ipFontSize:
            if (FRichSink != nullptr) FRichSink->FontSize(value);
            // The value is in half points: "\fs24" gives size 12, and "\fs25" also 12.
            if (gates.Contains(opFontSize)) FBuilder->SetFontSize(value / 2);
            break;
        case ipColor:
            if (gates.Contains(opFontColor)) ColorStep(code, value);
            break;
        case ipBackground:
            if (gates.Contains(opFontBGColor)) ColorStep(code, value);
            break;
        case ipHighlight:
            if (gates.Contains(opFontHLColor)) ColorStep(code, value);
            break;
        case ipDefaultFont:
            // Kept so CompleteFontTable can name the default font once the table is read.
            FDefaultFont = value;
            if (FRichSink != nullptr) FRichSink->DefaultFont(value);
            break;
        case ipSuper:
            FBuilder->SetSuperscript(value > 0);
            break;
        case ipSub:
            FBuilder->SetSubscript(value > 0);
            break;
        case ipNoSuperSub:
            FBuilder->SetSuperscript(false);
            FBuilder->SetSubscript(false);
            break;
        case ipLanguage:
            // The language number is mapped to a code by LanguageCode.
            FBuilder->SetLanguage(LanguageCode(value));
            break;
        case ipLtrChar:
            FBuilder->SetCharDirection(0);
            break;
        case ipRtlChar:
            FBuilder->SetCharDirection(1);
            break;
        case ipLtrPar:
            FBuilder->SetParagraphDirection(0);
            break;
        case ipRtlPar:
            FBuilder->SetParagraphDirection(1);
            break;
        case ipUnicode:
            UnicodeStep(value);
            break;
        case ipEndnote:
            // Marks the note only while a note is being read.
            if (FNoteDepth > 0) FBuilder->MarkEndnote();
            break;
        case ipRowDefaults:
        case ipCellBoundary:
        case ipCellMergeFirst:
        case ipCellMerged:
        case ipInTable:
        case ipTableDepth:
        case ipBorderOwner:
        case ipBorderStyle:
        case ipBorderWidth:
            // The rich sink hears of tables even when tables are not converted.
            if (FRichSink != nullptr && (code == ipInTable || (code == ipTableDepth && value > 0)))
                FRichSink->Note(TQxNote::Table);
            if (FConverter.ConvertTables()) TableStep(code, value);
            break;
        // Negative counts make no sense and would never end a skip.
        case ipUnicodeSkip:
            FUnicodeSkip = std::max(value, 0);
            break;
        default:
            break;
    }
}

// The colour table as read, one "#rrggbb" string per ";" entry, in index order.
std::vector<std::string> TQxReader::ColorTable() const {
    std::vector<std::string> table;
    for (const TRgb& c : FColors) table.push_back(HexColor(c.Red, c.Green, c.Blue));
    return table;
}

// Maps a colour index to its "#rrggbb" and passes it to the builder as font, background or
// highlight colour.
void TQxReader::ColorStep(int code, std::int64_t v) {
    // A valid index is 0 up to the table size less one; with three entries "\cf3" is not valid.
    const bool valid = v >= 0 && static_cast<std::uint64_t>(v) < FColors.size();
    std::string color;
    if (valid) {
        const TRgb& c = FColors[static_cast<std::size_t>(v)];
        color = HexColor(c.Red, c.Green, c.Blue);
    }
    if (code == ipColor) {
        // A text colour falls back to the default font colour when there is no table or the index
        // is not in it.
        const std::string& fallback = FConverter.OptionsOptimize().DefaultFontColor();
        if (FColors.empty()) {
            FBuilder->SetFontColor(fallback);
        } else if (valid) {
            FBuilder->SetFontColor(color);
        } else {
            FConverter.LogMessage(logWarning, "Color " + std::to_string(v) + " not found");
            FBuilder->SetFontColor(fallback);
        }
        return;
    }
    std::string value;
    // Background and highlight index 0 means none and gives an empty colour, as does an empty
    // table or an index not in it.
    if (v != 0 && !FColors.empty()) {
        if (valid)
            value = color;
        else
            FConverter.LogMessage(logWarning, "Color " + std::to_string(v) + " not found");
    }
    if (code == ipBackground)
        FBuilder->SetBackgroundColor(value);
    else
        FBuilder->SetHighlightColor(value);
}

// Writes one UTF-16 code unit from a Unicode escape, then drops the next FUnicodeSkip fallback
// characters.
void TQxReader::UnicodeStep(std::int64_t v) {
    // Negative values are the unsigned unit less 65536: -3913 gives 61623; 0 gives unit 0.
    const auto unit = static_cast<char16_t>(v > 0 ? v : v + 65536);
    FBuilder->WriteText(std::u16string_view(&unit, 1));
    // FSkipLeft is counted down by CharacterStep in the text and keeps Parse off its plain-text
    // fast path until the fallback is passed.
    FSkipLeft = FUnicodeSkip;
}

// Acts on a special control word; in a skipped group only "\bin" acts, since its data bytes must
// still be counted off.
void TQxReader::SpecialStep(int code) {
    if (code != ipfBin && FDestination == rdsSkip) return;
    switch (code) {
        case ipfBin:
            // "\bin0" has no data: nothing to read in binary.
            FBinaryCount = FLastParameter;
            if (FBinaryCount > 0) FInternalState = 1;
            break;
        case ipfHex:
            // The next two non-control bytes in Parse form one character.
            FInternalState = 2;
            break;
        case ipfSkipUnlisted:
            // Translate reads and clears the flag on the very next control word.
            FSkipUnlisted = true;
            break;
        case ipfPlain:
            if (FDestination == rdsNormal) {
                // "\plain" resets character formatting and the hidden and deleted flags only in
                // the text.
                FBuilder->ResetCharacterFormat();
                FTextHidden = FDeleted = false;
            }
            break;
        // Everything up to the next backslash is dropped, braces included.
        case ipfDropToBackslash:
            while (FPos < FInput.size() && FInput[FPos] != '\\') ++FPos;
            break;
        case ipfLineBreak:
            // Only the text gets line breaks, and hidden text none.
            if (FDestination == rdsNormal && !FBuilder->GetHidden()) {
                // The converter's line-break markup goes into the document as encoded markup,
                // outside any run; a new run follows it.
                FBuilder->GetDocument()->AppendEncoded(Cp1252ToUtf16(FConverter.LineBreakMarkup()));
                FBuilder->StartRun();
            }
            break;
        case ipfBullet:
            // "\bullet" writes U+00B7.
            if (FDestination == rdsNormal) FBuilder->WriteText(u"\u00B7");
            break;
        case ipfCell:
            if (FRichSink != nullptr && FDestination == rdsNormal) FRichSink->Note(TQxNote::Table);
            // Without table conversion a cell end becomes a tab, written through CharacterStep.
            if (!FConverter.ConvertTables())
                CharacterStep(9);
            else if (FDestination == rdsNormal)
                FBuilder->EndTableCell();
            break;
        case ipfRow:
            if (FRichSink != nullptr && FDestination == rdsNormal) FRichSink->Note(TQxNote::Table);
            // Without table conversion a row end becomes a line break.
            if (!FConverter.ConvertTables())
                SpecialStep(ipfLineBreak);
            else if (FDestination == rdsNormal)
                FBuilder->EndTableRow(1, FCellDefs[1]);
            break;
        case ipfNestRow:
            if (FConverter.ConvertTables() && FDestination == rdsNormal) {
                // A nested row ends at the paragraph's current depth with that depth's cell
                // definitions.
                const std::uint8_t depth = std::max<std::uint8_t>(FBuilder->GetTableDepth(), 1);
                FBuilder->EndTableRow(depth, FCellDefs[depth]);
            }
            break;
        default:
            throw EKestError("Bad table (1)");
    }
}

// Sends one character byte to the current destination: text, font name, colour entry end, field
// instruction, bookmark name, style name or picture hex.
void TQxReader::CharacterStep(std::uint8_t b) {
    switch (FDestination) {
        case rdsFontTable:
            // The name gathers every byte up to the entry's end; CompleteFontEntry takes the part
            // before the first ";".
            FPendingFontName += static_cast<char>(b);
            // Entries written without groups of their own (the Mac's Cocoa
            // writer) each end with their ";".
            if (b == ';' && FDepth == FFontTableDepth && FConverter.KeepUngroupedFonts()) CompleteFontEntry();
            break;
        case rdsColorTable:
            if (b == ';') {
                // Each ";" files one colour with the components read since the last one; ";" alone
                // files 0, 0, 0.
                FColors.push_back({FRed, FGreen, FBlue});
                FRed = FGreen = FBlue = 0;
            }
            break;
        case rdsNormal:
            // Fallback characters after a Unicode escape are counted off here, one per byte.
            if (FSkipLeft > 0) {
                --FSkipLeft;
            } else {
                FBuilder->WriteChar(b);
            }
            break;
        case rdsFieldInstruction:
            FFieldInstruction += static_cast<char>(b);
            break;
        case rdsBookmark:
            if (FBookmarkName.size() < kMaxBookmarkName) FBookmarkName += static_cast<char>(b);
            break;
        case rdsStyleSheet:
            if (!FConverter.ConvertHeadings()) break;
            if (b == ';')
                CompleteStyle();
            else if (FStyleName.size() < kMaxBookmarkName)
                FStyleName += static_cast<char>(b);
            break;
        case rdsPicture:
            if (!FConverter.ConvertPictures()) break;
            // Two hex characters make one picture byte: "3f" gives 63.
            FPictureHex += static_cast<char>(b);
            if (--FPictureCounter <= 0) {
                if (IQxPictureAdapter* adapter = Adapter()) {
                    const int hi = HexDigit(FPictureHex[0]);
                    // A pair with a non-hex character throws and ends the conversion.
                    const int lo = FPictureHex.size() > 1 ? HexDigit(FPictureHex[1]) : -1;
                    if (hi < 0 || lo < 0) throw EKestError("'$" + FPictureHex + "' is not a valid integer value");
                    adapter->AddByte(static_cast<std::uint8_t>(hi * 16 + lo));
                }
                // The pair restarts even when no adapter is set.
                FPictureCounter = 2;
                FPictureHex.clear();
            }
            break;
        default:
            break;
    }
}

// Opens a group: saves writer and reader state to restore at its "}".
void TQxReader::HandleGroupStart() {
    // Past kMaxDepth groups are only counted; their braces pass without saving state, and the
    // damage is logged once per overflow.
    if (FDepth >= kMaxDepth) {
        if (FOverflowDepth == 0)
            Damage("Groups nested deeper than " + std::to_string(kMaxDepth) +
                       "; their text keeps the formatting of the group around them",
                   FPos - 1);
        ++FOverflowDepth;
        // Leaves hex reading so a byte after "{" is not taken as a hex digit.
        FInternalState = 0;
        return;
    }
    TReaderProperties saved;
    saved.Chr = FBuilder->GetCharacterProperties();
    saved.Par = FBuilder->GetParagraphProperties();
    saved.InternalState = FInternalState;
    saved.Destination = FDestination;
    saved.Hidden = FTextHidden;
    saved.Deleted = FDeleted;
    saved.UnicodeSkip = FUnicodeSkip;
    FStack.push_back(std::move(saved));
    // The new group starts outside any hex escape, while the saved state is restored when it
    // closes.
    FInternalState = 0;
    ++FDepth;
    if (FRichSink != nullptr) FRichSink->GroupStart();
}

// Closes a group: ends notes, font tables and pictures opened in it, places a bookmark, then
// restores the state saved at its "{".
void TQxReader::HandleGroupEnd() {
    // Groups past the depth limit have nothing saved, so closing one only counts down.
    if (FOverflowDepth > 0) {
        --FOverflowDepth;
        return;
    }
    --FDepth;
    // A note ends when the group that began it closes.
    if (FNoteDepth > 0 && FDepth < FNoteDepth) {
        FBuilder->EndNote();
        FNoteDepth = 0;
    }
    const TRtfDestination closing = FDestination;
    // Old-style pictures stop being skipped once the group that began them closes.
    if (FDepth < FNonShpPictDepth) FNonShpPictDepth = 0;
    // The outermost group closing ends the parse.
    if (FDepth <= 0) FConverter.SetStopParsing(true);
    // The font table's own group and its entry groups are told apart by depth,
    // counted from where the table starts: usually right inside the document
    // group, but some writers put it inside an "\upr" group.
    const bool tableClosed = closing == rdsFontTable && FDepth + 1 == FFontTableDepth;
    if (tableClosed) {
        CompleteFontEntry();
        CompleteFontTable();
    }
    // Closing an entry group completes the entry read in it.
    if (closing == rdsFontTable && FDepth == FFontTableDepth) CompleteFontEntry();
    if (closing == rdsPicture && FConverter.ConvertPictures()) {
        if (IQxPictureAdapter* adapter = Adapter()) {
            adapter->EndPicture();
            FBuilder->GetDocument()->AppendEncoded(Cp1252ToUtf16(adapter->GetHtml()));
        }
    }
    // A bookmark in the text leaves its anchor where it starts (only links
    // lead to anchors, and they come with ConvertHyperlinks).
    if (closing == rdsBookmark && FConverter.ConvertHyperlinks() && !FStack.empty() &&
        FStack.back().Destination == rdsNormal)
        FBuilder->WriteBookmark(Cp1252ToUtf16(Trim(FBookmarkName)));
    // Restoring needs a saved state; after the outermost group or on unmatched "}" nothing is
    // restored.
    if (FDepth > 0 && !FStack.empty()) {
        const TReaderProperties& saved = FStack.back();
        if (FRichSink != nullptr) FRichSink->GroupEnd();
        FBuilder->SetCharacterProperties(saved.Chr);
        FBuilder->SetParagraphProperties(saved.Par);
        // A paragraph still numbered is kept in its list after the restore.
        if (FBuilder->GetNumbering()) FBuilder->SetInList(true);
        FTextHidden = saved.Hidden;
        FDeleted = saved.Deleted;
        UpdateHidden();
        FUnicodeSkip = saved.UnicodeSkip;
        // Hex state and destination come back, so a skipped group's end returns to the enclosing
        // destination.
        FInternalState = saved.InternalState;
        FDestination = saved.Destination;
        FStack.pop_back();
        // After the font table the text starts in the default font it names.
        if (tableClosed) FBuilder->SetFontName(FBuilder->GetDefaultFontName());
    }
}

// Files one font-table entry from the name and family, number and charset gathered for it, then
// resets them for the next.
void TQxReader::CompleteFontEntry() {
    // Only the text before the first ";" counts; a name without ";" is taken whole.
    std::string name = FPendingFontName.substr(0, FPendingFontName.find(';'));
    name = std::string(Trim(name));
    const bool nameless = name.empty();
    // The converter may replace the name; the rich sink still gets the name as written.
    FConverter.ReplaceFontName(name);
    // A name with a space is quoted: "Times New Roman" with family 1 becomes "'Times New
    // Roman',serif".
    if (name.find(' ') != std::string::npos) name = "'" + name + "'";
    if (FPendingFamily == 1 || FPendingFamily == 4)
        name += ",serif";
    else if (FPendingFamily == 2)
        name += ",sans-serif";
    // A nameless entry (what closing the table after its last entry group
    // leaves pending) is no font: keeping it would hide "Font table is empty"
    // and give an empty family instead of the default font.
    if (!nameless && FFontIndex.find(FPendingFont) == FFontIndex.end()) {
        // A number already filed keeps its first entry; a later one with the same number is
        // dropped.
        if (FRichSink != nullptr)
            FRichSink->FontEntry({FPendingFont,
                                  std::string(Trim(FPendingFontName.substr(0, FPendingFontName.find(';')))),
                                  FPendingFamily, FPendingCharset});
        FFontIndex.emplace(FPendingFont, FFonts.size());
        FFonts.push_back({FPendingFont, TFontDescriptor{std::move(name), FPendingCharset}});
    }
    FPendingFontName.clear();
    FPendingFamily = 0;
    // The next entry's charset defaults to the document's.
    FPendingCharset = FBuilder->GetDocumentCharset();
}

// Runs when the font table closes: passes each stored name through ReplaceFontName again, or files
// the default font as number 0 when no entry was read, then sets the builder's default font.
void TQxReader::CompleteFontTable() {
    if (!FFonts.empty()) {
        for (auto& [number, font] : FFonts) FConverter.ReplaceFontName(font.Name);
    } else {
        FConverter.LogMessage(logWarning, "Font table is empty");
        FFontIndex.emplace(0, 0);
        FFonts.push_back({0, TFontDescriptor{FConverter.OptionsOptimize().DefaultFontName(), 0}});
    }
    // The default font comes from the document's default font number; an unknown number logs a
    // warning and uses the default name.
    FBuilder->SetDefaultFontName(FontNameOf(FDefaultFont));
}

const TFontDescriptor* TQxReader::FindFont(std::int64_t n) const {
    // Numbers outside 32 bits are cut to 32 bits before the lookup.
    auto it = FFontIndex.find(static_cast<std::int32_t>(n));
    return it == FFontIndex.end() ? nullptr : &FFonts[it->second].second;
}

// Returns a font's name, or logs a warning and returns the default font name for a number the
// table lacks.
std::string TQxReader::FontNameOf(std::int64_t n) {
    if (const TFontDescriptor* font = FindFont(n)) return font->Name;
    FConverter.LogMessage(logWarning, "Font " + std::to_string(n) + " not found");
    return FConverter.OptionsOptimize().DefaultFontName();
}

// A number the table lacks gives the document charset.
std::int32_t TQxReader::FontCharsetOf(std::int64_t n) const {
    const TFontDescriptor* font = FindFont(n);
    return font != nullptr ? font->Charset : FBuilder->GetDocumentCharset();
}

}  // namespace kl
