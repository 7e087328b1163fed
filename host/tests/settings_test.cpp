// Settings read from the environment.
#include "host/settings.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/scoped_env.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using tally_test::ScopedEnv;

// Clears every variable the settings read, so the host's own do not leak in.
class SettingsTest : public ::testing::Test {
protected:
    SettingsTest() {
        for (const char* name :
             {"TALLY_DATA", "TALLY_PRINTER", "TALLY_MONO", "NO_COLOR", "TALLY_HOME"}) {
            cleared_.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
        }
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            names_.push_back(std::string("TALLY_DRIVE_") + letter);
        }
        for (const std::string& name : names_) {
            cleared_.push_back(std::make_unique<ScopedEnv>(name.c_str(), std::nullopt));
        }
    }
    std::vector<std::string> names_;
    std::vector<std::unique_ptr<ScopedEnv>> cleared_;
};

TEST_F(SettingsTest, DefaultsWithoutVariables) {
    Settings s = Settings::FromEnvironment();
    EXPECT_EQ(s.dataFolder, fs::current_path());
    EXPECT_TRUE(s.drives.empty());
    EXPECT_EQ(s.printer, "");
    EXPECT_FALSE(s.mono);
    EXPECT_EQ(s.homeDir, "C:\\");
}

TEST_F(SettingsTest, ReadsEveryVariable) {
    ScopedEnv data("TALLY_DATA", "/srv/quotes");
    ScopedEnv d("TALLY_DRIVE_D", "/mnt/d");
    ScopedEnv z("TALLY_DRIVE_Z", "relative/z");
    ScopedEnv empty("TALLY_DRIVE_E", "");
    ScopedEnv printer("TALLY_PRINTER", "|lpr -P office");
    ScopedEnv home("TALLY_HOME", "d:/tkr");
    Settings s = Settings::FromEnvironment();
    EXPECT_EQ(s.dataFolder, fs::path("/srv/quotes"));
    ASSERT_EQ(s.drives.size(), 2u);
    EXPECT_EQ(s.drives.at('D'), fs::path("/mnt/d"));
    EXPECT_EQ(s.drives.at('Z'), fs::current_path() / "relative/z");
    EXPECT_EQ(s.printer, "|lpr -P office");
    EXPECT_EQ(s.homeDir, "D:\\TKR\\");
}

TEST_F(SettingsTest, HomeMustBeADosDirectory) {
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
