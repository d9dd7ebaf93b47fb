// The rtf2xhtml tool: RTF file (or standard input) in, conversion out.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace kl {

// Runs the tool with `args` (without the program name). Reads the RTF file
// named by the one non-option argument ("-" or none: `in`), writes the
// conversion to `out` as UTF-8 and the converter's warnings and errors to
// `err` (every log line with "--verbose"). Returns 0, or 1 when the command
// line is wrong, the file cannot be read or changed while it was read, the
// conversion logged an error or `out` failed (the system's message goes to
// `err`).
class TQxBase;

// Switches on the options beyond the component's defaults that rtf2xhtml
// uses: ConvertTables, ConvertCellFormats, ConvertLists, ConvertHeadings,
// ConvertNotes, KeepUngroupedFonts.
void EnableDocumentStructure(TQxBase& converter);

[[nodiscard]] int RunRtf2Xhtml(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                               std::ostream& err);

}  // namespace kl
