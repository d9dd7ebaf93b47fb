// The item text the rich-text benchmarks load and save.
#pragma once

#include <cstddef>
#include <string>

namespace kl::bench {

// An item text of about `size` bytes: paragraphs of formatted words, links,
// a list now and then, Windows-1252 letters and Unicode escapes.
inline std::string GeneratedItemText(std::size_t size) {
    std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman Times New "
        "Roman;}}{\\colortbl;\\red0\\green0\\blue255;\\red192\\green0\\blue0;}\\pard\\f0\\fs20 ";
    for (int n = 0; rtf.size() < size; ++n) {
        if (n % 7 == 3)
            rtf += "\\pard{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}";
        else if (n % 7 == 4)
            rtf += "\\pard ";
        rtf += "Paragraph " + std::to_string(n) + " has {\\b bold} and {\\i italic} words, caf\\'e9 Z\\'fcrich, ";
        rtf += "{\\cf2\\ul coloured} text in {\\f1\\fs24 another font}, \\u8364? and ";
        rtf += "{\\field{\\*\\fldinst{HYPERLINK \"http://example.org/" + std::to_string(n) +
               "\"}}{\\fldrslt{\\ul\\cf1 a link}}}; then some more plain words to fill the line.\\par\n";
    }
    return rtf + "}";
}

}  // namespace kl::bench
