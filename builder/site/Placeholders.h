// Text operations of the builder: placeholder replacement, the HTML and feed
// encodings, and the date formats of pages and feeds. All text is
// Windows-1252 bytes held in std::string.
#pragma once

#include <string>
#include <string_view>

#include "common/DateTime.h"

namespace kl {

// Position of `needle` in `text` at or after `from`, ASCII letters compared
// without regard to case; npos when absent. An empty needle is never found.
[[nodiscard]] std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t from = 0) noexcept;

// Replaces every occurrence of `placeholder` (case ignored) by `replacement`
// in one left-to-right pass; inserted text is not scanned again.
// Returns true when something was replaced.
bool ReplaceNoCase(std::string& text, std::string_view placeholder, std::string_view replacement);

// Replaces every occurrence with exact case (one pass, no rescan).
bool ReplaceExact(std::string& text, std::string_view from, std::string_view to);

// Bytes below 128 unchanged (also "<", ">" and "&"); byte 153 -> "&#8482;";
// every other byte above 127 -> "&#" + its value + ";".
[[nodiscard]] std::string HtmlEncode(std::string_view text);

// Database text made safe to stand in markup while real markup in it stays:
// an "&" that starts no character or entity reference becomes "&amp;", a "<"
// that starts no tag, comment or CDATA section becomes "&lt;", and control
// bytes other than tab, CR and LF are dropped (no XML document may hold them).
[[nodiscard]] std::string MarkupSafeText(std::string_view text);

// Control bytes other than tab, CR and LF dropped.
[[nodiscard]] std::string WithoutControlBytes(std::string_view text);

// Every "&" as "&amp;": a page name placed in an attribute.
[[nodiscard]] std::string AttributeAmpersands(std::string_view text);

// Text for an XML file declared ISO-8859-1: "&", "<", ">" and '"' escaped,
// bytes 128-159 as references to their Windows-1252 characters, bytes
// 160-255 as references, control characters other than tab and line
// breaks dropped (XML has no form for them).
[[nodiscard]] std::string XmlEncode(std::string_view text);

// "yyyy-mm-dd", "yyyy-mm-dd hh:nn" and "hh:nn" of a date-time.
[[nodiscard]] std::string FormatDate(TDateTime value);
[[nodiscard]] std::string FormatDateTimeMinutes(TDateTime value);
[[nodiscard]] std::string FormatTimeMinutes(TDateTime value);
// "yyyy-mm-ddThh-nn-ss" (the "%TIMESTAMP_UTC%" form).
[[nodiscard]] std::string FormatDateTimeDashed(TDateTime value);
// "yyyy-mm-ddThh:nn:ss.zzz" followed by "Z" for offset 0, else "+hh:nn" or
// "-hh:nn" (minutes east of UTC).
[[nodiscard]] std::string FormatFeedTime(TDateTime local, int offsetMinutes);

// Trims bytes 0..32 at both ends.
[[nodiscard]] std::string TrimText(std::string_view text);

// Last path component (after the last "/" or "\").
[[nodiscard]] std::string ExtractFileName(std::string_view path);
// Extension with its dot, ASCII lower-cased ("" when none).
[[nodiscard]] std::string LowerExtension(std::string_view path);

}  // namespace kl
