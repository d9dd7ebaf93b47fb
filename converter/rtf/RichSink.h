// The reader's optional second listener, for an editor: what the document
// builder's records lose (sizes in half-points, fonts as written, field
// instructions) and notes of what the reader drops or ignores. With no sink
// set the reader behaves exactly as without this file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "converter/rtf/RtfKeywords.h"

namespace kl {

// What the reader leaves out of the document that an editor must not lose
// unknowingly. Formatting: spacing, tab stops, borders, shading, style sheets,
// document information and character effects neither page nor editor shows.
enum class TQxNote : std::uint8_t {
    Picture,
    Table,
    Footnote,
    HeaderFooter,
    HiddenText,
    Field,
    Object,
    Comment,
    Formatting,
};

// One font table entry as written.
struct TQxFontEntry {
    std::int32_t Number = 0;
    std::string Name;          // as written (Windows-1252 bytes), trimmed, before any replacement
    std::uint8_t Family = 0;   // 0 \fnil, 1 \froman, 2 \fswiss, 3 \fmodern, 4 \fscript, 5 \fdecor, 6 \ftech, 7 \fbidi
    std::int32_t Charset = 0;  // \fcharset
};

class IQxRichSink {
public:
    virtual ~IQxRichSink() = default;
    // A group the reader saves its state for opens, or closes. GroupEnd comes
    // before the reader gives the builder back the group's outer properties.
    virtual void GroupStart() = 0;
    virtual void GroupEnd() = 0;
    // The font table: each entry once (the first of a number), then "\deff".
    virtual void FontEntry(const TQxFontEntry& font) = 0;
    virtual void DefaultFont(std::int32_t number) = 0;
    // "\f" and "\fs" in the text, as written.
    virtual void Font(std::int32_t number) = 0;
    virtual void FontSize(std::int32_t halfPoints) = 0;
    // A field's result starts in the text; `instruction` is its "\fldinst"
    // text as read (empty when it had none).
    virtual void FieldResult(std::string_view instruction) = 0;
    // Something the reader drops or ignores.
    virtual void Note(TQxNote note) = 0;
};

// The note for a control word the reader does not know, met in the text;
// none for words that change nothing a reader sees (view settings, default
// languages, page layout...).
[[nodiscard]] std::optional<TQxNote> NoteOfUnknownWord(std::string_view keyword);

// The note for a destination the reader knows, opened in the text.
[[nodiscard]] std::optional<TQxNote> NoteOfDestination(std::string_view keyword, TRtfDestination destination);

}  // namespace kl
