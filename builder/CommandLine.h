// The LoomzBuilder program: command line, run, exit status.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kl {

// The project id argument as a decimal 32-bit integer (optional sign, no
// blanks or other characters); nothing when it is not one.
[[nodiscard]] std::optional<int32_t> ParseProjectId(const std::string& text) noexcept;

// LoomzBuilder <project id> "<project folder>": logs the run on standard
// output, failures on standard error; returns 0 after a complete build
// (after a pause of 1500 ms), 1 after a failure or a bad command line.
[[nodiscard]] int RunLoomzBuilder(int argc, const char* const* argv);

}  // namespace kl
