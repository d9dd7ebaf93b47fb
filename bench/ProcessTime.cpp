// Times a command as a program run once per file is timed: started with
// posix_spawn (as a build tool starts it, not as a fork of a big parent), its
// output to /dev/null. Prints the best wall-clock and the best processor
// (user + system) seconds of the child over RUNS runs.
//   process_time RUNS COMMAND [ARGS...]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>

extern char** environ;

namespace {

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc >= 3 ? std::atoi(argv[1]) : 0;
    if (runs <= 0) {
        std::fprintf(stderr, "usage: process_time RUNS COMMAND [ARGS...]\n");
        return 2;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    double bestWall = std::numeric_limits<double>::infinity();
    double bestCpu = bestWall;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        pid_t pid;
        if (posix_spawnp(&pid, argv[2], &actions, nullptr, argv + 2, environ) != 0) {
            std::perror("process_time: cannot start the command");
            return 1;
        }
        int status;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) < 0) {
            std::perror("process_time: wait4");
            return 1;
        }
        bestWall = std::min(bestWall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        bestCpu = std::min(bestCpu, Seconds(usage.ru_utime) + Seconds(usage.ru_stime));
    }
    posix_spawn_file_actions_destroy(&actions);
    std::printf("%.6f %.6f\n", bestWall, bestCpu);
    return 0;
}
