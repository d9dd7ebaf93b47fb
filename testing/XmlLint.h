// xmllint, the well-formedness check of pages and feeds.
#pragma once

#include <string>

namespace kl::test {

// True when xmllint accepts the file (without the network); its messages go
// to the test log.
[[nodiscard]] bool XmlLintAccepts(const std::string& path);

}  // namespace kl::test
