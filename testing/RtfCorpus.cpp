/*
 * Lists the corpus's .rtf files in sorted order. When the folder is absent or holds none, the list
 * is empty and the calling test is marked skipped, or with CI=true fatally failed; the caller must
 * then stop on its own.
 */
#include "testing/RtfCorpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace kl::test {

std::vector<std::filesystem::path> RtfCorpusFiles() {
    const std::filesystem::path folder = KL_TESTING_RTF_CORPUS;
    std::vector<std::filesystem::path> files;
    // With an error code, a missing or unreadable folder gives an empty list instead of an
    // exception.
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.path().extension() == ".rtf") files.push_back(entry.path());
    }
    // Sorted, so tests meet the files in the same order on every file system.
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        // Only the exact value "true" counts as CI.
        const char* ci = std::getenv("CI");
        const std::string message = "no RTF corpus at " + folder.string();
        // Recorded, not returned from: the caller sees the empty list and stops.
        ::testing::internal::AssertHelper(ci && std::string_view(ci) == "true"
                                              ? ::testing::TestPartResult::kFatalFailure
                                              : ::testing::TestPartResult::kSkip,
                                          __FILE__, __LINE__, message.c_str()) = ::testing::Message();
    }
    return files;
}

}  // namespace kl::test
