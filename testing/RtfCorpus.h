// The shared corpus of real-world RTF files, beside the source tree.
#pragma once

#include <filesystem>
#include <vector>

namespace kl::test {

// The ".rtf" files of the corpus, sorted. When the corpus is missing, the
// calling test fails in CI (CI=true: there it must be present) and elsewhere
// is skipped with a message saying where it was looked for. Use as
//   const auto files = RtfCorpusFiles(); if (files.empty()) return;
[[nodiscard]] std::vector<std::filesystem::path> RtfCorpusFiles();

}  // namespace kl::test
