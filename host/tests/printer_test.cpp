// The printer port over host sinks: files, commands and the spooler choice.
#include "host/printer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "host/settings.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using tally_test::ScopedEnv;
using tally_test::TempDir;

// Comparing the whole status with this value, not just testing one bit, makes an error bit set
// beside these two count as a failure.
constexpr uint8_t kReady = lpt::kNotBusy | lpt::kSelected;

// Prints every byte and returns the status after the last one.
uint8_t PrintAll(Printer& p, std::string_view text) {
    // This first status is the answer for an empty text only, as any print() overwrites it. A test
    // that wants the failure of an earlier run must therefore call status() itself.
    uint8_t s = p.status();
    for (char c : text) {
        s = p.print(uint8_t(c));
        // Stopping at the first refused byte keeps its error from being replaced by the answer to
        // a later one.
        if (s != kReady) break;
    }
    return s;
}

TEST(FilePrinter, AppendsTheBytesAsSent) {
    TempDir dir;
    // The text already in the file must survive, so the printer has to open it for appending and
    // not truncate it.
    dir.write("LPT1.TXT", "earlier\r\n");
    auto p = MakeFilePrinter(dir.path() / "LPT1.TXT");
    EXPECT_EQ(p->status(), kReady);
    EXPECT_EQ(PrintAll(*p, "line\r\n\f\f"), kReady);
    p->flush();
    EXPECT_EQ(dir.read("LPT1.TXT"), "earlier\r\nline\r\n\f\f");
    // A line without its end is handed over at the end of the listing.
    EXPECT_EQ(PrintAll(*p, "tail"), kReady);
    p->flush();
    EXPECT_EQ(dir.read("LPT1.TXT"), "earlier\r\nline\r\n\f\ftail");
}

TEST(FilePrinter, UnwritableFileReportsAnIoError) {
    TempDir dir;
    // The parent folder does not exist, so the file cannot be opened. The printer must report that
    // and not create the folder, which the last check pins.
    auto p = MakeFilePrinter(dir.path() / "missing" / "LPT1.TXT");
    EXPECT_EQ(p->status(), lpt::kIoError);
    EXPECT_EQ(p->print('x'), lpt::kIoError);
    EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

TEST(CommandPrinter, DataReachesStandardInputOnly) {
    TempDir dir;
    fs::path out = dir.path() / "out.txt";
    // The first argument after an "sh -c" script becomes $0, so the path reaches the shell as data
    // and needs no escaping inside the script.
    auto p = MakeCommandPrinter({"/bin/sh", "-c", "cat > \"$0\"", out.string()}, 5000);
    // Shell syntax in the listing is just text.
    const std::string text = "$(touch pwned) `touch pwned2`; rm -rf x | y\r\n\f";
    EXPECT_EQ(PrintAll(*p, text), kReady);
    p->flush();
    EXPECT_EQ(dir.read("out.txt"), text);
    // A command run from the listing would leave its file in the working directory, so that is
    // searched as well as the temporary folder.
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(dir.path() / "pwned"));
    EXPECT_FALSE(fs::exists("pwned2"));
}

TEST(CommandPrinter, EachListingIsOneRunOfTheCommand) {
    TempDir dir;
    fs::path out = dir.path() / "jobs.txt";
    // The bar is written only after cat has met the end of its input, so each bar marks one
    // finished run. Appending with >> keeps the first run's text when the second starts.
    auto p =
        MakeCommandPrinter({"/bin/sh", "-c", "{ cat; echo '|'; } >> \"$0\"", out.string()}, 5000);
    PrintAll(*p, "one\n");
    p->flush();
    PrintAll(*p, "two\n");
    p->flush();
    EXPECT_EQ(dir.read("jobs.txt"), "one\n|\ntwo\n|\n");
}

TEST(CommandPrinter, CommandThatCannotStartIsAnIoError) {
    auto p = MakeCommandPrinter({"/nonexistent/tally-printer"}, 1000);
    EXPECT_EQ(p->status(), lpt::kIoError);
    EXPECT_EQ(p->print('x'), lpt::kIoError);
}

TEST(CommandPrinter, CommandThatStopsReadingIsAnIoError) {
    // "true" ends at once; writing on fills nothing and must not kill the
    // program with SIGPIPE.
    auto p = MakeCommandPrinter({"true"}, 5000);
    // 256 KiB is more than a Linux pipe holds by default (64 KiB), so the kernel cannot swallow it
    // all unread. The error has to come out of print() itself, as flush() is not called.
    std::string big(256 * 1024, 'x');
    big += '\n';
    EXPECT_EQ(PrintAll(*p, big), lpt::kIoError);
}

TEST(CommandPrinter, FailedCommandIsReportedOnceAtTheNextStatus) {
    // The command reads all its input, so printing succeeds and only the exit code 3, known once
    // the run has ended, tells of the failure.
    auto p = MakeCommandPrinter({"/bin/sh", "-c", "cat > /dev/null; exit 3"}, 5000);
    EXPECT_EQ(PrintAll(*p, "line\n"), kReady);
    p->flush();
    EXPECT_EQ(p->status(), lpt::kIoError);
    EXPECT_EQ(p->status(), kReady);  // tried afresh
}

TEST(CommandPrinter, CommandThatTakesNothingTimesOut) {
    // The command stays alive without reading, so the pipe fills and writing stalls. That must
    // give kTimeOut and not the kIoError of a command that has gone.
    auto p = MakeCommandPrinter({"sleep", "30"}, 100);
    std::string big(256 * 1024, 'x');
    EXPECT_EQ(PrintAll(*p, big), lpt::kTimeOut);
}

TEST(MakePrinter, UsesTheSettingOrTheSpoolerOrAFile) {
    TempDir dir;
    Settings settings;
    settings.dataFolder = dir.path();

    settings.printer = (dir.path() / "named.txt").string();
    {
        // There is no flush() in these blocks: destroying the printer at the closing brace must
        // finish the listing before the output is read.
        auto p = MakePrinter(settings);
        PrintAll(*p, "to file\n");
    }
    EXPECT_EQ(dir.read("named.txt"), "to file\n");

    // The leading bar selects a command. The rest needs a shell, since it has a redirection and a
    // quoted path.
    settings.printer = "|cat > '" + (dir.path() / "piped.txt").string() + "'";
    {
        auto p = MakePrinter(settings);
        PrintAll(*p, "to command\n");
    }
    EXPECT_EQ(dir.read("piped.txt"), "to command\n");

    // Without a setting: lp when it is on PATH...
    settings.printer.clear();
    fs::path bin = dir.mkdir("bin");
    dir.write("bin/lp", "#!/bin/sh\ncat > \"$TALLY_TEST_LP_OUT\"\n");
    ::chmod((bin / "lp").c_str(), 0755);
    {
        // The test's folder comes first so that its lp wins over an installed one; the system
        // folders stay because the script needs cat.
        ScopedEnv path("PATH", bin.string() + ":/usr/bin:/bin");
        ScopedEnv target("TALLY_TEST_LP_OUT", (dir.path() / "spooled.txt").string());
        EXPECT_EQ(FindSpooler(), std::vector<std::string>{(bin / "lp").string()});
        auto p = MakePrinter(settings);
        PrintAll(*p, "to spooler\n");
    }
    EXPECT_EQ(dir.read("spooled.txt"), "to spooler\n");

    // ...else the file LPT1.TXT in the data folder.
    {
        // PATH holds just an empty folder, so a spooler installed on the host cannot be found.
        ScopedEnv path("PATH", dir.mkdir("empty").string());
        EXPECT_TRUE(FindSpooler().empty());
        auto p = MakePrinter(settings);
        PrintAll(*p, "fallback\n");
    }
    EXPECT_EQ(dir.read("LPT1.TXT"), "fallback\n");
}

}  // namespace
}  // namespace host
