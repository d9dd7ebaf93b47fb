// RTF bytes to Unicode: character sets, code pages and double-byte pairs.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kl {

// Turns the 8-bit bytes of RTF text into UTF-16 for the current character set.
class IUnicodeConverter {
public:
    virtual ~IUnicodeConverter() = default;
    [[nodiscard]] virtual int GetCharset() const = 0;
    // Selects an RTF character set; a lead byte still waiting is dropped.
    virtual void SetCharset(int charset) = 0;
    [[nodiscard]] virtual bool IsDoubleByte() const = 0;
    virtual void SetDoubleByte(bool doubleByte) = 0;
    // Zero or one character: a lead byte of a double-byte pair yields nothing
    // until its trail byte comes. Bytes below 128 outside a pair pass through.
    [[nodiscard]] virtual std::u16string ConvertByte(unsigned char byte) = 0;
    // Code page of the document's default character set ("\ansicpg"); used
    // for the ANSI and default sets and for code page 0. Windows-1252 unless set.
    virtual void SetDefaultCodePage(int codePage) = 0;
    [[nodiscard]] virtual int GetDefaultCodePage() const = 0;
    // True while a lead byte waits for its trail byte.
    [[nodiscard]] virtual bool IsWaitingForTrailByte() const = 0;
};

class TUnicodeConverter final : public IUnicodeConverter {
public:
    TUnicodeConverter() = default;
    int GetCharset() const override { return FCharset; }
    void SetCharset(int charset) override;
    bool IsDoubleByte() const override { return FDoubleByte; }
    void SetDoubleByte(bool doubleByte) override { FDoubleByte = doubleByte; }
    std::u16string ConvertByte(unsigned char byte) override;
    void SetDefaultCodePage(int codePage) override;
    int GetDefaultCodePage() const override { return FDefaultCodePage; }
    bool IsWaitingForTrailByte() const override { return FDoubleByte && FPendingCount != 2; }
    [[nodiscard]] int GetCodePage() const { return FCodePage; }

private:
    int FCharset = 0;
    int FCodePage = 0;
    int FDefaultCodePage = 1252;
    bool FDoubleByte = false;
    int FPendingCount = 2;
    unsigned char FPendingLead = 0;
};

// Code page of an RTF character set (0: the document's default code page).
// The Mac sets 77 to 89 give their Mac code pages where this system converts
// them (77 Mac Roman 10000, 88 10029, 89 10007), else the nearest one.
[[nodiscard]] int CharsetToCodePage(int charset);
// The East Asian double-byte sets 128, 129, 134, 136 and their Mac sets 78 to 82.
[[nodiscard]] bool IsDoubleByteCharset(int charset) noexcept;
// Whether this system can convert from the code page at all.
[[nodiscard]] bool IsCodePageSupported(int codePage);

// Converts bytes of a Windows/DOS/Mac code page to UTF-16 (through iconv; 1252
// through a table). Bytes the code page does not define, and unknown code
// pages, give "?"; the result is never empty for non-empty input.
[[nodiscard]] std::u16string CodePageToUtf16(int codePage, std::string_view bytes);

// The Symbol font's letters as Greek: the text is taken as Windows-1252 bytes;
// each ASCII letter becomes the character byte + 848 (A -> U+0391, a -> U+03B1),
// every other byte its Windows-1252 character.
[[nodiscard]] std::u16string SymbolToGreek(std::u16string_view text);

}  // namespace kl
