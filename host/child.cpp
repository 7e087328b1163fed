/*
 * Runs a command line through a shell while the display is suspended, and builds the drive
 * variables such a child can be given. RunChild settles the interpreter first, so a missing one
 * returns before the display or signals are touched. After that, ignoring signals, suspending,
 * spawning, waiting and resuming follow in fixed order.
 */
#include "host/child.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "host/dos_fs.h"
#include "host/machine.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// The regular-file test matters because folders usually pass X_OK too.
bool IsProgramFile(const fs::path& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

// Ctrl-C and Ctrl-\ at the terminal reach the child and the program alike
// while the child runs; they are for the child. Puts the program's handlers
// back when it goes.
class IgnoreInterrupts {
  public:
    IgnoreInterrupts() {
        struct sigaction ignore {};
        sigemptyset(&ignore.sa_mask);
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGINT, &ignore, &savedInt_);
        ::sigaction(SIGQUIT, &ignore, &savedQuit_);
    }
    ~IgnoreInterrupts() {
        ::sigaction(SIGINT, &savedInt_, nullptr);
        ::sigaction(SIGQUIT, &savedQuit_, nullptr);
    }
    IgnoreInterrupts(const IgnoreInterrupts&) = delete;
    IgnoreInterrupts& operator=(const IgnoreInterrupts&) = delete;

  private:
    struct sigaction savedInt_ {};
    struct sigaction savedQuit_ {};
};

}  // namespace

fs::path CommandInterpreter(const char* comspec, const fs::path& fallback) {
    if (comspec == nullptr) return fallback;
    if (*comspec == '\0') return {};
    // No PATH search happens: a bare "bash" is looked for in the current directory, and gives the
    // fallback if absent there.
    return IsProgramFile(comspec) ? fs::path(comspec) : fallback;
}

ChildResult RunChild(Backend& backend, const ChildRun& run) {
    ChildResult result;
    const fs::path interpreter =
        run.interpreter ? *run.interpreter : CommandInterpreter(std::getenv("COMSPEC"));
    if (interpreter.empty()) {
        result.error = ENOENT;
        return result;
    }
    SpawnOptions options;
    options.argv = {interpreter.string(), "-c", run.commandLine};
    options.directory = run.directory;
    options.environment = run.environment;

    // Declared before suspend, so its destructor restores the handlers only after resume has run.
    IgnoreInterrupts ignore;
    backend.suspend(run.title, run.clearedScreen);
    pid_t pid = -1;
    result.error = Spawn(options, pid);
    if (result.error == 0) {
        result.started = true;
        result.exitCode = WaitForExit(pid);
    }
    // Reached after a failed Spawn too, so every suspend gets its resume.
    backend.resume();
    return result;
}

std::vector<EnvVar> DriveEnvironment(const DosFs& fs) {
    std::vector<EnvVar> vars;
    vars.push_back({"TALLY_DATA", fs.driveRoot('C').string()});
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (letter == 'C') continue;
        // nullopt marks the variable for removal, so a letter unmapped here cannot reach the child
        // through an inherited value.
        EnvVar var{std::string("TALLY_DRIVE_") + letter, std::nullopt};
        if (fs.mapped(letter)) var.value = fs.driveRoot(letter).string();
        vars.push_back(std::move(var));
    }
    vars.push_back({"TALLY_HOME", fs.programDirectory()});
    return vars;
}

}  // namespace host
