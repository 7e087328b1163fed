// Child programs through the command interpreter: results, signals, the
// environment and the hand-over of the display.
#include "host/child.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "host/dos_fs.h"
#include "host/headless.h"
#include "host/settings.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using tally_test::ScopedEnv;
using tally_test::TempDir;

// The interpreter is named outright, so these runs do not depend on COMSPEC; the tests that want
// the variable to decide leave the field unset.
ChildResult RunLine(HeadlessBackend& backend, const std::string& line) {
    ChildRun run;
    run.commandLine = line;
    run.interpreter = kDefaultShell;
    return RunChild(backend, run);
}

// A child ended by a signal reports 128 plus its number, as shells do: SIGTERM is 15, giving 143,
// and SIGKILL is 9, giving 137. $$ is the interpreter's own process, so the interpreter itself
// dies here, not a program it ran.
TEST(Child, ReportsTheExitCodeOrTheSignal) {
    struct Case {
        const char* line;
        int exitCode;
    } cases[] = {
        {"true", 0},
        {"exit 3", 3},
        {"exit 255", 255},
        {"kill -TERM $$", 128 + SIGTERM},
        {"kill -KILL $$", 128 + SIGKILL},
        {"no-such-program-here 2>/dev/null", 127},  // the interpreter ran; the program did not
    };
    for (const Case& c : cases) {
        HeadlessBackend backend;
        const ChildResult r = RunLine(backend, c.line);
        EXPECT_TRUE(r.started) << c.line;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.line;
    }
}

// The started flag separates a failed start from a failed command: 127 in the test above still
// counts as started, while here it is false and error is nonzero.
TEST(Child, AnInterpreterThatCannotStartIsAFailureOfItsOwn) {
    TempDir dir;
    const fs::path notProgram = dir.write("sh", "#!/bin/sh\n");  // not executable
    for (const fs::path& interpreter : {dir.path() / "missing", notProgram}) {
        HeadlessBackend backend;
        ChildRun run;
        run.commandLine = "true";
        run.interpreter = interpreter;
        const ChildResult r = RunChild(backend, run);
        EXPECT_FALSE(r.started) << interpreter;
        EXPECT_NE(r.error, 0) << interpreter;
        // The display was taken back all the same.
        EXPECT_EQ(backend.resumeCount(), backend.suspendCount());
        EXPECT_FALSE(backend.suspended());
    }
}

TEST(Child, ComspecChoosesTheInterpreter) {
    TempDir dir;
    const fs::path own = dir.write("myshell", "#!/bin/sh\nexec /bin/sh \"$@\"\n");
    ::chmod(own.c_str(), 0755);
    const fs::path plain = dir.write("plain", "text");
    EXPECT_EQ(CommandInterpreter(nullptr), fs::path(kDefaultShell));
    EXPECT_EQ(CommandInterpreter(""), fs::path());
    EXPECT_EQ(CommandInterpreter(own.c_str()), own);
    EXPECT_EQ(CommandInterpreter(plain.c_str()), fs::path(kDefaultShell));
    EXPECT_EQ(CommandInterpreter("C:\\COMMAND.COM"), fs::path(kDefaultShell));
    // A directory normally carries execute permission too, so checking that permission alone would
    // accept it as an interpreter.
    EXPECT_EQ(CommandInterpreter(dir.path().c_str()), fs::path(kDefaultShell));
}

TEST(Child, EmptyComspecStartsNothing) {
    ScopedEnv comspec("COMSPEC", "");
    TempDir dir;
    HeadlessBackend backend;
    ChildRun run;
    run.commandLine = "touch '" + (dir.path() / "ran").string() + "'";
    const ChildResult r = RunChild(backend, run);
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(dir.exists("ran"));
    EXPECT_EQ(backend.suspendCount(), 0) << "nothing to hand the terminal to";
}

TEST(Child, ComspecProgramRunsTheLine) {
    TempDir dir;
    // The script notes its first argument in a file beside itself, then becomes /bin/sh with the
    // same arguments. That shows both that COMSPEC's program was the one run and that it was
    // called as "-c line"; because of the exec, the 7 comes back as the script's own exit code.
    const fs::path own = dir.write(
        "myshell", "#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/args\"\nexec /bin/sh \"$@\"\n");
    ::chmod(own.c_str(), 0755);
    ScopedEnv comspec("COMSPEC", own.string());
    HeadlessBackend backend;
    ChildRun run;
    run.commandLine = "exit 7";
    const ChildResult r = RunChild(backend, run);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 7);
    EXPECT_EQ(dir.read("args"), "-c\n");
}

TEST(Child, TheDisplayIsHandedOverForTheRunOnly) {
    TempDir dir;
    HeadlessBackend backend;
    ChildRun run;
    // The child sees the display suspended; it looks through a file.
    run.commandLine = "echo run > '" + (dir.path() / "seen").string() + "'";
    run.interpreter = kDefaultShell;
    run.title = "TALLY";
    RunChild(backend, run);
    EXPECT_EQ(dir.read("seen"), "run\n");
    EXPECT_EQ(backend.suspendCount(), 1);
    EXPECT_EQ(backend.resumeCount(), 1);
    EXPECT_FALSE(backend.suspended());
    EXPECT_EQ(backend.suspendTitle(), "TALLY");
}

// A backend that notes whether it was suspended when the child ran, by
// looking at a file the child writes while it is suspended.
class WatchingBackend : public HeadlessBackend {
  public:
    explicit WatchingBackend(fs::path flag) : flag_(std::move(flag)) {}
    // The check has to come before the base class's resume(), after which suspended() is false
    // again. A flag file present at this point means the child has already done its work while the
    // display was still handed over.
    void resume() override {
        sawChildWhileSuspended = suspended() && fs::exists(flag_);
        HeadlessBackend::resume();
    }
    bool sawChildWhileSuspended = false;

  private:
    fs::path flag_;
};

TEST(Child, RunsBetweenSuspendAndResume) {
    TempDir dir;
    // The folder is new and has no flag file yet, so the file can only come from this run's touch.
    WatchingBackend backend(dir.path() / "flag");
    ChildRun run;
    run.commandLine = "touch '" + (dir.path() / "flag").string() + "'";
    run.interpreter = kDefaultShell;
    RunChild(backend, run);
    EXPECT_TRUE(backend.sawChildWhileSuspended);
}

// The signal masks of a process, from /proc/<pid>/status.
struct SignalMasks {
    unsigned long long ignored = 0, caught = 0, blocked = 0;
};

// A line such as "SigIgn:" followed by a tab and 0000000000001000 is cut after the colon; stoull
// skips the tab and reads hexadecimal. The result, 1000h, is bit 12, which stands for signal 13
// (SIGPIPE). A mask whose line is absent stays 0.
SignalMasks ParseMasks(const std::string& status) {
    SignalMasks m;
    std::istringstream in(status);
    std::string line;
    while (std::getline(in, line)) {
        // The number comes from the current line, captured by reference; the argument only labels
        // the call.
        auto value = [&](const char*) {
            return std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
        };
        if (line.rfind("SigIgn:", 0) == 0) m.ignored = value("SigIgn");
        if (line.rfind("SigCgt:", 0) == 0) m.caught = value("SigCgt");
        if (line.rfind("SigBlk:", 0) == 0) m.blocked = value("SigBlk");
    }
    return m;
}

// Signals count from 1 and bits from 0: SIGINT, 2, is bit 1, or 2h. The constant is 64 bits wide
// because signal numbers reach 64 on Linux.
unsigned long long Bit(int sig) { return 1ULL << (sig - 1); }

volatile sig_atomic_t g_interrupts = 0;
// Read and store are written out because ++ on a volatile is deprecated in C++20.
void CountInterrupt(int) { g_interrupts = g_interrupts + 1; }

TEST(Child, TheChildGetsDefaultSignalsAndTheProgramIgnoresInterrupts) {
    TempDir dir;
    // The program's own handlers, and a signal it ignores for itself.
    struct sigaction mine {
    }, oldInt{}, oldQuit{}, oldPipe{};
    sigemptyset(&mine.sa_mask);
    mine.sa_handler = CountInterrupt;
    ::sigaction(SIGINT, &mine, &oldInt);
    ::sigaction(SIGQUIT, &mine, &oldQuit);
    // SIGPIPE is ignored rather than caught because exec resets caught signals to their default
    // but lets ignored ones through. The child therefore has SIGPIPE at its default only if
    // RunChild puts it back before the exec.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &oldPipe);
    g_interrupts = 0;

    HeadlessBackend backend;
    // exec keeps what is ignored, so the status of the exec'd grep shows what
    // the child was given. Then the child interrupts its parent, as Ctrl-C at
    // the terminal would.
    const std::string line = "grep ^Sig /proc/self/status > '" + (dir.path() / "sig").string() +
                             "'; kill -INT $PPID; kill -QUIT $PPID";
    const ChildResult r = RunLine(backend, line);
    ASSERT_TRUE(r.started);
    // The line's exit code is that of its last kill, so 0 means SIGQUIT could be sent.
    EXPECT_EQ(r.exitCode, 0);

    const SignalMasks child = ParseMasks(dir.read("sig"));
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE}) {
        EXPECT_EQ(child.ignored & Bit(sig), 0u) << "signal " << sig << " ignored in the child";
        EXPECT_EQ(child.blocked & Bit(sig), 0u) << "signal " << sig << " blocked in the child";
    }
    // An ignored signal is dropped when it arrives. Had the program merely blocked the two, they
    // would have stayed pending and run the handler on unblocking, and the count would not be 0.
    EXPECT_EQ(g_interrupts, 0) << "the program was interrupted while the child ran";

    // The program's handlers are back.
    struct sigaction now {};
    ::sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, CountInterrupt);
    ::sigaction(SIGQUIT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, CountInterrupt);
    ::raise(SIGINT);
    // raise() returns only after the handler has run, so the count can be read at once.
    EXPECT_EQ(g_interrupts, 1);

    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
    ::sigaction(SIGPIPE, &oldPipe, nullptr);
}

TEST(Child, EnvironmentChangesReachTheChild) {
    TempDir dir;
    ScopedEnv kept("TALLY_TEST_KEPT", "kept");
    ScopedEnv removed("TALLY_TEST_GONE", "there");
    HeadlessBackend backend;
    ChildRun run;
    run.interpreter = kDefaultShell;
    // A value replaces or adds a variable and nullopt removes it. The space, semicolon and dollar
    // sign must arrive untouched, since the value travels in the environment and is never parsed
    // as shell text.
    run.environment = {{"TALLY_TEST_NEW", "a b;$c"},
                       {"TALLY_TEST_GONE", std::nullopt},
                       {"TALLY_TEST_KEPT", "replaced"}};
    // ${NAME-unset} gives "unset" only when the variable does not exist; one left behind with an
    // empty value would print nothing, so removing and emptying are told apart.
    run.commandLine =
        "printf '%s|%s|%s' \"$TALLY_TEST_NEW\" \"${TALLY_TEST_GONE-unset}\" "
        "\"$TALLY_TEST_KEPT\" > '" +
        (dir.path() / "env").string() + "'";
    RunChild(backend, run);
    EXPECT_EQ(dir.read("env"), "a b;$c|unset|replaced");
    EXPECT_STREQ(std::getenv("TALLY_TEST_GONE"), "there") << "the program's own stays";
}

TEST(Child, RunsInTheDirectoryGiven) {
    TempDir dir;
    const fs::path sub = dir.mkdir("work dir");
    HeadlessBackend backend;
    ChildRun run;
    run.interpreter = kDefaultShell;
    run.directory = sub;
    run.commandLine = "pwd > here";
    EXPECT_TRUE(RunChild(backend, run).started);
    // The newline pwd adds is cut off. The comparison is with the canonical path because pwd may
    // print the folder with links resolved, for instance when the temporary folder lies behind
    // one.
    EXPECT_EQ(fs::path(dir.read("work dir/here").substr(0, dir.read("work dir/here").size() - 1)),
              fs::canonical(sub));
    // A missing directory must stop the start; running the line in some other folder would be
    // worse than not running it.
    run.directory = dir.path() / "missing";
    EXPECT_FALSE(RunChild(backend, run).started);
}

// What the variables give a program that reads its settings from them.
TEST(DriveEnvironment, ReproducesTheDriveTable) {
    TempDir dir;
    const fs::path data = dir.mkdir("data"), d = dir.mkdir("d"), absent = dir.path() / "absent";
    DosFs fs({{'C', data}, {'D', d}, {'Q', absent}}, 'C');
    fs.setProgramDirectory("C:\\TKR\\");
    const std::vector<EnvVar> vars = DriveEnvironment(fs);

    // The program's environment says otherwise, for a drive it has not mapped.
    ScopedEnv stray("TALLY_DRIVE_E", dir.path().string());
    // The variables are applied after the stray one, so they can override it, and the vector keeps
    // them in force until the settings have been read.
    std::vector<std::unique_ptr<ScopedEnv>> applied;
    for (const EnvVar& v : vars) applied.push_back(std::make_unique<ScopedEnv>(v.name, v.value));
    const Settings s = Settings::FromEnvironment();
    EXPECT_EQ(s.dataFolder, data);
    // E is absent although the stray variable named an existing folder, so the variables must also
    // cancel drives the table lacks. C appears as the data folder instead, and Q stays mapped
    // though its folder does not exist. The local object fs does not get in the way of fs::path,
    // since lookup before :: passes over objects.
    EXPECT_EQ(s.drives, (std::map<char, fs::path>{{'D', d}, {'Q', absent}}));
    EXPECT_EQ(s.homeDir, "C:\\TKR\\");
}

TEST(DriveEnvironment, TheDefaultDataFolderIsNamed) {
    TempDir dir;
    ScopedEnv data("TALLY_DATA", std::nullopt);
    ScopedEnv xdg("XDG_DATA_HOME", fs::absolute(dir.path()).string());
    const auto fsys = MakeDosFs(Settings::FromEnvironment());
    const std::vector<EnvVar> vars = DriveEnvironment(*fsys);
    // front() and back() are undefined on an empty vector, so the test stops here if there is
    // nothing to look at.
    ASSERT_FALSE(vars.empty());
    EXPECT_EQ(vars.front(), (EnvVar{"TALLY_DATA", (fs::absolute(dir.path()) / "tally").string()}));
    EXPECT_EQ(vars.back(), (EnvVar{"TALLY_HOME", "C:\\"}));
}

}  // namespace
}  // namespace host
