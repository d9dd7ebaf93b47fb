// Small text helpers shared by the converter tests.
#pragma once

#include <string>
#include <string_view>

namespace kl::test {

// Expected output is written with "\n" in the tests; the converter ends
// lines with CR LF.
inline std::string Crlf(std::string_view text) {
    std::string s;
    for (char ch : text) {
        if (ch == '\n') s += '\r';
        s += ch;
    }
    return s;
}

}  // namespace kl::test
