/*
 * Table-driven checks of three start-up steps that need no machine or screen: joining the
 * arguments into one line, finding the option letters in it, and deriving the home directory from
 * the program's path. The option cases pass through CommandLineFromArgs first, so a change in the
 * joining can fail them too.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(ParseCommandLine, LettersAnywhereSetTheirOptions) {
    struct Case {
        std::vector<const char*> args;
        bool configure, snow, shell;
    } cases[] = {
        {{}, false, false, false},
        {{"/cs"}, true, true, false},
        {{"-f"}, false, false, true},
        {{"config"}, true, false, true},  // holds both C and F
        {{"  /S", "-x", "hello"}, false, true, false},
        {{"xyz"}, false, false, false},
        {{"a", "b", "c"}, true, false, false},
    };
    for (const auto& k : cases) {
        std::vector<const char*> argv{"tally"};
        argv.insert(argv.end(), k.args.begin(), k.args.end());
        StartupValues v;
        // Starts true, so a line without S passes only if ParseCommandLine clears it.
        bool snow = true;
        ParseCommandLine(v, CommandLineFromArgs(static_cast<int>(argv.size()), argv.data()), snow);
        std::string what = k.args.empty() ? "(empty)" : k.args[0];
        EXPECT_EQ(v.ConfigureOption, k.configure) << what;
        EXPECT_EQ(snow, k.snow) << what;
        EXPECT_EQ(v.ShellOption, k.shell) << what;
    }
}

TEST(CommandLineFromArgs, JoinsSkipsLeadingBlanksAndUpperCases) {
    // The two blanks before /c go, and a single blank joins the arguments.
    const char* argv[] = {"tally", "  /c", "x-f"};
    EXPECT_EQ(CommandLineFromArgs(3, argv), "/C X-F");
}

TEST(FindHomeDirectory, DevelopmentEnvironmentOrTheProgramsOwnDirectory) {
    // QB.EXE and QBX.EXE give the same fixed home whatever their drive; XQB.EXE shows that the
    // whole file name must match, not just its end.
    struct Case {
        const char* path;
        const char* home;
        bool dev;
    } cases[] = {
        {"C:\\TALLY.EXE", "C:\\", false},
        {"D:\\TOOLS\\TKR\\TKR.EXE", "D:\\TOOLS\\TKR\\", false},
        {"C:\\QB45\\QB.EXE", "e:\\tkr\\", true},
        {"F:\\QBX.EXE", "e:\\tkr\\", true},
        {"C:\\BIN\\XQB.EXE", "C:\\BIN\\", false},
        {"C:\\BIN\\qb.exe", "C:\\BIN\\", false},  // the rule compares upper case as DOS reports it
    };
    for (const auto& k : cases) {
        StartupValues v;
        FindHomeDirectory(v, k.path);
        EXPECT_EQ(v.HomeDir, k.home) << k.path;
        EXPECT_EQ(v.DevEnvironment, k.dev) << k.path;
    }
}

}  // namespace
}  // namespace shell
