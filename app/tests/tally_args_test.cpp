// The command line of tally: long options out first, letters from the rest.
#include "app/tally_args.h"

#include <gtest/gtest.h>

#include "shell/startup.h"

namespace app {
namespace {

struct Case {
    std::vector<std::string> args;
    bool help, version;
    const char* data;     // expected --data folder, nullptr for none
    const char* letters;  // the DOS command line the letters are looked for in
    const char* error;    // nullptr for none
};

// The command line as the program forms it from what the options left.
std::string CommandLine(const TallyArgs& parsed) {
    std::vector<const char*> argv{"tally"};
    for (const std::string& a : parsed.letters) argv.push_back(a.c_str());
    return shell::CommandLineFromArgs(static_cast<int>(argv.size()), argv.data());
}

TEST(TallyArgs, LongOptionsComeOutBeforeTheLetters) {
    const Case cases[] = {
        {{}, false, false, nullptr, "", nullptr},
        {{"/c", "-s"}, false, false, nullptr, "/C -S", nullptr},
        {{"--version"}, false, true, nullptr, "", nullptr},
        {{"--help", "/c"}, true, false, nullptr, "/C", nullptr},
        // The folder's letters (c, s, f) switch nothing on.
        {{"--data", "/srv/cfs", "/f"}, false, false, "/srv/cfs", "/F", nullptr},
        {{"--data=docs", "x"}, false, false, "docs", "X", nullptr},
        {{"--", "--data", "cs"}, false, false, nullptr, "--DATA CS", nullptr},
        {{"--data"}, false, false, nullptr, "", "option --data requires an argument"},
        {{"--data="}, false, false, nullptr, "", "option --data requires an argument"},
        {{"--colour", "/c"}, false, false, nullptr, "/C", "unknown option --colour"},
        {{"--version=2"}, false, false, nullptr, "", "option --version takes no argument"},
        // -h and -V as arguments of their own; in other text their letters
        // are like any other (the C of -hc still counts).
        {{"-h"}, true, false, nullptr, "", nullptr},
        {{"/c", "-V"}, false, true, nullptr, "/C", nullptr},
        {{"-hc", "-v"}, false, false, nullptr, "-HC -V", nullptr},
        {{"--", "-h"}, false, false, nullptr, "-H", nullptr},
    };
    for (const Case& c : cases) {
        const std::string label = c.args.empty() ? "(none)" : c.args[0];
        const TallyArgs parsed = ParseTallyArgs(c.args);
        EXPECT_EQ(parsed.help, c.help) << label;
        EXPECT_EQ(parsed.version, c.version) << label;
        EXPECT_EQ(parsed.dataFolder.value_or("").string(), c.data ? c.data : "") << label;
        EXPECT_EQ(CommandLine(parsed), c.letters) << label;
        EXPECT_EQ(parsed.error, c.error ? c.error : "") << label;
    }
}

TEST(TallyArgs, HelpNamesEveryOption) {
    const std::string usage = TallyUsage();
    for (const char* word : {"--data DIR", "-h, --help", "-V, --version", "TALLY_DATA",
                             "XDG_DATA_HOME", "2 a usage error"}) {
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    }
}

}  // namespace
}  // namespace app
