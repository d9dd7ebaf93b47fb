/*
 * Runs xmllint through the shell, single-quoting the path and closing, escaping and reopening
 * around each embedded quote.
 */
#include "testing/XmlLint.h"

#include <cstdlib>

namespace kl::test {

bool XmlLintAccepts(const std::string& path) {
    std::string quoted = "'";
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    return std::system(("xmllint --noout --nonet " + quoted).c_str()) == 0;
}

}  // namespace kl::test
