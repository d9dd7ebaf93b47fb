/*
 * Bridges the library's UTF-16 translation and formatting to QString. QTr translates one English
 * key. QFmt converts each argument into a held std::u16string, then hands views of those strings
 * to FormatText together with the translated format.
 */
#include "ftp/gui/GuiText.h"

#include <vector>

#include "ftp/FtpTranslate.h"

namespace kl {

QString QTr(const char* english) { return ToQ(Tr(english)); }

QString QFmt(const char* english, std::initializer_list<QString> args) {
    // The converted strings are kept in `held` so that the string_views built from them stay valid
    // while FormatText runs.
    std::vector<std::u16string> held;
    held.reserve(args.size());
    for (const auto& a : args) held.push_back(FromQ(a));
    std::vector<std::u16string_view> views(held.begin(), held.end());
    // FormatText takes an initializer list; up to four arguments are all we use.
    const std::u16string format = Tr(english);
    std::u16string out;
    switch (views.size()) {
        case 0:
            out = FormatText(format, {});
            break;
        case 1:
            out = FormatText(format, {views[0]});
            break;
        case 2:
            out = FormatText(format, {views[0], views[1]});
            break;
        case 3:
            out = FormatText(format, {views[0], views[1], views[2]});
            break;
        // Four or more arguments all take this branch, and any argument after the fourth is not
        // passed on.
        default:
            out = FormatText(format, {views[0], views[1], views[2], views[3]});
            break;
    }
    return ToQ(out);
}

}  // namespace kl
