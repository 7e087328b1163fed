// F5 of the main screen: the script request form as the program runs it.
#include <gtest/gtest.h>

#include "shell/tests/session.h"

namespace shell {
namespace {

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

}  // namespace
}  // namespace shell
