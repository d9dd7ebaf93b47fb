/*
 * Maps a few Windows locale identifiers to two-letter language codes with a plain switch; both
 * Chinese numbers (1028, 2052) give "zh", both English ones (1033, 2057) give "en", and any other
 * number gives an empty string.
 */
#include "converter/rtf/Languages.h"

namespace kl {

std::string LanguageCode(long long languageNumber) {
    switch (languageNumber) {
        case 1025:
            return "ar";
        case 1028:
        case 2052:
            return "zh";
        case 1031:
            return "de";
        case 1033:
        case 2057:
            return "en";
        case 1034:
            return "es";
        case 1036:
            return "fr";
        case 1040:
            return "it";
        case 1041:
            return "ja";
        case 1049:
            return "ru";
        case 1053:
            return "sv";
        case 1054:
            return "th";
        default:
            return {};
    }
}

}  // namespace kl
