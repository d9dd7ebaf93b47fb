// The LoomzBuilder program: command line, run, exit status.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace kl {

// The project id argument as a decimal 32-bit integer (optional sign, no
// blanks or other characters); nothing when it is not one.
[[nodiscard]] std::optional<int32_t> ParseProjectId(const std::string& text) noexcept;

// LoomzBuilder [--database DATABASE] [--user NAME] <project id> "<project folder>":
// logs the run on standard output, failures on standard error; the
// connection comes from the shared setting (db/ConnectionSettings.h), the
// embedded ../db/KestLoomz.gdb when nothing names another; returns 0 after a complete build
// (after the final pause), 1 after a failure or a bad command line.
// Step lines pause 100 ms and a complete build 1500 ms, so a person can follow
// the run; the environment variable LOOMZBUILDER_PAUSES="STEP_MS,FINAL_MS"
// sets other lengths (tests use "0,0").
[[nodiscard]] int RunLoomzBuilder(int argc, const char* const* argv);

struct TBuildPauses {
    std::chrono::milliseconds Step{100};
    std::chrono::milliseconds Final{1500};
};
// The pauses for a LOOMZBUILDER_PAUSES value ("STEP_MS,FINAL_MS", each 0 to
// 600000); the defaults when `text` is null or not of that form.
[[nodiscard]] TBuildPauses ParseBuildPauses(const char* text) noexcept;

}  // namespace kl
