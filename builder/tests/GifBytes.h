// Image files for the builder's tests.
#pragma once

#include <string>

namespace kl::test {

// The first bytes of a GIF with the given logical screen size.
inline std::string GifBytes(unsigned width, unsigned height) {
    std::string b = "GIF89a";
    b += char(width & 0xFF);
    b += char(width >> 8);
    b += char(height & 0xFF);
    b += char(height >> 8);
    b += std::string("\x80\x00\x00", 3);
    return b;
}

}  // namespace kl::test
