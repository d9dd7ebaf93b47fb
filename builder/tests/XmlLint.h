// Runs xmllint on a file: the well-formedness check of pages and feeds.
#pragma once

#include <cstdlib>
#include <string>

namespace kl::test {

// True when xmllint accepts the file; its messages go to the test log.
inline bool XmlLintAccepts(const std::string& path) {
    const std::string command = "xmllint --noout --nonet '" + path + "'";
    return std::system(command.c_str()) == 0;
}

}  // namespace kl::test
