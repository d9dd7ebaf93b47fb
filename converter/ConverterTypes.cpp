/*
 * Maps each converter enumeration value to its written name by indexing a table per type, whose
 * entries follow the enumerators' declaration order.
 */
#include "converter/ConverterTypes.h"

namespace kl {
namespace {

// N comes from the array reference, so each table's own length bounds the lookup, and adding a
// name widens the range with no other change. A value past the end yields "" instead of reading
// outside the table: a TLogLevel of 5, against five names, returns "".
template <std::size_t N>
const char* NameOf(const char* const (&names)[N], unsigned v) noexcept {
    return v < N ? names[v] : "";
}

}  // namespace

const char* EnumName(TDocumentType v) noexcept {
    // The name at index i belongs to enumerator value i. OptionNames parses by this same index, so
    // the order must track the enumeration.
    static const char* const kNames[] = {"dtHTML_401_Transitional",
                                         "dtHTML_401_Strict",
                                         "dtXHTML_10_Transitional",
                                         "dtXHTML_10_Strict",
                                         "dtXHTML_Basic_10",
                                         "dtXHTML_MP_10",
                                         "dtXHTML_11",
                                         "dtXHTML_20"};
    return NameOf(kNames, v);
}
const char* EnumName(TFontOption v) noexcept {
    static const char* const kNames[] = {"opFontName",  "opFontSize",    "opFontStyle",
                                         "opFontColor", "opFontBGColor", "opFontHLColor"};
    return NameOf(kNames, v);
}
const char* EnumName(THyperlinkOption v) noexcept {
    static const char* const kNames[] = {"hoOpenInNewBrowser", "hoReplaceEMailLinks", "hoUseHyperlinkList",
                                         "hoRequireHTTP"};
    return NameOf(kNames, v);
}
const char* EnumName(TMetaOption v) noexcept {
    static const char* const kNames[] = {"moMetaDate", "moMetaGenerator"};
    return NameOf(kNames, v);
}
const char* EnumName(TFontSizeScale v) noexcept {
    static const char* const kNames[] = {"fsPoint", "fsEM", "fsEX", "fsPercent"};
    return NameOf(kNames, v);
}
const char* EnumName(TLogLevel v) noexcept {
    static const char* const kNames[] = {"logDebug", "logInfo", "logWarning", "logError", "logFatal"};
    return NameOf(kNames, v);
}

}  // namespace kl
