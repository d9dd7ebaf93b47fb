// Enumerations, small sets and event types of the converter component.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

namespace kl {

enum TDocumentType : std::uint8_t {
    dtHTML_401_Transitional,
    dtHTML_401_Strict,
    dtXHTML_10_Transitional,
    dtXHTML_10_Strict,
    dtXHTML_Basic_10,
    dtXHTML_MP_10,
    dtXHTML_11,
    dtXHTML_20,
};
inline constexpr int kDocumentTypeCount = 8;

enum TFontOption : std::uint8_t {
    opFontName,
    opFontSize,
    opFontStyle,
    opFontColor,
    opFontBGColor,
    opFontHLColor,
};
enum THyperlinkOption : std::uint8_t {
    hoOpenInNewBrowser,
    hoReplaceEMailLinks,
    hoUseHyperlinkList,
    hoRequireHTTP,
};
enum TMetaOption : std::uint8_t { moMetaDate, moMetaGenerator };
enum TFontSizeScale : std::uint8_t { fsPoint, fsEM, fsEX, fsPercent };
enum TLogLevel : std::uint8_t { logDebug, logInfo, logWarning, logError, logFatal };

// A set over an enumeration of at most eight values: bit n = value n,
// so a set's Bits() are the value stored files and callers exchange.
template <typename E>
class TSet {
public:
    constexpr TSet() noexcept = default;
    constexpr TSet(std::initializer_list<E> values) noexcept {
        for (E v : values) Include(v);
    }
    [[nodiscard]] static constexpr TSet FromBits(std::uint8_t bits) noexcept {
        TSet s;
        s.FBits = bits;
        return s;
    }
    [[nodiscard]] constexpr std::uint8_t Bits() const noexcept { return FBits; }
    [[nodiscard]] constexpr bool Contains(E v) const noexcept { return (FBits >> static_cast<unsigned>(v)) & 1u; }
    [[nodiscard]] constexpr bool Empty() const noexcept { return FBits == 0; }
    constexpr TSet& Include(E v) noexcept {
        FBits = static_cast<std::uint8_t>(FBits | (1u << static_cast<unsigned>(v)));
        return *this;
    }
    constexpr TSet& Exclude(E v) noexcept {
        FBits = static_cast<std::uint8_t>(FBits & ~(1u << static_cast<unsigned>(v)));
        return *this;
    }
    friend constexpr bool operator==(TSet, TSet) noexcept = default;

private:
    std::uint8_t FBits = 0;
};

using TFontConversionOptions = TSet<TFontOption>;
using THyperlinkOptions = TSet<THyperlinkOption>;
using TMetaOptions = TSet<TMetaOption>;

// Root of the objects that appear as an event's Sender; ClassName() is the
// run-time class name (the converter writes it into the generator meta tag).
class TObject {
public:
    virtual ~TObject() = default;
    [[nodiscard]] virtual std::string ClassName() const { return "TObject"; }
};

class ISimpleDomTextNode;

// Events: an empty std::function means "not assigned".
using TNotifyEvent = std::function<void(TObject* Sender)>;
// TextElement is the run being encoded; a handler may change it.
using TEncodingEvent = std::function<void(TObject* Sender, ISimpleDomTextNode& TextElement)>;
// linkText holds the run's escaped text; the handler leaves the markup there.
using THyperlinkEvent = std::function<void(TObject* Sender, std::u16string& linkText)>;
using TLogEvent = std::function<void(TObject* Sender, TLogLevel logLevel, const std::string& logText)>;
// Sender is the RTF reader; answering allowContinue = false stops the parse.
using TProgressEvent = std::function<void(TObject* Sender, int Position, bool& allowContinue)>;
using TReplaceFontEvent = std::function<void(TObject* Sender, std::string& FontName)>;

// Value names as written in option files and on the rtf2xhtml command line
// ("dtXHTML_10_Strict", "hoRequireHTTP", ...).
[[nodiscard]] const char* EnumName(TDocumentType v) noexcept;
[[nodiscard]] const char* EnumName(TFontOption v) noexcept;
[[nodiscard]] const char* EnumName(THyperlinkOption v) noexcept;
[[nodiscard]] const char* EnumName(TMetaOption v) noexcept;
[[nodiscard]] const char* EnumName(TFontSizeScale v) noexcept;
[[nodiscard]] const char* EnumName(TLogLevel v) noexcept;

}  // namespace kl
