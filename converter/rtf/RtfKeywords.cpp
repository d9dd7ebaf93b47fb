/*
 * Holds the fixed table of RTF control words, each with a number, a flag, a token kind and a
 * kind-specific value (character code, destination, special action, family number or property),
 * and looks words up through a hash index over it that is built at compile time. The index is
 * filled by a constexpr lambda from FNV-1a hashes, so a lookup is one hash plus a linear probe
 * that stops at the first empty slot. FindKeyword returns a pointer into the static table or null,
 * and KeywordTable exposes the whole table in its declared order for callers that iterate over it.
 */
#include "converter/rtf/RtfKeywords.h"

#include <array>

namespace kl {
namespace {

// The keyword table. "ansicpg", "pc", "pca", "deleted", "fldinst" and
// "nonshppict" are ours, as are the table words ("trowd", "cellx", "clmgf",
// "clmrg", "intbl", "itap", "nestcell", "nestrow", "nesttableprops"), read
// with ConvertTables, and the list words ("list", "listlevel", "levelnfc",
// "levelstartat", "listid", "listoverride", "ls", "ilvl", "listtext", the
// "pn" formats and "pnstart"), read with ConvertLists, and "s" and
// "outlinelevel", read with ConvertHeadings, and "ftnalt", read with ConvertNotes, and
// the border words, read with ConvertTables for the borders of cells: the
// document's code page, the instruction of a field (whose HYPERLINK address
// the result text links to), and the fallback copy of a picture that word
// processors write after the real one (read, it would show every picture twice).
constexpr TTokenDef kKeywords[] = {
    // characters
    {"par", 0, false, tkCharacter, 10},
    {"\n", 0, false, tkCharacter, 10},
    {"\r", 0, false, tkCharacter, 10},
    {"tab", 0, false, tkCharacter, 9},
    {"{", 0, false, tkCharacter, 123},
    {"}", 0, false, tkCharacter, 125},
    {"\\", 0, false, tkCharacter, 92},
    {"~", 0, false, tkCharacter, 160},
    {"ldblquote", 0, false, tkCharacter, 34},
    {"rdblquote", 0, false, tkCharacter, 34},
    {"lquote", 0, false, tkCharacter, 39},
    {"rquote", 0, false, tkCharacter, 39},
    {"emdash", 0, false, tkCharacter, 45},
    {"endash", 0, false, tkCharacter, 45},
    {"emspace", 0, false, tkCharacter, 32},
    {"enspace", 0, false, tkCharacter, 32},
    // destinations
    {"fonttbl", 0, false, tkDestination, rdsFontTable},
    {"filetbl", 0, false, tkDestination, rdsFileTable},
    {"colortbl", 0, false, tkDestination, rdsColorTable},
    {"stylesheet", 0, false, tkDestination, rdsStyleSheet},
    {"revtbl", 0, false, tkDestination, rdsRevisionTable},
    {"listtable", 0, false, tkDestination, rdsListTable},
    {"listoverridetable", 0, false, tkDestination, rdsListTable},
    {"template", 0, false, tkDestination, rdsTemplate},
    {"bkmkstart", 0, false, tkDestination, rdsBookmark},
    {"info", 0, false, tkDestination, rdsInfo},
    {"upr", 0, false, tkDestination, rdsUnicodeGroup},
    {"pn", 0, false, tkDestination, rdsNumbering},
    {"pict", 0, false, tkDestination, rdsPicture},
    {"pntext", 0, false, tkDestination, rdsSkip},
    {"file", 0, false, tkDestination, rdsSkip},
    {"footer", 0, false, tkDestination, rdsSkip},
    {"footerf", 0, false, tkDestination, rdsSkip},
    {"footerl", 0, false, tkDestination, rdsSkip},
    {"footerr", 0, false, tkDestination, rdsSkip},
    {"header", 0, false, tkDestination, rdsSkip},
    {"headerf", 0, false, tkDestination, rdsSkip},
    {"headerl", 0, false, tkDestination, rdsSkip},
    {"headerr", 0, false, tkDestination, rdsSkip},
    {"footnote", 0, false, tkDestination, rdsFootnote},
    {"author", 0, false, tkDestination, rdsSkip},
    {"annotation", 0, false, tkDestination, rdsSkip},
    {"bkmkend", 0, false, tkDestination, rdsSkip},
    {"field", 0, false, tkDestination, rdsField},
    {"docvar", 0, false, tkDestination, rdsSkip},
    {"fldrslt", 0, false, tkDestination, rdsFieldResult},
    {"fldinst", 0, false, tkDestination, rdsFieldInstruction},
    {"nonshppict", 0, false, tkDestination, rdsNonShpPict},
    {"nesttableprops", 0, false, tkDestination, rdsNestTableProps},
    {"listtext", 0, false, tkDestination, rdsListText},
    // specials
    {"bin", 0, false, tkSpecial, ipfBin},
    {"'", 0, false, tkSpecial, ipfHex},
    {"*", 0, false, tkSpecial, ipfSkipUnlisted},
    {"plain", 0, false, tkSpecial, ipfPlain},
    {"clfts", 0, false, tkSpecial, ipfDropToBackslash},
    {"clw", 0, false, tkSpecial, ipfDropToBackslash},
    {"trfts", 0, false, tkSpecial, ipfDropToBackslash},
    {"trw", 0, false, tkSpecial, ipfDropToBackslash},
    {"line", 0, false, tkSpecial, ipfLineBreak},
    {"row", 0, false, tkSpecial, ipfRow},
    {"cell", 0, false, tkSpecial, ipfCell},
    {"nestcell", 0, false, tkSpecial, ipfCell},
    {"nestrow", 0, false, tkSpecial, ipfNestRow},
    {"bullet", 0, false, tkSpecial, ipfBullet},
    // font families
    {"fnil", 0, false, tkFontFamily, 0},
    {"froman", 0, false, tkFontFamily, 1},
    {"fswiss", 0, false, tkFontFamily, 2},
    {"fmodern", 0, false, tkFontFamily, 3},
    {"fscript", 0, false, tkFontFamily, 4},
    {"fdecor", 0, false, tkFontFamily, 5},
    {"ftech", 0, false, tkFontFamily, 6},
    {"fbidi", 0, false, tkFontFamily, 7},
    // properties
    {"ansi", 0, false, tkProperty, ipAnsi},
    {"mac", 0, false, tkProperty, ipMac},
    {"ansicpg", 1252, false, tkProperty, ipAnsiCodePage},
    {"pc", 437, true, tkProperty, ipPcCodePage},
    {"pca", 850, true, tkProperty, ipPcCodePage},
    {"li", 0, false, tkProperty, ipLeftIndent},
    {"ri", 0, false, tkProperty, ipRightIndent},
    {"fi", 0, false, tkProperty, ipFirstIndent},
    {"b", 1, false, tkProperty, ipBold},
    {"i", 1, false, tkProperty, ipItalic},
    {"ul", 1, false, tkProperty, ipUnderline},
    {"uldb", 1, false, tkProperty, ipUnderline},
    {"ulnone", 0, true, tkProperty, ipUnderline},
    {"strike", 1, false, tkProperty, ipStrike},
    {"v", 1, false, tkProperty, ipHidden},
    {"deleted", 1, false, tkProperty, ipDeleted},
    {"trowd", 0, false, tkProperty, ipRowDefaults},
    {"cellx", 0, false, tkProperty, ipCellBoundary},
    {"clmgf", 1, true, tkProperty, ipCellMergeFirst},
    {"clmrg", 2, true, tkProperty, ipCellMerged},
    {"intbl", 1, true, tkProperty, ipInTable},
    {"itap", 1, false, tkProperty, ipTableDepth},
    {"clbrdrt", 1, true, tkProperty, ipBorderOwner},
    {"clbrdrr", 2, true, tkProperty, ipBorderOwner},
    {"clbrdrb", 3, true, tkProperty, ipBorderOwner},
    {"clbrdrl", 4, true, tkProperty, ipBorderOwner},
    {"brdrt", 0, true, tkProperty, ipBorderOwner},
    {"brdrb", 0, true, tkProperty, ipBorderOwner},
    {"brdrl", 0, true, tkProperty, ipBorderOwner},
    {"brdrr", 0, true, tkProperty, ipBorderOwner},
    {"brdrbtw", 0, true, tkProperty, ipBorderOwner},
    {"brdrbar", 0, true, tkProperty, ipBorderOwner},
    {"box", 0, true, tkProperty, ipBorderOwner},
    {"trbrdrt", 0, true, tkProperty, ipBorderOwner},
    {"trbrdrl", 0, true, tkProperty, ipBorderOwner},
    {"trbrdrb", 0, true, tkProperty, ipBorderOwner},
    {"trbrdrr", 0, true, tkProperty, ipBorderOwner},
    {"trbrdrh", 0, true, tkProperty, ipBorderOwner},
    {"trbrdrv", 0, true, tkProperty, ipBorderOwner},
    {"chbrdr", 0, true, tkProperty, ipBorderOwner},
    {"brdrs", 1, true, tkProperty, ipBorderStyle},
    {"brdrth", 1, true, tkProperty, ipBorderStyle},
    {"brdrsh", 1, true, tkProperty, ipBorderStyle},
    {"brdrdb", 1, true, tkProperty, ipBorderStyle},
    {"brdrdot", 1, true, tkProperty, ipBorderStyle},
    {"brdrdash", 1, true, tkProperty, ipBorderStyle},
    {"brdrhair", 1, true, tkProperty, ipBorderStyle},
    {"brdrdashsm", 1, true, tkProperty, ipBorderStyle},
    {"brdrdashd", 1, true, tkProperty, ipBorderStyle},
    {"brdrdashdd", 1, true, tkProperty, ipBorderStyle},
    {"brdrdashdotstr", 1, true, tkProperty, ipBorderStyle},
    {"brdrtriple", 1, true, tkProperty, ipBorderStyle},
    {"brdrwavy", 1, true, tkProperty, ipBorderStyle},
    {"brdrwavydb", 1, true, tkProperty, ipBorderStyle},
    {"brdrengrave", 1, true, tkProperty, ipBorderStyle},
    {"brdremboss", 1, true, tkProperty, ipBorderStyle},
    {"brdrinset", 1, true, tkProperty, ipBorderStyle},
    {"brdroutset", 1, true, tkProperty, ipBorderStyle},
    {"brdrframe", 1, true, tkProperty, ipBorderStyle},
    {"brdrnone", 0, true, tkProperty, ipBorderStyle},
    {"brdrnil", 0, true, tkProperty, ipBorderStyle},
    {"brdrw", 0, false, tkProperty, ipBorderWidth},
    {"list", 0, true, tkProperty, ipListDefinition},
    {"listlevel", 0, true, tkProperty, ipListLevelDefinition},
    {"levelnfc", 0, false, tkProperty, ipLevelFormat},
    {"levelnfcn", 0, false, tkProperty, ipLevelFormat},
    {"levelstartat", 1, false, tkProperty, ipLevelStart},
    {"listid", 0, false, tkProperty, ipListId},
    {"listoverride", 0, true, tkProperty, ipListOverride},
    {"ls", 0, false, tkProperty, ipListOverrideIndex},
    {"ilvl", 0, false, tkProperty, ipListItemLevel},
    {"pndec", 0, true, tkProperty, ipPnFormat},
    {"pnucrm", 1, true, tkProperty, ipPnFormat},
    {"pnlcrm", 2, true, tkProperty, ipPnFormat},
    {"pnucltr", 3, true, tkProperty, ipPnFormat},
    {"pnlcltr", 4, true, tkProperty, ipPnFormat},
    {"pnstart", 1, false, tkProperty, ipPnStart},
    {"s", 0, false, tkProperty, ipParagraphStyle},
    {"outlinelevel", 0, false, tkProperty, ipOutlineLevel},
    {"ftnalt", 0, true, tkProperty, ipEndnote},
    {"ql", 0, true, tkProperty, ipAlignLeft},
    {"qc", 2, true, tkProperty, ipAlignCenter},
    {"qr", 1, true, tkProperty, ipAlignRight},
    {"qj", 3, true, tkProperty, ipAlignJustify},
    {"pard", 0, false, tkProperty, ipParagraphDefault},
    {"red", 0, false, tkProperty, ipRed},
    {"green", 0, false, tkProperty, ipGreen},
    {"blue", 0, false, tkProperty, ipBlue},
    {"fs", 0, false, tkProperty, ipFontSize},
    {"f", 0, false, tkProperty, ipFont},
    {"cf", 0, false, tkProperty, ipColor},
    {"fcharset", 0, false, tkProperty, ipFontCharset},
    {"cb", 0, false, tkProperty, ipBackground},
    {"chcbpat", 0, false, tkProperty, ipBackground},
    {"highlight", 0, false, tkProperty, ipHighlight},
    {"pnlvl", 10, false, tkProperty, ipListLevel},
    {"pnlvlbody", 10, true, tkProperty, ipListLevel},
    {"pnlvlblt", 11, true, tkProperty, ipListLevel},
    {"pnlvlcont", 0, false, tkProperty, ipListContinue},
    {"deff", 0, false, tkProperty, ipDefaultFont},
    {"super", 1, false, tkProperty, ipSuper},
    {"up", 1, false, tkProperty, ipSuper},
    {"sub", 1, false, tkProperty, ipSub},
    {"dn", 1, false, tkProperty, ipSub},
    {"nosupersub", 0, true, tkProperty, ipNoSuperSub},
    {"lang", 0, false, tkProperty, ipLanguage},
    {"ltrch", 1, true, tkProperty, ipLtrChar},
    {"rtlch", 1, true, tkProperty, ipRtlChar},
    {"ltrpar", 1, true, tkProperty, ipLtrPar},
    {"rtlpar", 1, true, tkProperty, ipRtlPar},
    {"u", 0, false, tkProperty, ipUnicode},
    {"uc", 0, false, tkProperty, ipUnicodeSkip},
    {"emfblip", 0, false, tkProperty, ipEmfBlip},
    {"pngblip", 0, false, tkProperty, ipPngBlip},
    {"jpegblip", 0, false, tkProperty, ipJpegBlip},
    {"macpict", 0, false, tkProperty, ipMacPict},
    {"wmetafile", 1, false, tkProperty, ipWmetafile},
    {"picw", 0, false, tkProperty, ipPicW},
    {"pich", 0, false, tkProperty, ipPicH},
    {"picwgoal", 0, false, tkProperty, ipPicWGoal},
    {"pichgoal", 0, false, tkProperty, ipPicHGoal},
};

// The entry count is fixed at compile time; the static_assert below keeps it within the one-byte
// slot encoding.
constexpr std::size_t kKeywordCount = std::size(kKeywords);

// The table as an open-addressing hash table, made by the compiler: a
// control word costs one hash and usually one comparison, and nothing is
// built when the program starts. A slot holds an entry's index + 1 (0: free).
constexpr std::size_t kSlotCount = 512;
// Two limits: index + 1 must fit in a uint8_t slot, with 0 reserved for free, and the table must
// stay under half full. That keeps probe runs short and leaves at least one slot always empty,
// which FindKeyword's loop needs in order to end on a miss.
static_assert(kKeywordCount < 255 && kKeywordCount * 2 < kSlotCount);

// Hashes the keyword bytes with 32-bit FNV-1a and keeps the low 9 bits; kSlotCount is a power of
// two (512 = 2^9), so the mask equals a modulo. Being constexpr, the same function builds kSlots
// at compile time and serves every lookup, so any change to it affects both together.
constexpr std::size_t KeywordSlot(std::string_view keyword) {
    // 2166136261 and 16777619 are the standard 32-bit FNV offset basis and prime.
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (const char c : keyword) {
        // XOR before multiply is what makes this FNV-1a rather than FNV-1; the cast to uint8_t
        // keeps bytes above 127 from sign-extending where char is signed.
        h ^= static_cast<std::uint8_t>(c);
        // The unsigned multiply wraps modulo 2^32, which the hash relies on.
        h *= 16777619u;
    }
    // For example, a hash ending in 0x3A5 lands in slot 0x1A5 (421).
    return h & (kSlotCount - 1);
}

// Fills the slot array at compile time by inserting entries in table order with linear probing: an
// entry that collides goes to the next free slot, wrapping from 511 to 0. Because insertion
// follows table order, a duplicate keyword would take a later slot in the same probe run, and
// FindKeyword would return the earlier entry.
constexpr auto kSlots = [] {
    // Value-initialised to all zeros, so every slot starts free.
    std::array<std::uint8_t, kSlotCount> slots{};
    for (std::size_t i = 0; i < kKeywordCount; ++i) {
        // Probing starts at the hash slot and moves one slot at a time, wrapping with the mask;
        // the search for a free slot always ends because fewer than half the slots are ever taken.
        std::size_t s = KeywordSlot(kKeywords[i].Keyword);
        while (slots[s] != 0) s = (s + 1) & (kSlotCount - 1);
        // Stores index + 1 so that 0 can mean free; entry 0 ("par") is stored as 1.
        slots[s] = static_cast<std::uint8_t>(i + 1);
    }
    return slots;
}();

}  // namespace

// Looks up a control word spelled as in the table (for example "par" or "'", without backslash or
// parameter) by probing from its hash slot until it finds an entry with the same text or an empty
// slot. The comparison is exact, so letter case matters, and the returned pointer refers to the
// static table and stays valid for the whole run.
const TTokenDef* FindKeyword(std::string_view keyword) {
    // Each probe reads the slot's index + 1 and subtracts 1; a hash collision only costs an extra
    // comparison.
    for (std::size_t s = KeywordSlot(keyword); kSlots[s] != 0; s = (s + 1) & (kSlotCount - 1))
        if (const TTokenDef& def = kKeywords[kSlots[s] - 1]; def.Keyword == keyword) return &def;
    // Reached only on an empty slot, which proves the word absent, since insertion never skips
    // over a free slot.
    return nullptr;
}

// The full table as a span over the static array in declaration order, with the character words
// first and "par" at index 0.
std::span<const TTokenDef> KeywordTable() noexcept { return kKeywords; }

}  // namespace kl
