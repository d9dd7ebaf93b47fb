/*
 * Converts names between bytes and UTF-16 so that a byte string survives the trip back.
 * FromNativeName decodes what Utf8SequenceAt accepts and turns each byte it rejects into one
 * escape unit. ToNativeName writes those escape units back as the same bytes and encodes
 * everything else as UTF-8.
 */
#include "ftp/NativeNames.h"

#include "common/Cp1252.h"

namespace kl {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // byte b (0x80..0xFF) travels as U+DC00 + b

}  // namespace

std::u16string FromNativeName(std::string_view name) {
    std::u16string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        char32_t cp = 0;
        const std::size_t n = Utf8SequenceAt(name, i, cp);
        if (n == 0) {
            // One unit per rejected byte; only that byte is consumed, so decoding tries again at
            // the next byte.
            out += static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(name[i]));
            ++i;
            continue;
        }
        // Code points above U+FFFF become a surrogate pair: for U+1F600, 0xF600 >> 10 is 0x3D and
        // 0xF600 & 0x3FF is 0x200, giving D83D DE00.
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += n;
    }
    return out;
}

std::string ToNativeName(std::u16string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        // Pairs are tested before escapes, so a high surrogate followed by a low one is rejoined
        // as one code point instead of its second half being read as a byte.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(name[i + 1]) - 0xDC00));
            ++i;
        } else if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
            out += static_cast<char>(c - kEscapeBase);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

// The path is built from the bytes, so an escaped name reaches the file system unchanged.
std::filesystem::path ToLocalPath(const std::u16string& name) { return std::filesystem::path(ToNativeName(name)); }

}  // namespace kl
