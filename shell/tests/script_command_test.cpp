// F5 of the main screen: the script request form as the program runs it, and
// its run question starting Procomm (a fake one, a shell script in the data
// folder that notes how it was called and leaves a LOG file, as a session
// would) through the launcher.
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

TEST(ScriptCommand, F5WritesTheScriptAndTheMainScreenStartsAfresh) {
    Session s;
    s.files("LOG", {"A.LOG"});
    s.files("PCPLUS", {});
    s.program->config.procommDir = "C:\\PCPLUS\\";
    s.program->config.procommKind = procomm::KindPlus;
    s.program->config.dialEntry = "3";
    int checks = 0;
    s.backend->key("F5").then([&] {
        ++checks;
        EXPECT_EQ(s.text(5, 15, 34), "[Generate Script for Procomm Plus]");
        EXPECT_EQ(s.text(7, 65, 1), "3");
    });
    // The dialing entry, then F10 and no Procomm.
    s.backend->keys({"enter", "enter", "enter", "enter", "ctrl-end"}).type("12");
    s.backend->keys({"F10", "n"}).then([&] {
        ++checks;
        EXPECT_EQ(s.where(), "LOG");
        EXPECT_EQ(s.program->mainScreen.TextFore, 7);
        EXPECT_EQ(s.program->mainScreen.TextBack, 1);
        EXPECT_EQ(s.program->config.dialEntry, "12");
        EXPECT_TRUE(s.folder.exists("PCPLUS/mmm34.asp"));
    });
    s.backend->keys({"esc", "y"});
    EXPECT_EQ(s.run(), 0);
    EXPECT_EQ(checks, 2);
}

// A session whose home is C:\HOME\, so that Procomm's directory, the root
// of C: and the home can be told apart. COMSPEC names a fake interpreter
// that notes the line it was given and runs it; the fake Procomm notes its
// arguments and directory and records a LOG file.
struct ProcommSession : Session {
    ProcommSession() : root(fs::canonical(folder.path())) {
        folder.mkdir("HOME");
        folder.mkdir("PCPLUS");
        program->startup.HomeDir = "C:\\HOME\\";
        procomm::Config& c = program->config;
        c.procommDir = "C:\\PCPLUS\\";
        c.procommProgram = "PCPLUS";
        c.procommKind = procomm::KindPlus;
        c.cisAccount = "12345,6789";
        c.cisPassword = "SECRET";
        c.dialEntry = " 1";
        files("LOG", {"A.LOG"});
        interpreter =
            executable("bin/cs", "printf '%s|%s\\n' \"$1\" \"$2\" >> '" +
                                     (root / "shell").string() + "'\nexec /bin/sh -c \"$2\"");
        executable("PCPLUS/PCPLUS", "printf '%s|%s|%s\\n' \"${0##*/}\" \"$*\" \"$(pwd -P)\" >> '" +
                                        (root / "ran").string() + "'\nprintf 'x\\r\\n' > '" +
                                        (root / "LOG" / "NEWRUN.LOG").string() + "'");
    }
    fs::path executable(const std::string& rel, const std::string& body) {
        const fs::path p = folder.write(rel, "#!/bin/sh\n" + body + "\n");
        ::chmod(p.c_str(), 0755);
        return p;
    }
    std::string currentDirectory() {
        std::string dir;
        EXPECT_EQ(machine->fs().currentDirectory(0, dir), 0);
        return std::string(1, char('A' + machine->fs().currentDrive() - 1)) + ":\\" + dir;
    }
    std::string in(const std::string& rel) const { return (root / rel).string(); }

    // F5, the LOG file named NEWRUN, F10 and the answer to the run question.
    void request(std::string_view answer) {
        backend->key("F5").key("ctrl-end").type("NEWRUN").key("F10").then([this] {
            EXPECT_EQ(text(10, 28, 22), "Run Procomm now? (y/N)");
        });
        backend->key(answer);
    }

    fs::path root;
    fs::path interpreter;
};

TEST(ScriptCommand, YesRunsProcommWithTheScriptAndTheNewLogIsListed) {
    struct Case {
        const char* what;
        bool shellOption;
        const char* runsIn;  // below the data folder
    } const cases[] = {
        {"through the launcher", false, "PCPLUS"},
        {"with start-up letter F", true, "HOME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProcommSession s;
        ScopedEnv comspec("COMSPEC", s.interpreter.string());
        s.program->startup.ShellOption = c.shellOption;
        int checks = 0;
        s.request("y");
        // A key typed while Procomm runs is flushed: it would move the cursor.
        s.backend->typeAhead("tab");
        s.backend->then([&] {
            ++checks;
            const std::string script = s.in("PCPLUS/mmm34.asp");
            EXPECT_EQ(s.folder.read("shell"),
                      "-c|" + s.in("PCPLUS/PCPLUS") + " /f" + script + "\n");
            EXPECT_EQ(s.folder.read("ran"), "PCPLUS|/f" + script + "|" + s.in(c.runsIn) + "\n");
            EXPECT_EQ(s.backend->resumeCount(), 1);
            EXPECT_EQ(s.backend->clearedSuspendCount(), 1) << "started on the form";
            EXPECT_EQ(s.currentDirectory(), "C:\\HOME");
            EXPECT_EQ(s.where(), "LOG");
            EXPECT_EQ(s.text(6, 3, 10), "A.LOG     ");
            EXPECT_EQ(s.text(7, 3, 10), "NEWRUN.LOG");
            EXPECT_EQ(s.program->mainScreen.TextFore, 7);  // the form's colours are gone
        });
        s.backend->keys({"esc", "y"});
        EXPECT_EQ(s.run(), 0);
        EXPECT_EQ(checks, 1);
    }
}

TEST(ScriptCommand, ProcommIsNotRunWithoutYesOrWithoutAScript) {
    {
        SCOPED_TRACE("n");
        ProcommSession s;
        ScopedEnv comspec("COMSPEC", s.interpreter.string());
        s.request("n");
        s.backend->then([&] {
            EXPECT_EQ(s.where(), "LOG");
            EXPECT_EQ(s.backend->suspendCount(), 0);
            EXPECT_TRUE(s.folder.exists("PCPLUS/mmm34.asp"));
        });
        s.backend->keys({"esc", "y"});
        EXPECT_EQ(s.run(), 0);
    }
    {
        SCOPED_TRACE("script not written");
        ProcommSession s;
        ScopedEnv comspec("COMSPEC", s.interpreter.string());
        s.program->config.procommDir = "C:\\GONE\\";
        s.backend->key("F5").key("F10").then([&] {
            EXPECT_EQ(s.text(14, 12, 36), "Error  3  writing C:\\GONE\\mmm34.asp.");
            EXPECT_NE(s.text(10, 28, 22), "Run Procomm now? (y/N)");
        });
        // y only ends the message: there is no run question.
        s.backend->key("y").then([&] {
            EXPECT_EQ(s.where(), "LOG");
            EXPECT_EQ(s.backend->suspendCount(), 0);
            EXPECT_EQ(s.currentDirectory(), "C:\\HOME");
        });
        s.backend->keys({"esc", "y"});
        EXPECT_EQ(s.run(), 0);
    }
}

}  // namespace
}  // namespace shell
