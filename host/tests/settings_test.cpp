// Settings read from the environment.
#include "host/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using tally_test::ScopedEnv;

// Clears every variable the settings read, so the host's own do not leak in.
class SettingsTest : public ::testing::Test {
  protected:
    SettingsTest() {
        // HOME is not in this list, so a test whose result depends on it has to set it.
        for (const char* name : {"TALLY_DATA", "TALLY_PRINTER", "TALLY_MONO", "NO_COLOR",
                                 "TALLY_HOME", "XDG_DATA_HOME"}) {
            // An absent value removes the variable, which is not the same as setting it to an
            // empty text. The objects are kept in the fixture so that they last as long as the
            // test.
            cleared_.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
        }
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            // The names from TALLY_DRIVE_A to TALLY_DRIVE_Z are all stored before the next loop
            // takes pointers into them, because a growing vector may move its strings.
            names_.push_back(std::string("TALLY_DRIVE_") + letter);
        }
        for (const std::string& name : names_) {
            cleared_.push_back(std::make_unique<ScopedEnv>(name.c_str(), std::nullopt));
        }
    }
    // Members are destroyed in reverse order, so the names outlive the ScopedEnv objects that were
    // given pointers to them. Keep this one declared first.
    std::vector<std::string> names_;
    std::vector<std::unique_ptr<ScopedEnv>> cleared_;
};

TEST_F(SettingsTest, DefaultsWithoutVariables) {
    ScopedEnv home("HOME", "/home/ann");
    Settings s = Settings::FromEnvironment();
    EXPECT_EQ(s.dataFolder, fs::path("/home/ann/.local/share/tally"));
    EXPECT_TRUE(s.drives.empty());
    EXPECT_EQ(s.printer, "");
    EXPECT_FALSE(s.mono);
    EXPECT_EQ(s.homeDir, "C:\\");
}

TEST_F(SettingsTest, ReadsEveryVariable) {
    ScopedEnv data("TALLY_DATA", "/srv/quotes");
    ScopedEnv d("TALLY_DRIVE_D", "/mnt/d");
    // A relative folder is resolved against the current directory, so the setting stays right if
    // that changes later.
    ScopedEnv z("TALLY_DRIVE_Z", "relative/z");
    // A drive variable that is set but empty defines no drive: three are set here and two are
    // expected.
    ScopedEnv empty("TALLY_DRIVE_E", "");
    ScopedEnv printer("TALLY_PRINTER", "|lpr -P office");
    // The value is brought to DOS form: upper case, backslashes for slashes and a backslash at the
    // end, so "d:/tkr" becomes "D:\TKR\".
    ScopedEnv home("TALLY_HOME", "d:/tkr");
    Settings s = Settings::FromEnvironment();
    EXPECT_EQ(s.dataFolder, fs::path("/srv/quotes"));
    ASSERT_EQ(s.drives.size(), 2u);
    EXPECT_EQ(s.drives.at('D'), fs::path("/mnt/d"));
    EXPECT_EQ(s.drives.at('Z'), fs::current_path() / "relative/z");
    EXPECT_EQ(s.printer, "|lpr -P office");
    EXPECT_EQ(s.homeDir, "D:\\TKR\\");
}

// The data folder: TALLY_DATA first, then the XDG data folder, and the
// current directory only when nothing names a place.
TEST_F(SettingsTest, DataFolderInOrderOfPrecedence) {
    struct Case {
        // An absent value means the variable is not set, while "" means set but empty. The third
        // case shows that an empty TALLY_DATA is passed over like a missing one.
        std::optional<std::string> tallyData, xdg, home;
        fs::path expected;
    };
    // A relative TALLY_DATA is completed from the current directory, but a relative XDG_DATA_HOME
    // is ignored and HOME is used instead. The "tally" folder is added below the XDG and HOME
    // places, not below TALLY_DATA.
    const Case cases[] = {
        {"/srv/quotes", "/x/data", "/home/ann", "/srv/quotes"},
        {"rel/q", std::nullopt, "/home/ann", fs::current_path() / "rel/q"},
        {"", "/x/data", "/home/ann", "/x/data/tally"},
        {std::nullopt, "relative", "/home/ann", "/home/ann/.local/share/tally"},
        {std::nullopt, std::nullopt, std::nullopt, fs::current_path()},
    };
    for (const Case& c : cases) {
        ScopedEnv data("TALLY_DATA", c.tallyData);
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(Settings::FromEnvironment().dataFolder, c.expected)
            << c.tallyData.value_or("-") << " " << c.xdg.value_or("-");
    }
}

TEST_F(SettingsTest, ADataFolderIsMadeOnceWithItsThreeFolders) {
    tally_test::TempDir tmp;
    // Neither "new" nor "tally" exists yet, so the missing parent has to be created too.
    const fs::path folder = tmp.path() / "new" / "tally";
    std::string problem;
    ASSERT_TRUE(PrepareDataFolder(folder, problem)) << problem;
    for (const char* sub : {"LOG", "TKR", "PRN"})
        EXPECT_TRUE(fs::is_directory(folder / sub)) << sub;

    // A folder that is there is the user's: nothing is added to it.
    const fs::path mine = tmp.path() / "mine";
    fs::create_directories(mine);
    ASSERT_TRUE(PrepareDataFolder(mine, problem));
    EXPECT_TRUE(fs::is_empty(mine));

    // A file in its place, or a parent that is a file, is refused.
    std::ofstream(tmp.path() / "file") << "x";
    // The two refusals differ in their message: here the path itself exists but is a file, while
    // below it cannot be created because its parent is a file.
    EXPECT_FALSE(PrepareDataFolder(tmp.path() / "file", problem));
    EXPECT_NE(problem.find("not a folder"), std::string::npos);
    EXPECT_FALSE(PrepareDataFolder(tmp.path() / "file" / "sub", problem));
    EXPECT_NE(problem.find("cannot create"), std::string::npos) << problem;
}

TEST_F(SettingsTest, HomeMustBeADosDirectory) {
    // Only a drive letter, a colon and a separator make a full DOS path. "D:TKR" lacks the
    // separator and so falls back to "C:\", as do a bare name and a Unix path, while "e:\" is kept
    // and put in upper case.
    const std::pair<const char*, const char*> cases[] = {
        {"D:\\TKR\\", "D:\\TKR\\"}, {"e:\\", "E:\\"},  {"TKR", "C:\\"},
        {"/home/me", "C:\\"},       {"D:TKR", "C:\\"},
    };
    for (auto [value, expected] : cases) {
        ScopedEnv home("TALLY_HOME", value);
        EXPECT_EQ(Settings::FromEnvironment().homeDir, expected) << value;
    }
}

TEST_F(SettingsTest, MonochromeFromEitherVariable) {
    // Each case sets just one of the variables, so each is seen to act alone. TALLY_MONO is judged
    // by its value, as "0" leaves colours on.
    const struct {
        std::optional<std::string> tallyMono, noColor;
        bool mono;
    } cases[] = {
        {"1", std::nullopt, true},
        {"0", std::nullopt, false},
        {std::nullopt, "1", true},
        {std::nullopt, "", false},  // NO_COLOR counts only when it is not empty
    };
    for (const auto& c : cases) {
        ScopedEnv mono("TALLY_MONO", c.tallyMono);
        ScopedEnv noColor("NO_COLOR", c.noColor);
        EXPECT_EQ(Settings::FromEnvironment().mono, c.mono);
    }
}

}  // namespace
}  // namespace host
