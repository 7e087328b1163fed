// Starting host programs: the one place where the program forks off another.
//
// A program is started with the signal handling of a fresh process (the
// program's own handlers and ignored signals are put back to the default, no
// signal is blocked), whatever the program does with its signals meanwhile.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace host {

// A change to the environment a program is started with.
struct EnvVar {
    std::string name;
    std::optional<std::string> value;  // nullopt: removed
    bool operator==(const EnvVar&) const = default;
};

struct SpawnOptions {
    std::vector<std::string> argv;    // argv[0] is the program
    bool searchPath = false;          // look argv[0] up on PATH
    int stdinFd = -1;                 // -1: the program's own standard input
    bool quietOutput = false;         // standard output and error to /dev/null
    bool ownProcessGroup = false;     // keys at the terminal do not reach it
    std::filesystem::path directory;  // empty: the program's own current directory
    std::vector<EnvVar> environment;  // applied in order to the program's environment
};

// Starts the program. Returns 0 and its pid, or the errno of why it could not
// be started (the program missing or not executable, the directory missing).
int Spawn(const SpawnOptions& options, pid_t& pid);

// Waits until the process has ended; returns its exit code, or 128 + N when
// signal N ended it; -1 when it cannot be waited for.
int WaitForExit(pid_t pid);

}  // namespace host
