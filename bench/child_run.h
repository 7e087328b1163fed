// What the benchmarks that start tally-batch share: a program run with its
// wall time and peak memory, the scratch folder the LOGs and output go to,
// and the lists their options take.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace bench {

struct RunResult {
    double seconds = 0;
    long peakKb = 0;
    int status = -1;
};

// The peak memory of a child would count what it shares with the benchmark
// until it execs, so a program is started through the benchmark started
// afresh with "--peak-of", which runs it and tells its peak through this
// descriptor. A benchmark's main() begins with PeakOfArguments().
inline constexpr int kPeakFd = 3;

inline int PeakOf(char** argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    dprintf(kPeakFd, "%ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// When the benchmark was started to run a program for its peak: the
// program's exit status; otherwise -1.
inline int PeakOfArguments(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "--peak-of") == 0) return PeakOf(argv + 2);
    return -1;
}

// Runs a program, standard output to `out`, standard error to /dev/null:
// wall time, exit status and peak resident memory. Started by posix_spawn,
// which does not copy the benchmark's page tables (gigabytes of LOG and
// output held there) into the time taken.
inline RunResult Run(const std::vector<std::string>& argv, const char* out = "/dev/null") {
    using Clock = std::chrono::steady_clock;
    std::vector<char*> args;
    static char self[] = "/proc/self/exe", peakOf[] = "--peak-of";
    args.push_back(self);
    args.push_back(peakOf);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);  // first: it may be kPeakFd
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], kPeakFd);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        throw std::runtime_error("posix_spawn failed");
    }
    RunResult r;
    int status = 0;
    wait4(pid, &status, 0, nullptr);
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    char text[32] = {};
    if (read(fds[0], text, sizeof text - 1) > 0) r.peakKb = std::atol(text);
    close(fds[0]);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A folder made for the benchmark (on /dev/shm when there is one), removed
// at the end.
class Scratch {
  public:
    explicit Scratch(const char* name) {
        namespace fs = std::filesystem;
        const fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / (std::string(name) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// An empty folder at `dir`.
inline void Fresh(const std::filesystem::path& dir) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
}

// "1,2,4" as numbers.
inline std::vector<long> Numbers(const std::string& list) {
    std::vector<long> out;
    std::stringstream s(list);
    for (std::string item; std::getline(s, item, ',');) out.push_back(std::atol(item.c_str()));
    return out;
}

}  // namespace bench
