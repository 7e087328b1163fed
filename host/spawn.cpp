// Starting host programs through posix_spawn, so nothing of the program runs
// in the new process between fork and exec.
#include "host/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string_view>

extern char** environ;

namespace host {

namespace {

// Every signal the program catches or ignores somewhere: a started program
// gets the default handling of each (an ignored signal would otherwise stay
// ignored across exec).
constexpr int kResetSignals[] = {SIGINT,  SIGQUIT, SIGTERM, SIGHUP,  SIGPIPE, SIGWINCH, SIGCHLD,
                                 SIGALRM, SIGTSTP, SIGTTIN, SIGTTOU, SIGUSR1, SIGUSR2};

// "LANG=C" gives "LANG"; an entry without an equals sign is returned whole, as find() then yields
// npos.
std::string_view NameOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// Works on a copy, so the program's own environment stays unchanged. Existing entries of a name go
// before the new one is added, so the last change to a name wins: LANG set to C and then to
// nullopt ends up removed.
std::vector<std::string> ChangedEnvironment(const std::vector<EnvVar>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
    for (const EnvVar& change : changes) {
        std::erase_if(env, [&](const std::string& entry) { return NameOf(entry) == change.name; });
        if (change.value) env.push_back(change.name + "=" + *change.value);
    }
    return env;
}

// posix_spawn's attribute and file-action objects, released on every way out.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

// The result is an error number returned directly by the spawn call, not read from errno. An empty
// command is answered with ENOENT before anything is set up.
int Spawn(const SpawnOptions& options, pid_t& pid) {
    pid = -1;
    if (options.argv.empty() || options.argv[0].empty()) return ENOENT;
    SpawnSetup setup;
    // The duplicate on descriptor 0 does not inherit close-on-exec, so a pipe end opened with
    // O_CLOEXEC still reaches the program as its standard input.
    if (options.stdinFd >= 0) posix_spawn_file_actions_adddup2(&setup.actions, options.stdinFd, 0);
    if (options.quietOutput) {
        // File actions run in the order added: 1 must be open on /dev/null before 2 is made a copy
        // of it.
        posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&setup.actions, 1, 2);
    }
    if (!options.directory.empty()) {
        posix_spawn_file_actions_addchdir_np(&setup.actions, options.directory.c_str());
    }

    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : kResetSignals) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&setup.attr, &none);
    posix_spawnattr_setsigdefault(&setup.attr, &defaults);
    // An attribute takes effect only if its flag is set here, so the group flag is added along
    // with the group.
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.ownProcessGroup) {
        // Group 0 means a new group whose id is the child's pid; CommandSink::abandon() relies on
        // this when it signals -pid_.
        posix_spawnattr_setpgroup(&setup.attr, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&setup.attr, flags);

    // The spawn calls take char* arrays ending in a null pointer. The pointers lead into these
    // local strings, which must not change or move until the call returns.
    std::vector<std::string> argv = options.argv;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> env = ChangedEnvironment(options.environment);
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const int rc =
        options.searchPath
            ? posix_spawnp(&pid, args[0], &setup.actions, &setup.attr, args.data(), envp.data())
            : posix_spawn(&pid, args[0], &setup.actions, &setup.attr, args.data(), envp.data());
    // A failed spawn may leave pid unspecified, so it is put back to -1.
    if (rc != 0) pid = -1;
    return rc;
}

// Exit code 3 gives 3 and SIGTERM (15) gives 143, which a program exiting with 143 itself would
// also give.
int WaitForExit(pid_t pid) {
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, 0);
        if (r == pid) break;
        // A signal handler may interrupt the wait while the child is still running, so it starts
        // again.
        if (r < 0 && errno == EINTR) continue;
        return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace host
