/*
 * Turns the process arguments into one site build and an exit status. RunLoomzBuilder reads the
 * pause lengths from the environment, takes out the connection options, checks the two remaining
 * arguments and hands the project id and folder to the data module. Any std::exception from
 * connecting or building is printed to standard error and gives status 1. Only a run that returns
 * normally waits the final pause and gives 0.
 */
#include "builder/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "builder/BuildRun.h"
#include "builder/ConsoleLog.h"
#include "db/ConnectionSettings.h"

namespace kl {
namespace {
constexpr const char* kUsage =
    "Usage: LoomzBuilder [--database DATABASE] [--user NAME] <project id> \"<project folder>\"\n"
    "Builds the site of a project into the project folder, from ../db/KestLoomz.gdb\n"
    "(relative to the working folder) or the database named by --database,\n"
    "KESTLOOMZ_DATABASE or the settings file (a file, or host/port:/path,\n"
    "host:alias, inet://host:port/path on a Firebird server; the password\n"
    "from ISC_PASSWORD).";
}  // namespace

std::optional<int32_t> ParseProjectId(const std::string& text) noexcept {
    if (text.empty()) return std::nullopt;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars does not accept a leading plus, so it is skipped here: "+42" parses as 42, "42x"
    // stops early (end != last), and "2147483648" overflows; the last two give nothing.
    if (*first == '+') ++first;
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || first == last) return std::nullopt;
    return value;
}

TBuildPauses ParseBuildPauses(const char* text) noexcept {
    const TBuildPauses defaults;
    if (text == nullptr) return defaults;
    const std::string_view value(text);
    const std::size_t comma = value.find(',');
    // Both numbers are needed. "100" has no comma and "5,abc" fails its second part, so each
    // yields both defaults rather than one parsed value mixed with a default.
    if (comma == std::string_view::npos) return defaults;
    const auto number = [](std::string_view part) -> std::optional<int> {
        int n = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
        if (ec != std::errc() || end != part.data() + part.size() || part.empty() || n < 0 || n > 600000)
            return std::nullopt;
        return n;
    };
    const auto step = number(value.substr(0, comma));
    const auto final = number(value.substr(comma + 1));
    if (!step || !final) return defaults;
    return {std::chrono::milliseconds(*step), std::chrono::milliseconds(*final)};
}

int RunLoomzBuilder(int argc, const char* const* argv) {
    EnableConsoleLog();
    const TBuildPauses pauses = ParseBuildPauses(std::getenv("LOOMZBUILDER_PAUSES"));
    SetStepPause(pauses.Step);
    try {
        LogStep("CreateForm");
        TConnectionOptions options;
        const std::vector<std::string> args =
            TakeConnectionOptions(std::vector<std::string>(argv + 1, argv + std::max(argc, 1)), options);
        TConnectionSetting setting =
            ResolveConnection(options, ProcessEnvironment(), UserSettingsFile(ProcessEnvironment()));

        // Exactly two arguments must remain after the connection options are taken out, and an
        // empty folder counts as missing.
        if (args.size() != 2 || args[1].empty()) {
            std::cerr << kUsage << std::endl;
            return 1;
        }
        const std::string folder = args[1];
        const std::optional<int32_t> projectId = ParseProjectId(args[0]);
        if (!projectId) {
            std::cerr << "\"" << args[0] << "\" is not a valid project id (a whole number from " << INT32_MIN << " to "
                      << INT32_MAX << ")" << std::endl;
            return 1;
        }
        RequirePassword(setting);
        TBDM dataModule(setting);
        dataModule.Run(*projectId, folder);
        // Warnings are only counted and reported here; they leave the exit status at 0.
        if (WarningCount() > 0) std::cerr << "Warnings: " << WarningCount() << std::endl;
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    std::this_thread::sleep_for(pauses.Final);
    return 0;
}

}  // namespace kl
