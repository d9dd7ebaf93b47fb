#include "converter/rtf/Charsets.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <map>
#include <mutex>
#include <optional>

#include "common/Cp1252.h"
#include "converter/rtf/CodePageTables.h"

namespace kl {
namespace {

bool IsDoubleByteCodePage(int codePage) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 || codePage == 1361 ||
           (codePage >= 10001 && codePage <= 10003) || codePage == 10008;
}

// The Mac character sets of font tables (77 to 89): each one's own Mac code
// page, and the nearest code page to read it with where this system's iconv
// lacks the Mac one (the East Asian Mac sets share their lead and trail bytes
// with the Windows ones; Mac Turkish is Mac Roman but for six letters).
struct TMacCharset {
    int MacCodePage;
    int Nearest;
};
constexpr TMacCharset kMacCharsets[] = {
    {10000, 1252},   // 77 Roman
    {10001, 932},    // 78 Japanese
    {10003, 949},    // 79 Korean
    {10008, 936},    // 80 Simplified Chinese
    {10002, 950},    // 81 Traditional Chinese
    {1361, 949},     // 82 Korean Johab
    {10005, 1255},   // 83 Hebrew
    {10004, 1256},   // 84 Arabic
    {10006, 1253},   // 85 Greek
    {10081, 10000},  // 86 Turkish
    {10021, 874},    // 87 Thai
    {10029, 1250},   // 88 Central European
    {10007, 1251},   // 89 Cyrillic
};

std::string IconvName(int codePage) {
    switch (codePage) {
        case 10000:
            return "MACINTOSH";
        case 10007:
            return "MAC-CYRILLIC";
        case 10029:
            return "MAC-CENTRALEUROPE";
        case 1361:
            return "JOHAB";
        case 20127:
            return "ASCII";
        case 28591:
            return "ISO-8859-1";
        case 65001:
            return "UTF-8";
        default:
            return "CP" + std::to_string(codePage);
    }
}

// One iconv descriptor per code page, opened on first use and kept for the
// life of the process (the set of code pages is small). Tables of the
// single-byte code pages iconv alone knows are built once, so converting a
// byte is a lookup; the common ones are built in.
class TCodePageCache {
public:
    static TCodePageCache& Instance() {
        static TCodePageCache cache;
        return cache;
    }

    ~TCodePageCache() {
        for (auto& [codePage, cd] : FDescriptors)
            if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }

    // Table of a code page's single bytes (0 = undefined byte), or null when
    // the code page is unknown here, or double-byte and not built in.
    const char16_t* Table(int codePage) {
        if (const char16_t* builtIn = BuiltInCodePageTable(codePage)) return builtIn;
        std::lock_guard lock(FMutex);
        auto it = FTables.find(codePage);
        if (it != FTables.end()) return it->second ? it->second->data() : nullptr;
        std::optional<std::array<char16_t, 256>> table;
        if (!IsDoubleByteCodePage(codePage)) {
            if (iconv_t cd = Descriptor(codePage); cd != reinterpret_cast<iconv_t>(-1)) {
                table.emplace();
                for (int b = 0; b < 256; ++b) {
                    const char in = static_cast<char>(b);
                    const std::u16string out = ConvertLocked(cd, std::string_view(&in, 1));
                    (*table)[static_cast<std::size_t>(b)] = out.size() == 1 ? out[0] : u'\0';
                }
            }
        }
        auto [pos, inserted] = FTables.emplace(codePage, table);
        (void)inserted;
        return pos->second ? pos->second->data() : nullptr;
    }

    // Converts bytes with iconv; empty when the code page is unknown or the
    // bytes are invalid in it.
    std::u16string Convert(int codePage, std::string_view bytes) {
        std::lock_guard lock(FMutex);
        iconv_t cd = Descriptor(codePage);
        if (cd == reinterpret_cast<iconv_t>(-1)) return {};
        return ConvertLocked(cd, bytes);
    }

    bool Supported(int codePage) {
        if (BuiltInCodePageTable(codePage) != nullptr || BuiltInDoubleByteTable(codePage) != nullptr) return true;
        std::lock_guard lock(FMutex);
        return Descriptor(codePage) != reinterpret_cast<iconv_t>(-1);
    }

private:
    iconv_t Descriptor(int codePage) {
        auto it = FDescriptors.find(codePage);
        if (it != FDescriptors.end()) return it->second;
        iconv_t cd = codePage > 0 ? iconv_open("UTF-16LE", IconvName(codePage).c_str()) : reinterpret_cast<iconv_t>(-1);
        FDescriptors.emplace(codePage, cd);
        return cd;
    }

    static void AppendUtf16Le(std::u16string& result, const char* begin, const char* end) {
        for (const char* p = begin; p + 1 < end; p += 2)
            result.push_back(
                static_cast<char16_t>(static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8)));
    }

    static std::u16string ConvertLocked(iconv_t cd, std::string_view bytes) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset shift state
        std::u16string result;
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        char buffer[256];
        for (;;) {
            char* out = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
            const int err = errno;
            AppendUtf16Le(result, buffer, out);
            if (rc != static_cast<std::size_t>(-1)) break;
            if (err != E2BIG) return {};  // invalid or incomplete sequence
        }
        // A stateful code page (1258) may still hold a character back.
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        iconv(cd, nullptr, nullptr, &out, &outLeft);
        AppendUtf16Le(result, buffer, out);
        return result;
    }

    std::mutex FMutex;
    std::map<int, iconv_t> FDescriptors;
    std::map<int, std::optional<std::array<char16_t, 256>>> FTables;
};

std::u16string SingleByte(int codePage, unsigned char byte) {
    if (codePage == 1252) return std::u16string(1, Cp1252ToUnicode(byte));
    if (const char16_t* table = TCodePageCache::Instance().Table(codePage)) {
        const char16_t c = table[byte];
        return std::u16string(1, c != 0 ? c : u'?');
    }
    return CodePageToUtf16(codePage, std::string_view(reinterpret_cast<const char*>(&byte), 1));
}

// A lead and trail byte of a double-byte code page as UTF-16.
std::u16string DoubleByte(int codePage, unsigned char lead, unsigned char trail) {
    if (const char16_t* table = BuiltInDoubleByteTable(codePage); table != nullptr && lead >= 128) {
        const char16_t c = table[(lead - 128) * 256 + trail];
        if (c == kInvalidPair) return u"?";
        if (c != 0) return std::u16string(1, c);
    }
    const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    return CodePageToUtf16(codePage, std::string_view(pair, 2));
}

}  // namespace

int CharsetToCodePage(int charset) {
    switch (charset) {
        case 2:
            return 1252;  // symbol: its letters are mapped to Greek later
        case 128:
            return 932;
        case 129:
            return 949;
        case 134:
            return 936;
        case 136:
            return 950;
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 163:
            return 1258;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 222:
            return 874;
        case 238:
            return 1250;
        case 0:
        case 1:
            return 0;  // ANSI and default sets: the document's code page
        default:
            if (charset >= 77 && charset <= 89) {
                const TMacCharset& mac = kMacCharsets[charset - 77];
                return IsCodePageSupported(mac.MacCodePage) ? mac.MacCodePage : mac.Nearest;
            }
            return 1252;
    }
}

bool IsDoubleByteCharset(int charset) noexcept {
    return charset == 128 || charset == 129 || charset == 134 || charset == 136 || (charset >= 78 && charset <= 82);
}

bool IsCodePageSupported(int codePage) { return codePage == 1252 || TCodePageCache::Instance().Supported(codePage); }

std::u16string CodePageToUtf16(int codePage, std::string_view bytes) {
    if (bytes.empty()) return {};
    if (codePage == 1252) return Cp1252ToUtf16(bytes);
    std::u16string result = TCodePageCache::Instance().Convert(codePage, bytes);
    if (result.empty()) result.push_back(u'?');
    return result;
}

std::u16string SymbolToGreek(std::u16string_view text) {
    const std::string bytes = Utf16ToCp1252(text);
    std::u16string result;
    result.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        const bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        result.push_back(letter ? static_cast<char16_t>(b + 848) : Cp1252ToUnicode(b));
    }
    return result;
}

void TUnicodeConverter::SetCharset(int charset) {
    if (charset == FCharset) return;
    FCharset = charset;
    FCodePage = CharsetToCodePage(charset);
    FDoubleByte = IsDoubleByteCharset(charset);
    if (FDoubleByte) {
        FPendingCount = 2;
        FPendingLead = 0;
    }
}

void TUnicodeConverter::SetDefaultCodePage(int codePage) {
    // A code page this system cannot convert keeps the previous one.
    if (codePage > 0 && IsCodePageSupported(codePage)) FDefaultCodePage = codePage;
}

std::u16string TUnicodeConverter::ConvertByte(unsigned char byte) {
    const int codePage = FCodePage != 0 ? FCodePage : FDefaultCodePage;
    if (FDoubleByte) {
        if (FPendingCount != 2 || byte >= 128) {
            if (FPendingCount == 2) {
                FPendingLead = byte;
                FPendingCount = 1;
                return {};
            }
            const unsigned char lead = FPendingLead;
            FPendingCount = 2;
            FPendingLead = 0;
            return DoubleByte(codePage, lead, byte);
        }
        return std::u16string(1, static_cast<char16_t>(byte));
    }
    if (byte < 128) return std::u16string(1, static_cast<char16_t>(byte));
    return SingleByte(codePage, byte);
}

}  // namespace kl
