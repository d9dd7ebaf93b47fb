// The rtf2xhtml tool: RTF file (or standard input) in, conversion out.
#pragma once

#include <string>
#include <vector>

namespace kl {

class TQxBase;
class TFdWriter;

// Switches on the options beyond the component's defaults that rtf2xhtml
// uses: ConvertTables, ConvertCellFormats, ConvertLists, ConvertHeadings,
// ConvertNotes, KeepUngroupedFonts.
void EnableDocumentStructure(TQxBase& converter);

// Runs the tool with `args` (without the program name). Reads the RTF file
// named by the one non-option argument ("-" or none: the descriptor `in`),
// writes the conversion to `out` as UTF-8 and the converter's warnings and
// errors to `err` (every log line with "--verbose"). Returns 0, or 1 when the
// command line is wrong, the file cannot be read or changed while it was
// read, the conversion logged an error or writing `out` failed (the system's
// message goes to `err`).
[[nodiscard]] int RunRtf2Xhtml(const std::vector<std::string>& args, int in, TFdWriter& out, TFdWriter& err);

}  // namespace kl
