// The launcher with fake children: a command interpreter and programs that
// are small shell scripts in the data folder, each writing what it got (its
// arguments, its directory, the drive settings) to a file.
#include "procomm/caller.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/painter.h"
#include "console/ui.h"
#include "host/dos_fs.h"
#include "host/headless.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_machine.h"

namespace procomm {
namespace {

namespace fs = std::filesystem;
using tally_test::ScopedEnv;

class CallerTest : public ::testing::Test {
  protected:
    CallerTest() : root_(fs::canonical(t_.data().path())) {
        config_.procommDir = "C:\\PCPLUS\\";
        config_.procommProgram = "PCPLUS";
        config_.wordProcessor = "C:\\WP51\\WP";
        config_.spreadsheet = "C:\\123\\123";
        for (const char* p : {"PCPLUS/PCPLUS", "WP51/WP", "123/123"}) fakeProgram(p);
        t_.data().write("PCPLUS/mmm34.asp", "");
        // The interpreter records how it was called, then runs the line.
        interpreter_ = program("bin/cs", "printf '%s|%s\\n' \"$1\" \"$2\" >> '" + record("shell") +
                                             "'\nexec /bin/sh -c \"$2\"");
        // The main screen calls with HomeDir current: C:\HOME here, so
        // Procomm's directory and the root of C: can be told from it.
        t_.data().mkdir("HOME");
        EXPECT_EQ(fsys().changeDirectory("C:\\HOME"), 0);
    }

    host::DosFs& fsys() { return t_.machine().fs(); }
    host::HeadlessBackend& backend() { return t_.backend(); }

    std::string record(const std::string& name) { return (root_ / name).string(); }
    std::vector<std::string> lines(const std::string& name) {
        std::vector<std::string> out;
        const std::string text = t_.data().read(name);
        size_t at = 0;
        for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
            out.push_back(text.substr(at, nl - at));
        return out;
    }

    fs::path program(const std::string& rel, const std::string& body) {
        const fs::path p = t_.data().write(rel, "#!/bin/sh\n" + body + "\n");
        ::chmod(p.c_str(), 0755);
        return p;
    }
    // A program that writes its name, arguments, directory and drive settings.
    void fakeProgram(const std::string& rel, const std::string& then = "") {
        program(rel,
                "printf '%s|%s|%s|%s|%s\\n' \"${0##*/}\" \"$*\" \"$(pwd -P)\" "
                "\"$TALLY_DATA\" \"$TALLY_HOME\" >> '" +
                    record("ran") + "'\n" + then);
    }

    // A DOS path of drive C: as the child sees it.
    std::string host(std::string dos) {
        std::string out;
        for (size_t at = 0; at < dos.size(); ++at) {
            if (dos.compare(at, 3, "C:\\") == 0) {
                out += root_.string() + "/";
                at += 2;
            } else {
                out += dos[at] == '\\' ? '/' : dos[at];
            }
        }
        return out;
    }

    std::string currentDirectory() {
        std::string dir;
        EXPECT_EQ(fsys().currentDirectory(0, dir), 0);
        return std::string(1, char('A' + fsys().currentDrive() - 1)) + ":\\" + dir;
    }

    CallerContext context(bool shellOption) {
        return {ui_, config_, shell_, shellOption, waitSeconds_, pendingKey_, [this] {
                    resetsIn_.push_back(currentDirectory());
                }};
    }

    void fillScreen() {
        for (int row = 1; row <= 25; ++row) ui_.Write(row, 1, std::string(80, 'X'), 0x1E);
    }
    bool screenBlank(uint8_t attr) {
        for (int row = 1; row <= 25; ++row)
            for (int col = 1; col <= 80; ++col)
                if (t_.textAt(row, col, 1) != " " || t_.attrAt(row, col) != attr) return false;
        return true;
    }
    int beeps() {
        int n = 0;
        for (const host::Sound& s : backend().sounds()) n += s.kind == host::Sound::Beep;
        return n;
    }

    tally_test::TestMachine t_;
    fs::path root_;
    fs::path interpreter_;
    Config config_;
    console::Painter painter_;
    console::TextColours colours_;
    console::Ui ui_{t_.machine(), painter_, colours_};
    services::ShellState shell_;
    float waitSeconds_ = 0;
    std::string pendingKey_;
    std::vector<std::string> resetsIn_;  // the current directory at each reset
};

TEST_F(CallerTest, EachProgramRunsItsCommandLineInItsDirectory) {
    ScopedEnv comspec("COMSPEC", interpreter_.string());
    ASSERT_LE(interpreter_.string().size(), services::exec::kMaxProgramName);
    struct Case {
        const char* what;
        bool shellOption;
        std::function<void(CallerContext&)> call;
        std::string dosLine;  // behind the interpreter's "/c"
        std::string ran;      // the program's name and arguments
        std::string runsIn;   // DOS directory
    } cases[] = {
        {"F3", false, [](CallerContext& c) { getprocomm(c, ""); }, "C:\\PCPLUS\\PCPLUS", "PCPLUS|",
         "C:\\PCPLUS"},
        {"script", false, [](CallerContext& c) { getprocomm(c, "mmm34.asp"); },
         "C:\\PCPLUS\\PCPLUS /fC:\\PCPLUS\\mmm34.asp", "PCPLUS|/f" + host("C:\\PCPLUS\\mmm34.asp"),
         "C:\\PCPLUS"},
        {"F4", false, getwordprocessor, "C:\\WP51\\WP", "WP|", "C:\\HOME"},
        {"F6", false, getspreadsheet, "C:\\123\\123", "123|", "C:\\HOME"},
        // Option F: the interpreter runs the same line where the program is.
        {"F3 /f", true, [](CallerContext& c) { getprocomm(c, ""); }, "C:\\PCPLUS\\PCPLUS",
         "PCPLUS|", "C:\\HOME"},
        {"script /f", true, [](CallerContext& c) { getprocomm(c, "mmm34.asp"); },
         "C:\\PCPLUS\\PCPLUS /fC:\\PCPLUS\\mmm34.asp", "PCPLUS|/f" + host("C:\\PCPLUS\\mmm34.asp"),
         "C:\\HOME"},
        {"F4 /f", true, getwordprocessor, "C:\\WP51\\WP", "WP|", "C:\\HOME"},
        {"F6 /f", true, getspreadsheet, "C:\\123\\123", "123|", "C:\\HOME"},
    };
    int handovers = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        fs::remove(root_ / "ran");
        fs::remove(root_ / "shell");
        resetsIn_.clear();
        ASSERT_EQ(fsys().changeDirectory("C:\\HOME"), 0);
        fillScreen();
        CallerContext c = context(k.shellOption);

        k.call(c);

        EXPECT_EQ(lines("shell"), std::vector<std::string>{"-c|" + host(k.dosLine)});
        EXPECT_EQ(lines("ran"), std::vector<std::string>{k.ran + "|" + host(k.runsIn) + "|" +
                                                         root_.string() + "|C:\\"});
        EXPECT_EQ(backend().suspendCount(), ++handovers);
        EXPECT_FALSE(backend().suspended());
        if (k.shellOption) {
            // Nothing of the launcher's own: no marker, nothing cleared or reset.
            EXPECT_EQ(backend().suspendTitle(), "");
            EXPECT_EQ(t_.textAt(1, 1, 1), "X");
            EXPECT_TRUE(resetsIn_.empty());
            EXPECT_EQ(currentDirectory(), "C:\\HOME");
        } else {
            EXPECT_EQ(backend().suspendTitle(), "TALLY");
            EXPECT_TRUE(screenBlank(0x07));
            // Procomm leaves the root of C: current for the reset, which
            // makes HomeDir current; the others leave the directory alone.
            const std::string expected = k.dosLine.starts_with("C:\\PCPLUS") ? "C:\\" : "C:\\HOME";
            EXPECT_EQ(resetsIn_, std::vector<std::string>{expected});
        }
        EXPECT_FALSE(shell_.markerActive);
    }
}

// What keeps Procomm from running is reported, and the line stays until a
// key; Procomm's own exit code is its business.
TEST_F(CallerTest, ProcommReportsWhatKeptItFromRunning) {
    struct Case {
        const char* what;
        std::optional<std::string> comspec;  // nullopt: the fake interpreter
        std::function<void()> setUp;
        std::string line;  // "" for none
    } cases[] = {
        {"empty COMSPEC", "", [] {}, "Errorcode  11  in module getprocomm"},
        {"Procomm missing", std::nullopt, [this] { fs::remove(root_ / "PCPLUS/PCPLUS"); },
         "Errorcode  127  in module getprocomm"},
        {"Procomm not executable", std::nullopt,
         [this] { ::chmod((root_ / "PCPLUS/PCPLUS").c_str(), 0644); },
         "Errorcode  126  in module getprocomm"},
        {"Procomm fails itself", std::nullopt, [this] { fakeProgram("PCPLUS/PCPLUS", "exit 3"); },
         ""},
        {"COMSPEC names no program", "/nonexistent/command.com", [] {}, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        fakeProgram("PCPLUS/PCPLUS");
        k.setUp();
        ScopedEnv comspec("COMSPEC", k.comspec.value_or(interpreter_.string()));
        backend().clearSounds();
        resetsIn_.clear();
        pendingKey_.clear();
        CallerContext c = context(false);
        if (!k.line.empty()) {
            backend().then([&] {
                EXPECT_EQ(t_.rowText(1).substr(0, k.line.size() + 1), k.line + " ");
                EXPECT_TRUE(resetsIn_.empty()) << "the reset comes after the wait";
            });
            backend().key("x");
        }

        getprocomm(c, "");

        EXPECT_TRUE(backend().scriptDone()) << backend().describeStepsLeft();
        EXPECT_EQ(beeps(), k.line.empty() ? 0 : 1);
        EXPECT_EQ(pendingKey_, k.line.empty() ? "" : "x");
        EXPECT_EQ(resetsIn_, std::vector<std::string>{"C:\\"});
        if (k.line.empty()) {
            EXPECT_TRUE(screenBlank(0x07));
        }
    }
}

TEST_F(CallerTest, WordProcessorAndSpreadsheetFailSilently) {
    struct Case {
        const char* what;
        std::string comspec;
        bool shellOption;
        bool interpreterRan;
    } cases[] = {
        {"empty COMSPEC", "", false, false},
        {"program missing", interpreter_.string(), false, true},
        {"empty COMSPEC, option F", "", true, false},
    };
    fs::remove(root_ / "WP51/WP");
    fs::remove(root_ / "123/123");
    for (const Case& k : cases) {
        for (auto call : {getwordprocessor, getspreadsheet}) {
            SCOPED_TRACE(k.what);
            ScopedEnv comspec("COMSPEC", k.comspec);
            backend().clearSounds();
            resetsIn_.clear();
            fs::remove(root_ / "shell");
            CallerContext c = context(k.shellOption);

            call(c);  // a wait for a key would run out of script and throw

            EXPECT_EQ(lines("shell").size(), k.interpreterRan ? 1u : 0u);
            EXPECT_EQ(beeps(), 0);
            EXPECT_EQ(resetsIn_.size(), k.shellOption ? 0u : 1u);
            if (!k.shellOption) {
                EXPECT_TRUE(screenBlank(0x07));
            }
        }
    }
}

}  // namespace
}  // namespace procomm
