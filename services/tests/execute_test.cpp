// The execution service with fake children (small shell commands) on the
// headless backend.
#include "services/execute.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "host/headless.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_machine.h"

namespace services {
namespace {

namespace fs = std::filesystem;
using tally_test::ScopedEnv;
using tally_test::TempDir;

// Drive C: is a folder whose host path the shell would misread unquoted.
class ExecuteTest : public ::testing::Test {
  protected:
    ExecuteTest()
        : c_(dir_.mkdir("data dir$x")),
          d_(dir_.mkdir("d")),
          machine_(tally_test::MakeHeadlessMachine(c_)) {
        machine_->fs().mapDrive('D', d_);
        program("PCPLUS/PCPLUS", "exit 0");
        dir_.write("data dir$x/PCPLUS/mmm34.asp", "");
        program("WP51/wp.exe", "exit 0");
    }

    // An executable shell script below C:.
    fs::path program(const std::string& rel, const std::string& body) {
        const fs::path p = dir_.write(fs::path("data dir$x") / rel, "#!/bin/sh\n" + body + "\n");
        ::chmod(p.c_str(), 0755);
        return p;
    }
    std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

    host::HeadlessBackend& backend() {
        return static_cast<host::HeadlessBackend&>(machine_->backend());
    }
    void run(std::string_view program, std::string_view text) {
        RunSwapped(*machine_, state_, program, CommandTail(text), exitCode_, result_);
    }

    TempDir dir_;
    fs::path c_, d_;
    std::unique_ptr<host::Machine> machine_;
    ShellState state_;
    int16_t exitCode_ = -99, result_ = -99;
};

TEST_F(ExecuteTest, DosPathsInTheCommandLineBecomeHostPaths) {
    const std::string c = quoted(c_);
    auto in = [&](const std::string& rel) { return "'" + (c_ / rel).string() + "'"; };
    struct Case {
        std::string tail, line;
    } cases[] = {
        // Procomm with its script.
        {"/c C:\\PCPLUS\\PCPLUS /fC:\\PCPLUS\\mmm34.asp",
         in("PCPLUS/PCPLUS") + " /f" + in("PCPLUS/mmm34.asp")},
        // The program found with an extension, in any case.
        {"/c C:\\WP51\\WP", in("WP51/wp.exe")},
        {"/C c:\\wp51\\wp", in("WP51/wp.exe")},
        // A file still to be made keeps its spelling; a folder on its way
        // missing leaves the DOS path as it stands.
        {"/c C:\\WP51\\WP C:\\WP51\\new.txt", in("WP51/wp.exe") + " " + in("WP51/new.txt")},
        {"/c C:\\WP51\\NOPE", in("WP51/NOPE")},
        {"/c C:\\GONE\\WP.EXE", "'C:\\GONE\\WP.EXE'"},
        // Another drive; a host path without special characters goes plain.
        {"/c D:\\", d_.string()},
        // Not DOS paths of a mapped drive: as they stand.
        {"/c Q:\\X /fQ:\\Y C:X", "Q:\\X /fQ:\\Y C:X"},
        {"/c echo $HOME  >out", "echo $HOME  >out"},
        {"C:\\WP51\\WP", in("WP51/wp.exe")},
        {"/c", ""},
        {"/cC:\\WP51\\WP", "/c" + in("WP51/WP")},  // a switch with a path, not "/c"
    };
    for (const Case& k : cases) {
        EXPECT_EQ(HostCommandLine(machine_->fs(), k.tail), k.line) << k.tail;
    }
}

TEST_F(ExecuteTest, ProgramNameOfOneTo64Characters) {
    const std::string line = "/c touch '" + (dir_.path() / "ran").string() + "'";
    struct Case {
        std::string program;
        int16_t result;
        bool runs;
    } cases[] = {
        {"", exec::kBadFormat, false},
        {std::string("\0/bin/sh", 8), exec::kBadFormat, false},
        {std::string(65, 'X'), exec::kBadFormat, false},
        {std::string(64, 'X'), 0, true},  // names no host program: the host's shell
        {std::string("/bin/sh\0junk", 12), 0, true},
    };
    for (const Case& k : cases) {
        fs::remove(dir_.path() / "ran");
        result_ = exitCode_ = -99;
        run(k.program, line);
        EXPECT_EQ(result_, k.result) << k.program.size();
        EXPECT_EQ(dir_.exists("ran"), k.runs) << k.program.size();
        EXPECT_EQ(backend().suspendCount(), backend().resumeCount());
    }
    EXPECT_EQ(backend().suspendCount(), 2) << "the terminal is handed over only to a child";
}

TEST_F(ExecuteTest, EmptyComspecIsRefused) {
    {
        ScopedEnv comspec("COMSPEC", "");
        EXPECT_EQ(ComspecValue(), "");
        run(ComspecValue(), "/c exit 0");
        EXPECT_EQ(result_, exec::kBadFormat);
    }
    ScopedEnv comspec("COMSPEC", std::nullopt);
    EXPECT_EQ(ComspecValue(), "/bin/sh");
    run(ComspecValue(), "/c exit 0");
    EXPECT_EQ(result_, 0);
}

// The quote services' keys stay out of a run asked to go without them, and
// only of that one.
TEST_F(ExecuteTest, KeysAreLeftOutWhenAsked) {
    ScopedEnv key("TALLY_KEY_STOOQ", "S3CRET");
    ScopedEnv other("TALLY_KEYBOARD", "kept");
    program("WP51/seen.sh",
            "printf '%s|%s' \"$TALLY_KEY_STOOQ\" \"$TALLY_KEYBOARD\" > \"$(dirname \"$0\")/seen\"");
    state_.withoutKeys = true;
    run("/bin/sh", "/c C:\\WP51\\seen.sh");
    EXPECT_EQ(dir_.read("data dir$x/WP51/seen"), "|kept");
    EXPECT_FALSE(state_.withoutKeys);
    run("/bin/sh", "/c C:\\WP51\\seen.sh");
    EXPECT_EQ(dir_.read("data dir$x/WP51/seen"), "S3CRET|kept");
}

// The launcher's steps for the word processor, with a word processor that
// reports what it sees and ends with a code of its own.
TEST_F(ExecuteTest, ARunAsTheLauncherMakesIt) {
    program("WP51/WP.BAT",
            "printf '%s|%s|%s' \"$TALLY_DATA\" \"$(pwd)\" \"$TALLY_DRIVE_D\" > "
            "\"$(dirname \"$0\")/seen\"\ncd /\nexit 4");
    fs::remove(c_ / "WP51/wp.exe");
    host::DosFs& fsys = machine_->fs();
    ASSERT_EQ(fsys.changeDirectory("C:\\WP51"), 0);

    int16_t result = -99;
    mhsetdiskfile(fsys, state_, std::string("tkrtmp.$$$\0", 11), result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(state_.swapFile, "C:\\WP51\\tkrtmp.$$$");
    SetShellMarker(state_, "TALLY", 25, 76, 0x7C, 0);
    run("/bin/sh", "/c C:\\WP51\\WP");

    EXPECT_EQ(result_, 0);
    EXPECT_EQ(exitCode_, 4);
    // The child ran in the current DOS directory, with the drive table.
    EXPECT_EQ(dir_.read("data dir$x/WP51/seen"),
              c_.string() + "|" + fs::canonical(c_ / "WP51").string() + "|" + d_.string());
    EXPECT_EQ(backend().suspendTitle(), "TALLY");
    EXPECT_EQ(backend().resumeCount(), 1);
    EXPECT_FALSE(backend().suspended());
    // The directory is as before, no swap file is left, the marker is used up.
    std::string dir;
    EXPECT_EQ(fsys.currentDirectory(0, dir), 0);
    EXPECT_EQ(fsys.currentDrive(), 3);
    EXPECT_EQ(dir, "WP51");
    EXPECT_FALSE(dir_.exists("data dir$x/WP51/tkrtmp.$$$"));
    EXPECT_FALSE(state_.markerActive);
    EXPECT_EQ(state_.swapFile, "");

    // The next run without a marker shows no title.
    run("/bin/sh", "/c exit 0");
    EXPECT_EQ(backend().suspendTitle(), "");
}

TEST_F(ExecuteTest, AGoneCurrentDirectoryRunsNothing) {
    dir_.mkdir("data dir$x/GONE");
    ASSERT_EQ(machine_->fs().changeDirectory("C:\\GONE"), 0);
    fs::remove(c_ / "GONE");
    run("/bin/sh", "/c touch '" + (dir_.path() / "ran").string() + "'");
    EXPECT_EQ(result_, exec::kPathNotFound);
    EXPECT_FALSE(dir_.exists("ran"));
    EXPECT_EQ(backend().suspendCount(), 0);
}

TEST_F(ExecuteTest, SwapFileNames) {
    host::DosFs& fsys = machine_->fs();
    dir_.mkdir("d/TMP");
    ASSERT_EQ(fsys.setCurrentDrive(4), 0);
    ASSERT_EQ(fsys.changeDirectory("\\TMP"), 0);
    ASSERT_EQ(fsys.setCurrentDrive(3), 0);
    struct Case {
        std::string name;
        int16_t result;
        std::string path;
    } cases[] = {
        {"tkrtmp.$$$", 0, "C:\\tkrtmp.$$$"},
        {"d:tkrtmp.$$$", 0, "D:\\TMP\\tkrtmp.$$$"},
        {"D:\\tkrtmp.$$$", 0, "D:\\tkrtmp.$$$"},
        {"\\PCPLUS\\tkrtmp.$$$", 0, "C:\\PCPLUS\\tkrtmp.$$$"},
        {"C:\\NOPE\\tkrtmp.$$$", host::dos::kPathNotFound, ""},
    };
    for (const Case& k : cases) {
        state_.swapFile = "old";
        int16_t result = -99;
        mhsetdiskfile(fsys, state_, k.name, result);
        EXPECT_EQ(result, k.result) << k.name;
        EXPECT_EQ(state_.swapFile, k.path) << k.name;
    }
    EXPECT_FALSE(fs::exists(c_ / "tkrtmp.$$$")) << "no swap file on this host";
}

TEST(CommandTail, LengthByteTextCarriageReturn) {
    EXPECT_EQ(CommandTail("/c X"), std::string("\x04/c X\r"));
    EXPECT_EQ(CommandTail(""), std::string("\x00\r", 2));
    EXPECT_EQ(CommandTail(std::string(300, 'a')).size(), 257u);
}

}  // namespace
}  // namespace services
