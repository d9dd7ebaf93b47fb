// Starting a real program the way a user's shell does, and collecting what
// it said.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kl::test {

struct TProgramRun {
    int Status = -1;  // exit status; 128 + signal number when killed
    std::string Out;  // standard output
    std::string Err;  // standard error
    double Seconds = 0;
};

// Runs `program` with `args` in `workDir` with this process's environment,
// where each "NAME=value" of `environment` replaces or adds that variable,
// and waits for it. Output goes through files in `workDir`'s parent folder
// ("stdout.txt", "stderr.txt"), so a chatty program never blocks on a pipe.
// A program that cannot be started is a test failure with Status -1.
[[nodiscard]] TProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                                     const std::filesystem::path& workDir,
                                     const std::vector<std::string>& environment = {});

}  // namespace kl::test
