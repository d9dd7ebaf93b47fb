/*
 * Sorts remote path lists case-insensitively and splits text into its non-empty lines.
 */
#include "ftp/batch/PathList.h"

#include <algorithm>

namespace kl {
namespace {

char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// Folds only ASCII A to Z, so other letters compare by code unit; a prefix sorts first, so "a"
// comes before "a/b".
bool LessNoCase(const std::u16string& a, const std::u16string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char16_t x, char16_t y) { return Fold(x) < Fold(y); });
}

}  // namespace

// Stable sort: paths that differ only in ASCII case keep their input order.
void SortPaths(std::vector<std::u16string>& paths) { std::stable_sort(paths.begin(), paths.end(), LessNoCase); }

std::vector<std::u16string> SplitLines16(const std::u16string& text) {
    std::vector<std::u16string> out;
    std::size_t start = 0;
    // Running i up to size() keeps a last line that has no line end. In "a\r\nb" the LF finds i ==
    // start and adds nothing, giving "a" and "b".
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'\r' || text[i] == u'\n') {
            if (i > start) out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

}  // namespace kl
