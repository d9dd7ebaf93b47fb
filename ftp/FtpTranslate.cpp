/*
 * Turns English keys into UTF-16 translations through gettext and fills positional arguments into
 * text. Tr and FormatText share no state, so they can be called in any order.
 */
#include "ftp/FtpTranslate.h"

#include <libintl.h>

#include <mutex>
#include <vector>

#include "common/Cp1252.h"

namespace kl {

std::u16string Tr(const char* english) {
    static std::once_flag once;
    // Runs once, before the first lookup, so dgettext returns UTF-8 for Utf8ToUtf16 whatever the
    // locale's codeset.
    std::call_once(once, [] { bind_textdomain_codeset("kestloomz", "UTF-8"); });
    return Utf8ToUtf16(dgettext("kestloomz", english));
}

std::u16string FormatText(std::u16string_view format, std::initializer_list<std::u16string_view> args) {
    const std::vector<std::u16string_view> list(args);
    std::u16string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char16_t c = format[i];
        if (c != u'%') {
            out += c;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        // %[index:]s or %[index:]d
        std::size_t j = i + 1;
        std::size_t index = next;
        std::size_t digitsEnd = j;
        while (digitsEnd < format.size() && format[digitsEnd] >= u'0' && format[digitsEnd] <= u'9') ++digitsEnd;
        // Digits count as an index only when a colon follows. With {a, b, c}, "%1:s" gives "b" and
        // makes the next "%s" give "c"; "%1s" stays literal.
        if (digitsEnd > j && digitsEnd < format.size() && format[digitsEnd] == u':') {
            index = 0;
            for (std::size_t k = j; k < digitsEnd; ++k) index = index * 10 + (format[k] - u'0');
            j = digitsEnd + 1;
        }
        if (j < format.size() && (format[j] == u's' || format[j] == u'd') && index < list.size()) {
            out += list[index];
            next = index + 1;
            i = j;
        } else {
            // With no argument or no s/d, only the "%" is copied and the loop goes on, so "%s"
            // with no arguments comes out as "%s".
            out += c;
        }
    }
    return out;
}

}  // namespace kl
