#include "converter/tools/Rtf2xhtmlTool.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/Cp1252.h"
#include "common/KestError.h"
#include "converter/Converter.h"
#include "converter/OptionNames.h"
#include "converter/tools/FdWriter.h"
#include "converter/tools/InputFile.h"

namespace kl {
namespace {

void PrintHelp(TFdWriter& out, const TQxBase& converter) {
    out.Write(
        "Usage: rtf2xhtml [--set Name=Value]... [FILE | -]\n"
        "Converts the RTF text of FILE (standard input when FILE is - or missing)\n"
        "to XHTML/HTML on standard output; log lines go to standard error.\n"
        "Exit status 0, or 1 when the conversion logged an error, the file changed\n"
        "while it was read or the output could not be written.\n"
        "\n"
        "  --set Name=Value   set an option (may be repeated); nested options as\n"
        "                     OptionsHead.DocumentTitle=..., enumerations by value\n"
        "                     name (DocumentType=dtHTML_401_Strict), sets as comma\n"
        "                     lists (HyperlinkOptions=[hoUseHyperlinkList,hoRequireHTTP]);\n"
        "                     list options get one line per --set\n"
        "                     (--set \"HyperlinkList=Home page=index.html\"),\n"
        "                     an empty value empties the list\n"
        "  --verbose          also the converter's information and debug lines\n"
        "  --help             this text\n"
        "\n"
        "Unlike the component, rtf2xhtml converts tables, lists, headings, notes\n"
        "and Mac font tables (ConvertTables, ConvertCellFormats, ConvertLists,\n"
        "ConvertHeadings, ConvertNotes and KeepUngroupedFonts are true).\n"
        "\n"
        "Options and their current values:\n");
    out.Write(DescribeOptions(converter));
}

}  // namespace

void EnableDocumentStructure(TQxBase& converter) {
    converter.SetConvertTables(true);
    converter.SetConvertCellFormats(true);
    converter.SetConvertLists(true);
    converter.SetConvertHeadings(true);
    converter.SetConvertNotes(true);
    converter.SetKeepUngroupedFonts(true);
}

int RunRtf2Xhtml(const std::vector<std::string>& args, int in, TFdWriter& out, TFdWriter& err) {
    TKWQuenbyXHTML converter;
    // The tool reads what documents hold: the component's additions that are
    // off by default are on here (--set turns them off).
    EnableDocumentStructure(converter);
    bool errorLogged = false;
    bool verbose = false;
    // Progress lines ("Start wrapping") are noise in a pipeline: warnings and
    // errors only, unless asked for.
    converter.OnLog = [&](TObject*, TLogLevel level, const std::string& text) {
        if (level >= logError) errorLogged = true;
        if (level < logWarning && !verbose) return;
        err.Write(std::string(EnumName(level)) + ": " + Cp1252ToUtf8(text) + '\n');
        err.Flush();
    };
    std::string file;
    bool haveFile = false;
    try {
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (a == "--help" || a == "-h") {
                PrintHelp(out, converter);
                return out.Flush() ? 0 : 1;
            }
            if (a == "--verbose" || a == "-v") {
                verbose = true;
                continue;
            }
            std::string assignment;
            if (a == "--set") {
                if (i + 1 >= args.size()) throw EKestError("--set needs Name=Value");
                assignment = args[++i];
            } else if (a.starts_with("--set=")) {
                assignment = a.substr(6);
            } else if (a.size() > 1 && a[0] == '-') {
                throw EKestError("Unknown argument \"" + a + "\" (try --help)");
            } else {
                if (haveFile) throw EKestError("Only one input file may be given");
                file = a;
                haveFile = true;
                continue;
            }
            const auto eq = assignment.find('=');
            if (eq == std::string::npos) throw EKestError("--set needs Name=Value, not \"" + assignment + "\"");
            SetOptionByName(converter, assignment.substr(0, eq), assignment.substr(eq + 1));
        }
        std::string standardInput;
        std::unique_ptr<TInputFile> input;
        if (!haveFile || file == "-")
            standardInput = ReadAllFromFd(in, "standard input");
        else
            input = std::make_unique<TInputFile>(file);
        const std::string_view rtf = input ? input->Bytes() : std::string_view(standardInput);
        // The converter's text is Windows-1252 (markup is plain ASCII); a
        // Linux terminal or file wants UTF-8, as the option values came in.
        // It is written as it is made: a big document's text is never held.
        converter.Convert(rtf, [&out](std::string_view piece) {
            const bool ascii =
                std::all_of(piece.begin(), piece.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
            if (ascii)
                out.Write(piece);
            else
                out.Write(Cp1252ToUtf8(piece));
        });
        // What was converted is not the file: part of it read as zero bytes.
        if (input && input->Changed()) {
            err.Write("rtf2xhtml: \"" + file + "\" changed while it was read\n");
            return 1;
        }
        // A full disk or a closed pipe must not pass for a converted file.
        if (!out.Flush()) {
            err.Write(std::string("rtf2xhtml: cannot write the output: ") + std::strerror(out.Error()) + '\n');
            return 1;
        }
    } catch (const std::exception& e) {
        err.Write(std::string("rtf2xhtml: ") + e.what() + '\n');
        return 1;
    }
    return errorLogged ? 1 : 0;
}

}  // namespace kl
