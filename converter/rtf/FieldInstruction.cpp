/*
 * Takes the link address out of a HYPERLINK field instruction in one pass, with one cursor shared
 * by two local helpers: one skips blanks (any byte up to space), the other reads one quoted or
 * bare argument. The first non-switch argument becomes the address and a "\l" argument becomes the
 * bookmark, while "\o" and "\t" arguments are read and dropped. The result is trimmed and
 * converted from Windows-1252 to UTF-16.
 */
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
        // A switch is never an argument: "\\l \\o" has no bookmark.
        if (i < instruction.size() && instruction[i] == '\\') return arg;
        if (i < instruction.size() && instruction[i] == '"') {
            ++i;
            while (i < instruction.size() && instruction[i] != '"') {
                if (instruction[i] == '\\' && i + 1 < instruction.size()) ++i;  // "\\" is one backslash
                arg += instruction[i++];
            }
            // Steps past the closing quote; an unclosed quote leaves i one past the end, and every
            // later loop stops on its i < size test.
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
    // The word must end at a blank, a quote or the end of the text: "HYPERLINKS" gives nothing,
    // while HYPERLINK"x" is accepted.
    if (i < instruction.size() && static_cast<std::uint8_t>(instruction[i]) > ' ' && instruction[i] != '"') return {};
    std::string url, anchor;
    bool haveUrl = false;
    for (skipBlanks(); i < instruction.size(); skipBlanks()) {
        if (instruction[i] == '\\') {
            // At the end of the text next is '\0', which fails the letter test, so a trailing lone
            // backslash is dropped as a broken switch.
            const char next = i + 1 < instruction.size() ? instruction[i + 1] : '\0';
            if (!((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z'))) {
                // "\\l" and the like: a broken switch, never an address.
                while (i < instruction.size() && static_cast<std::uint8_t>(instruction[i]) > ' ') ++i;
                continue;
            }
            const char sw = static_cast<char>(next | 0x20);  // switches in any letter case
            i += 2;
            // With several "\l" switches the last one wins.
            if (sw == 'l')
                anchor = readArgument();
            else if (sw == 'o' || sw == 't')
                (void)readArgument();  // tooltip, target frame
            continue;
        }
        std::string arg = readArgument();
        // Only the first argument is the address; later bare words are read and discarded.
        if (!haveUrl) {
            url = std::move(arg);
            haveUrl = true;
        }
    }
    // What is left of a malformed switch ("\\" ...) is no address either.
    if (Trim(url).starts_with('\\')) url.clear();
    if (Trim(anchor).starts_with('\\')) anchor.clear();
    // Example: url " a.htm " and anchor "top" give "a.htm#top".
    if (!anchor.empty()) url = std::string(Trim(url)) + "#" + std::string(Trim(anchor));
    return Cp1252ToUtf16(Trim(url));
}

}  // namespace kl
