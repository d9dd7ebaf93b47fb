/*
 * Runs a program with posix_spawn, with standard output and error redirected to files beside the
 * work folder, a merged environment and the work folder as its current directory. It waits for the
 * program and returns its status, output and run time.
 */
#include "testing/ProgramRun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string_view>

#include "common/FileUtil.h"

extern char** environ;

namespace kl::test {

TProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const std::filesystem::path& workDir, const std::vector<std::string>& environment) {
    // Runs that share a parent folder overwrite each other's output files (O_TRUNC).
    const std::filesystem::path outFile = workDir.parent_path() / "stdout.txt";
    const std::filesystem::path errFile = workDir.parent_path() / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());

    std::vector<std::string> argStore{program.string()};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The given entries come first; inherited ones are kept only when no given entry has the same
    // name.
    std::vector<std::string> envStore(environment);
    const auto overridden = [&](std::string_view entry) {
        for (const auto& e : environment) {
            // The name keeps its '=', so "PATH=/x" gives the prefix "PATH=" and does not hide an
            // inherited "PATHX=…".
            const std::string_view name = std::string_view(e).substr(0, e.find('=') + 1);
            if (entry.starts_with(name)) return true;
        }
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!overridden(*e)) envStore.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    TProgramRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // argv[0] is used as the path given; posix_spawn does not search PATH.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return run;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A kill by SIGKILL (9) gives 137.
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.Out = ReadFileBytes(outFile);
    run.Err = ReadFileBytes(errFile);
    return run;
}

}  // namespace kl::test
