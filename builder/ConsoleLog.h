// The builder's console log: plain lines on standard output, one per call,
// written only after EnableConsoleLog. Failure lines go to standard output
// too (the caller reads one stream); the run's final failure message goes
// to standard error from main().
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

namespace kl {

// Switches console output on (it starts off, so library users stay quiet).
void EnableConsoleLog();
// LogStep pauses this long before its line so a watcher can follow (none at first).
void SetStepPause(std::chrono::milliseconds pause);

// Writes one line (flushed at once).
void Log(std::string_view text);
// Pauses for the step pause, then writes the line.
void LogStep(std::string_view text);
// Writes a failure line ("Part" + n + " " + message, "Build failed " + message).
void LogError(std::string_view text);

// Content that the site shows other than its author meant (text the converter
// cannot read, a placeholder that names nothing) goes to standard error as
// "Warning: " + text, so the console lines on standard output stay as they
// are; the run ends with "Warnings: " + count there.
void LogWarning(std::string_view text);
// Warnings so far in this process.
[[nodiscard]] std::size_t WarningCount();

}  // namespace kl
