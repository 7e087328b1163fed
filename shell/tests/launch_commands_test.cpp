// F3, F4 and F6 on the main screen: the outside programs (fake ones, shell
// scripts in the data folder that note where they ran) and the main screen
// coming back afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "host/dos_fs.h"
#include "shell/tests/session.h"
#include "tests/support/scoped_env.h"

namespace shell {
namespace {

namespace fs = std::filesystem;
using tally_test::ScopedEnv;
using testing::Session;

// A session whose home is C:\HOME\, so Procomm's directory, the root of C:
// and the home can be told apart, with the three programs configured.
struct LaunchSession : Session {
    LaunchSession() {
        folder.mkdir("HOME");
        program->startup.HomeDir = "C:\\HOME\\";
        procomm::Config& c = program->config;
        c.procommDir = "C:\\PCPLUS\\";
        c.procommProgram = "PCPLUS";
        c.wordProcessor = "C:\\WP51\\WP";
        c.spreadsheet = "C:\\123\\123";
        for (const char* p : {"PCPLUS/PCPLUS", "WP51/WP", "123/123"}) {
            const fs::path path =
                folder.write(p, "#!/bin/sh\nprintf '%s %s\\n' \"${0##*/}\" \"$(pwd -P)\" >> '" +
                                    (fs::canonical(folder.path()) / "ran").string() + "'\n");
            ::chmod(path.c_str(), 0755);
        }
        files("LOG", {"A.LOG"});
    }
    std::string currentDirectory() {
        std::string dir;
        EXPECT_EQ(machine->fs().currentDirectory(0, dir), 0);
        return std::string(1, char('A' + machine->fs().currentDrive() - 1)) + ":\\" + dir;
    }
    std::string in(const std::string& rel) { return (fs::canonical(folder.path()) / rel).string(); }
};

TEST(LaunchCommands, EachRunsItsProgramAndTheMainScreenComesBackAtHome) {
    ScopedEnv comspec("COMSPEC", std::nullopt);
    struct Case {
        const char* key;
        bool shellOption;
        std::string program, runsIn;  // the folder below the data folder
    } cases[] = {
        {"F3", false, "PCPLUS", "PCPLUS"}, {"F4", false, "WP", "HOME"},
        {"F6", false, "123", "HOME"},      {"F3", true, "PCPLUS", "HOME"},
        {"F4", true, "WP", "HOME"},        {"F6", true, "123", "HOME"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.key) + (k.shellOption ? " with option F" : ""));
        LaunchSession s;
        s.program->startup.ShellOption = k.shellOption;
        s.program->mainScreen.OutputPrn = true;
        s.backend->key(k.key);
        // A key typed while Procomm runs is flushed: it would move the cursor.
        if (std::string(k.key) == "F3") s.backend->typeAhead("tab");
        s.backend->then([&] {
            EXPECT_EQ(s.folder.read("ran"), k.program + " " + s.in(k.runsIn) + "\n");
            EXPECT_EQ(s.currentDirectory(), "C:\\HOME");
            EXPECT_EQ(s.where(), "LOG");
            EXPECT_EQ(s.text(6, 3, 5), "A.LOG");
            EXPECT_FALSE(s.program->mainScreen.OutputPrn);
            EXPECT_EQ(s.backend->resumeCount(), 1);
            EXPECT_EQ(s.backend->clearedSuspendCount(), 1) << "started on the old screen";
        });
        s.backend->keys({"esc", "y"});
        EXPECT_EQ(s.run(), 0);
    }
}

TEST(LaunchCommands, F3ShowsWhyProcommDidNotRunUntilAKey) {
    ScopedEnv comspec("COMSPEC", std::nullopt);
    LaunchSession s;
    fs::remove(s.folder.path() / "PCPLUS/PCPLUS");
    s.backend->key("F3").then([&] {
        EXPECT_EQ(s.text(1, 1, 37), "Errorcode  127  in module getprocomm ");
        EXPECT_EQ(s.currentDirectory(), "C:\\PCPLUS");
    });
    s.backend->key("x").then([&] {
        EXPECT_EQ(s.where(), "LOG");
        EXPECT_EQ(s.currentDirectory(), "C:\\HOME");
    });
    s.backend->keys({"esc", "y"});
    EXPECT_EQ(s.run(), 0);
}

}  // namespace
}  // namespace shell
