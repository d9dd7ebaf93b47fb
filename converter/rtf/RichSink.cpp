/*
 * Chooses which note, if any, the reader reports to a rich sink for control words it skips.
 * Unknown words are matched by exact name or by the "brdr" and "ul" prefixes; known destinations
 * are matched first by their kind, then by keyword.
 */
#include "converter/rtf/RichSink.h"

#include <algorithm>
#include <array>

namespace kl {
namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Paragraph and character formatting the reader ignores and a reader of the
// text would see: spacing, tab stops, borders, shading, effects.
constexpr std::array<std::string_view, 34> kFormattingWords = {
    "sb",      "sa",         "sl",    "slmult", "sbauto", "saauto", "tx",   "tb",   "tqr",
    "tqc",     "tqdec",      "tldot", "tlhyph", "tlul",   "tlth",   "tleq", "box",  "shading",
    "cbpat",   "cfpat",      "caps",  "scaps",  "outl",   "shad",   "embo", "impr", "expnd",
    "expndtw", "charscalex", "ulw",   "uld",    "uldash", "ulwave", "ulth",
};

}  // namespace

std::optional<TQxNote> NoteOfUnknownWord(std::string_view keyword) {
    if (keyword == "object" || keyword == "shp" || keyword == "shpgrp" || keyword == "do") return TQxNote::Object;
    if (keyword == "shppict") return TQxNote::Picture;
    if (keyword == "atnid" || keyword == "atrfstart") return TQxNote::Comment;
    // The prefix match catches every underline and border variant, such as "ulhwave" or "brdrcf",
    // without listing each.
    if (StartsWith(keyword, "brdr") || StartsWith(keyword, "ul")) return TQxNote::Formatting;
    if (std::find(kFormattingWords.begin(), kFormattingWords.end(), keyword) != kFormattingWords.end())
        return TQxNote::Formatting;
    return std::nullopt;
}

std::optional<TQxNote> NoteOfDestination(std::string_view keyword, TRtfDestination destination) {
    // Kind comes before name, so a picture, footnote, style sheet or info group is noted whatever
    // keyword opened it.
    switch (destination) {
        case rdsPicture:
            return TQxNote::Picture;
        case rdsFootnote:
            return TQxNote::Footnote;
        case rdsStyleSheet:
        case rdsInfo:
            return TQxNote::Formatting;
        default:
            break;
    }
    // Covers header, headerf, headerl, headerr and the matching footer words, which the keyword
    // table marks as skipped.
    if (StartsWith(keyword, "header") || StartsWith(keyword, "footer")) return TQxNote::HeaderFooter;
    if (keyword == "annotation") return TQxNote::Comment;
    return std::nullopt;
}

}  // namespace kl
