// Writes CodePageTables.cpp: the tables of converter/rtf/CodePageTables.h,
// read from this machine's iconv. Run by the build.
//   codepage_tables_gen OUTPUT.cpp
#include <iconv.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "converter/rtf/CodePageTables.h"

namespace {

struct TCodePage {
    int Number;
    const char* IconvName;
};

constexpr TCodePage kSingleByte[] = {
    {437, "CP437"},       {737, "CP737"},          {775, "CP775"},
    {850, "CP850"},       {852, "CP852"},          {855, "CP855"},
    {857, "CP857"},       {860, "CP860"},          {861, "CP861"},
    {862, "CP862"},       {863, "CP863"},          {864, "CP864"},
    {865, "CP865"},       {866, "CP866"},          {869, "CP869"},
    {874, "CP874"},       {1250, "CP1250"},        {1251, "CP1251"},
    {1253, "CP1253"},     {1254, "CP1254"},        {1255, "CP1255"},
    {1256, "CP1256"},     {1257, "CP1257"},        {1258, "CP1258"},
    {10000, "MACINTOSH"}, {10007, "MAC-CYRILLIC"}, {10029, "MAC-CENTRALEUROPE"},
    {20127, "ASCII"},     {28591, "ISO-8859-1"},
};

constexpr TCodePage kDoubleByte[] = {
    {932, "CP932"}, {936, "CP936"}, {949, "CP949"}, {950, "CP950"}, {1361, "JOHAB"},
};

// The UTF-16 of `bytes` as the converter's iconv path gives it: empty when
// iconv rejects them. Each call starts from the initial shift state and
// flushes what a stateful code page (1258) holds back.
std::u16string Convert(iconv_t cd, const std::string& bytes) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buffer[64];
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) return {};
    iconv(cd, nullptr, nullptr, &out, &outLeft);
    std::u16string result;
    for (const char* p = buffer; p + 1 < out; p += 2)
        result.push_back(
            static_cast<char16_t>(static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8)));
    return result;
}

void WriteArray(std::ostream& out, const std::string& name, const std::vector<char16_t>& values) {
    out << "constexpr char16_t " << name << "[" << values.size() << "] = {";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i % 16 == 0) out << "\n   ";
        char hex[16];
        std::snprintf(hex, sizeof hex, " 0x%04X,", static_cast<unsigned>(values[i]));
        out << hex;
    }
    out << "\n};\n";
}

// Writes the lookup function `function` over the tables `made` (code page,
// array name).
void WriteLookup(std::ostream& out, const char* function, const std::vector<std::pair<int, std::string>>& made) {
    out << "const char16_t* " << function << "(int codePage) noexcept {\n    switch (codePage) {\n";
    for (const auto& [number, name] : made)
        out << "        case " << number << ":\n            return " << name << ";\n";
    out << "        default:\n            return nullptr;\n    }\n}\n\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: codepage_tables_gen OUTPUT.cpp\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "// Made by codepage_tables_gen from this machine's iconv; do not edit.\n"
           "#include \"converter/rtf/CodePageTables.h\"\n\nnamespace kl {\nnamespace {\n\n";
    std::vector<std::pair<int, std::string>> single, dual;
    // Double-byte code pages get a table of their lone bytes too: a document
    // can name one as its code page and still give single bytes.
    std::vector<TCodePage> pages(std::begin(kSingleByte), std::end(kSingleByte));
    pages.insert(pages.end(), std::begin(kDoubleByte), std::end(kDoubleByte));
    for (const TCodePage& page : pages) {
        iconv_t cd = iconv_open("UTF-16LE", page.IconvName);
        if (cd == reinterpret_cast<iconv_t>(-1)) continue;  // left to iconv at run time
        std::vector<char16_t> table(256);
        for (int b = 0; b < 256; ++b) {
            const std::u16string c = Convert(cd, std::string(1, static_cast<char>(b)));
            table[static_cast<std::size_t>(b)] = c.size() == 1 ? c[0] : u'\0';
        }
        iconv_close(cd);
        const std::string name = "kSingle" + std::to_string(page.Number);
        WriteArray(out, name, table);
        single.emplace_back(page.Number, name);
    }
    for (const TCodePage& page : kDoubleByte) {
        iconv_t cd = iconv_open("UTF-16LE", page.IconvName);
        if (cd == reinterpret_cast<iconv_t>(-1)) continue;
        std::vector<char16_t> table(128 * 256);
        for (int lead = 128; lead < 256; ++lead) {
            for (int trail = 0; trail < 256; ++trail) {
                const std::u16string c = Convert(cd, std::string{static_cast<char>(lead), static_cast<char>(trail)});
                const char16_t value = c.empty()
                                           ? kl::kInvalidPair
                                           : (c.size() == 1 && c[0] != 0 && c[0] != kl::kInvalidPair ? c[0] : u'\0');
                table[static_cast<std::size_t>((lead - 128) * 256 + trail)] = value;
            }
        }
        iconv_close(cd);
        const std::string name = "kDouble" + std::to_string(page.Number);
        WriteArray(out, name, table);
        dual.emplace_back(page.Number, name);
    }
    out << "\n}  // namespace\n\n";
    WriteLookup(out, "BuiltInCodePageTable", single);
    WriteLookup(out, "BuiltInDoubleByteTable", dual);
    out << "}  // namespace kl\n";
    out.close();
    if (!out) {
        std::cerr << "codepage_tables_gen: cannot write " << argv[1] << '\n';
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
