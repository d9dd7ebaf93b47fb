#include "converter/rtf/FieldInstruction.h"

#include <cstdint>

#include "common/Cp1252.h"
#include "common/StringList.h"

namespace kl {

std::u16string HyperlinkTarget(std::string_view instruction) {
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < instruction.size() && static_cast<std::uint8_t>(instruction[i]) <= ' ') ++i;
    };
    auto readArgument = [&] {
        std::string arg;
        skipBlanks();
        if (i < instruction.size() && instruction[i] == '"') {
            ++i;
            while (i < instruction.size() && instruction[i] != '"') {
                if (instruction[i] == '\\' && i + 1 < instruction.size()) ++i;  // "\\" is one backslash
                arg += instruction[i++];
            }
            ++i;
        } else {
            while (i < instruction.size() && static_cast<std::uint8_t>(instruction[i]) > ' ') arg += instruction[i++];
        }
        return arg;
    };
    skipBlanks();
    constexpr std::string_view kHyperlink = "HYPERLINK";
    if (!SameTextAscii(instruction.substr(i, kHyperlink.size()), kHyperlink)) return {};
    i += kHyperlink.size();
    if (i < instruction.size() && static_cast<std::uint8_t>(instruction[i]) > ' ' && instruction[i] != '"') return {};
    std::string url, anchor;
    bool haveUrl = false;
    for (skipBlanks(); i < instruction.size(); skipBlanks()) {
        if (instruction[i] == '\\' && i + 1 < instruction.size()) {
            const char sw = instruction[i + 1];
            i += 2;
            if (sw == 'l')
                anchor = readArgument();
            else if (sw == 'o' || sw == 't')
                (void)readArgument();  // tooltip, target frame
            continue;
        }
        std::string arg = readArgument();
        if (!haveUrl) {
            url = std::move(arg);
            haveUrl = true;
        }
    }
    if (!anchor.empty()) url += "#" + anchor;
    return Cp1252ToUtf16(Trim(url));
}

}  // namespace kl
