// F8 on the main screen: renaming the chosen file in the rename box.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "shell/tests/session.h"

namespace shell {
namespace {

using testing::Session;
using testing::SessionOptions;

const std::string kFill(8, '\xB1');  // the field's empty positions

int CountBeeps(const std::vector<host::Sound>& sounds) {
    int n = 0;
    for (const host::Sound& s : sounds) n += s.kind == host::Sound::Beep;
    return n;
}

// Every file and folder below the data folder, by its relative path.
std::set<std::string> Tree(const Session& s) {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(s.folder.path()))
        out.insert(std::filesystem::relative(e.path(), s.folder.path()).generic_string());
    return out;
}

std::string ErrorText(int code) {
    return "Error  " + std::to_string(code) + "  returned by rountine Renamer.";
}

TEST(RenameKey, RenamesTheChosenFileInItsPanelsDirectoryKeepingTheExtension) {
    struct Case {
        host::Adapter adapter;
        const char* dir;
        const char* exitKey;
        uint8_t attr;  // the old name, the extension and the field
    } const cases[] = {
        {host::Adapter::ColourEga, "LOG", "enter", 0x1F},
        {host::Adapter::Mono, "LOG", "enter", 0x17},
        {host::Adapter::ColourEga, "LOG", "F10", 0x1F},
        {host::Adapter::ColourEga, "LOG", "pgdn", 0x1F},
        {host::Adapter::ColourEga, "TKR", "enter", 0x1F},
        {host::Adapter::ColourEga, "PRN", "enter", 0x1F},
    };
    for (const Case& c : cases) {
        const std::string dir = c.dir;
        SCOPED_TRACE(dir + " " + c.exitKey + " " + std::to_string(c.attr));
        Session s(SessionOptions{c.adapter});
        s.folder.write(dir + "/ABC." + dir, "the quotes\r\n");  // the only panel with files
        s.backend->key("F8");
        s.backend->then([&] {
            EXPECT_EQ(s.text(9, 34, 13), "RENAME A FILE");
            EXPECT_EQ(s.text(11, 26, 17), "Old name: ABC." + dir);
            EXPECT_EQ(s.text(13, 26, 22), "New name: " + kFill + "." + dir);
            EXPECT_EQ(s.attr(11, 36), c.attr);  // the old name
            EXPECT_EQ(s.attr(11, 42), c.attr);
            EXPECT_EQ(s.attr(13, 36), c.attr);  // the field
            EXPECT_EQ(s.attr(13, 43), c.attr);
            EXPECT_EQ(s.attr(13, 44), c.attr);  // the extension
            const host::Cursor& cursor = s.machine->screen().cursor();
            EXPECT_EQ(cursor.row + 1, 13);
            EXPECT_EQ(cursor.col + 1, 36);
        });
        s.backend->type("xyz").key(c.exitKey);
        s.backend->then([&] {
            // The main screen started afresh and lists the file by its new name.
            EXPECT_EQ(s.list(dir == "LOG"   ? PanelLog
                             : dir == "TKR" ? PanelTkr
                                            : PanelPrn)
                          .names[1],
                      "XYZ." + dir + "      ");
        });
        s.backend->keys({"esc", "y"});
        EXPECT_EQ(s.run(), 0);
        EXPECT_FALSE(s.folder.exists(dir + "/ABC." + dir));
        // The host file has the name in capitals, as DOS stores it.
        EXPECT_FALSE(s.folder.exists(dir + "/xyz." + dir));
        EXPECT_EQ(s.folder.read(dir + "/XYZ." + dir), "the quotes\r\n");
        EXPECT_EQ(CountBeeps(s.backend->sounds()), 0);
    }
}

TEST(RenameKey, EscAndF2LeaveTheFileAlone) {
    for (const char* key : {"esc", "F2"}) {
        SCOPED_TRACE(key);
        Session s;
        s.files("LOG", {"ABC.LOG"});
        const std::set<std::string> before = Tree(s);
        s.backend->key("F8").type("XYZ").key(key);
        s.backend->then([&] {
            EXPECT_EQ(s.where(), "LOG");
            EXPECT_EQ(s.text(6, 3, 7), "ABC.LOG");
        });
        s.backend->keys({"esc", "y"});
        EXPECT_EQ(s.run(), 0);
        EXPECT_EQ(Tree(s), before);
        EXPECT_EQ(CountBeeps(s.backend->sounds()), 0);
    }
}

TEST(RenameKey, ANameThatExistsGivesAccessDeniedAndLeavesBothFiles) {
    Session s;
    s.folder.write("LOG/ABC.LOG", "abc\r\n");
    s.folder.write("LOG/XYZ.LOG", "xyz\r\n");
    s.backend->key("F8").type("XYZ").key("enter");  // ABC.LOG is file 1
    s.backend->then([&] {
        // At the cursor, behind the typed name.
        EXPECT_EQ(s.text(13, 39, 41), ErrorText(261));
        EXPECT_EQ(CountBeeps(s.backend->sounds()), 1);
    });
    s.backend->key("x");  // ends the wait
    s.backend->then([&] { EXPECT_EQ(s.where(), "LOG"); });
    s.backend->keys({"esc", "y"});
    EXPECT_EQ(s.run(), 0);
    EXPECT_EQ(s.folder.read("LOG/ABC.LOG"), "abc\r\n");
    EXPECT_EQ(s.folder.read("LOG/XYZ.LOG"), "xyz\r\n");
}

// A name DOS would refuse (the empty field included) never reaches the file
// system: it could name another directory or other files.
TEST(RenameKey, ANameDosRefusesGivesPathNotFoundAndTheFileStays) {
    const char* const names[] = {"",    "   ", "..", ".",   "..\\X", "\\X", "../X",
                                 "C:X", "A*",  "?",  "A B", "A.B",   "A|B", "A+B"};
    for (const std::string name : names) {
        SCOPED_TRACE("\"" + name + "\"");
        Session s;
        s.files("LOG", {"ABC.LOG"});
        const std::set<std::string> before = Tree(s);
        s.backend->key("F8").type(name).key("enter");
        s.backend->then([&] {
            EXPECT_EQ(s.text(13, 36 + static_cast<int>(name.size()), 41), ErrorText(259));
            EXPECT_EQ(CountBeeps(s.backend->sounds()), 1);
        });
        s.backend->keys({"x", "esc", "y"});
        EXPECT_EQ(s.run(), 0);
        EXPECT_EQ(Tree(s), before);
    }
}

TEST(RenameKey, DoesNothingInAnOptionField) {
    Session s;
    s.files("LOG", {"ABC.LOG"});
    const std::set<std::string> before = Tree(s);
    s.backend->key("tab");  // the TKR and PRN panels are empty: TKR output
    s.backend->then([&] { EXPECT_EQ(s.where(), "TKR output"); });
    s.backend->key("F8");
    s.backend->then([&] {
        EXPECT_EQ(s.where(), "TKR output");
        EXPECT_NE(s.text(9, 34, 13), "RENAME A FILE");
    });
    s.backend->keys({"esc", "y"});
    EXPECT_EQ(s.run(), 0);
    EXPECT_EQ(Tree(s), before);
}

}  // namespace
}  // namespace shell
