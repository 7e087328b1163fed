// F7 and F8 of the file operations on their own: deleting the marked files
// after two questions, and renaming a panel's file in the rename box, on the
// headless machine over a data folder.
#include "fileops/filer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/helpers.h"
#include "console/painter.h"
#include "console/ui.h"
#include "host/dos_fs.h"
#include "host/headless.h"
#include "host/machine.h"
#include "host/printer.h"
#include "tests/support/temp_dir.h"

namespace fileops {
namespace {

namespace fs = std::filesystem;

// Each comparison adds 0 or 1. Only sounds of the kind Beep count, so the tone pairs that
// CountErrBuzz looks for are tallied apart from these.
int CountBeeps(const std::vector<host::Sound>& sounds) {
    int n = 0;
    for (const host::Sound& s : sounds) n += s.kind == host::Sound::Beep;
    return n;
}

// One buzz is a 896 Hz sound directly followed by a 752 Hz one. Two buzzes in a row give 896, 752,
// 896, 752 and count as 2, because the middle pair 752, 896 does not match.
int CountErrBuzz(const std::vector<host::Sound>& sounds) {
    int n = 0;
    // Written as i + 1 < size() because size() - 1 would wrap round to a huge unsigned number on
    // an empty list.
    for (size_t i = 0; i + 1 < sounds.size(); ++i)
        n += sounds[i].hertz == 896 && sounds[i + 1].hertz == 752;
    return n;
}

// One panel: its 13-character names and marks from index 1.
struct Panel {
    std::string directory;
    // Element 0 is a placeholder in both vectors; the files start at index 1, and names and marks
    // must stay the same length.
    std::vector<std::string> names{""};
    std::vector<int16_t> marks{0};

    Panel(std::string dir, const std::vector<std::pair<std::string, bool>>& files)
        : directory(std::move(dir)) {
        for (const auto& [name, marked] : files) {
            std::string padded = name;
            // Pads with blanks to the 13 characters of a panel entry: "A.LOG" gets eight behind
            // it. A longer name would be cut.
            padded.resize(13, ' ');
            names.push_back(padded);
            marks.push_back(marked ? 1 : 0);
        }
    }
    PanelFiles files() const {
        // The count leaves out the placeholder: three files make four elements, so 3 is passed.
        return {directory, names, marks, static_cast<int16_t>(names.size() - 1)};
    }
};

// The file operations over a data folder (drive C:) with LOG, TKR and PRN
// folders, on the headless machine. Checks made in `then` steps are counted,
// so a test can tell that each of them ran.
class Filing {
  public:
    // The data folder is a member declared before the machine, so it exists when drive C: is
    // mapped to it and is removed only after the machine is gone.
    explicit Filing(host::Adapter adapter = host::Adapter::ColourEga) {
        for (const char* dir : {"LOG", "TKR", "PRN"}) fs::create_directory(data.path() / dir);
        host::HeadlessBackend::Options options;
        options.adapter = adapter;
        auto backend = std::make_unique<host::HeadlessBackend>(options);
        // The plain pointer has to be taken before the backend is moved into the machine. It owns
        // nothing and serves to queue keys and checks and to read the sounds afterwards.
        backend_ = backend.get();
        std::vector<host::DriveMapping> drives{{'C', data.path()}};
        machine_ = std::make_unique<host::Machine>(
            std::move(backend), std::make_unique<host::DosFs>(std::move(drives), 'C'), nullptr);
        // Must come before a rename: Renamer hands these shapes on to the input field.
        console::MHTBINIT(*machine_, shapes);
        colourDisplay = adapter != host::Adapter::Mono;
    }

    host::HeadlessBackend& keys() { return *backend_; }
    const std::vector<host::Sound>& sounds() const { return backend_->sounds(); }

    // Puts a check into the same script as the keys, so it sees the screen as it stands between
    // the keys queued before and after it. Queue everything before calling deleteFiles or rename.
    // Checks that capture test variables by reference need those variables alive until that call
    // returns.
    Filing& check(std::function<void()> f) {
        ++planned_;
        backend_->then([this, f] {
            f();
            // Counted after the check has returned, while planned_ went up when it was queued;
            // run() compares the two.
            ++ran_;
        });
        return *this;
    }

    // The callback given to DeleteFiles only counts its calls, so a test can tell whether the
    // caller's screen was asked to be redrawn.
    void deleteFiles(const std::vector<Panel>& panels) {
        std::vector<PanelFiles> files;
        for (const Panel& p : panels) files.push_back(p.files());
        run([&](FilerContext& filer) { DeleteFiles(filer, files, [this] { ++redraws; }); });
    }
    // The name goes in as the panel holds it and is changed in place: for a known kind Renamer
    // cuts it at the first dot.
    void rename(std::string_view kind, std::string& name) {
        const KindDirectories dirs{"C:\\LOG\\", "C:\\TKR\\", "C:\\PRN\\"};
        run([&](FilerContext& filer) { Renamer(filer, shapes, dirs, kind, name); });
    }

    // Screen text at row and column (1-based).
    std::string text(int row, int col, int length) const {
        // RowText takes the row counted from 1, as the tests do; only the column is turned into an
        // offset from 0. The attribute lookup below needs both reduced by one.
        return host::RowText(machine_->screen(), 0, row).substr(col - 1, length);
    }
    uint8_t attr(int row, int col) const { return machine_->screen().attr(0, row - 1, col - 1); }

    // Every file below the data folder, with what it holds.
    std::set<std::string> tree() const {
        // A folder is entered as its bare path and a file as path=contents, such as "LOG/A.LOG=a".
        // Comparing two of these sets therefore shows files removed, renamed, added or altered,
        // whatever order the folder was walked in.
        std::set<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(data.path())) {
            std::string rel = fs::relative(e.path(), data.path()).generic_string();
            if (e.is_regular_file()) rel += "=" + data.read(rel);
            out.insert(rel);
        }
        return out;
    }

    tally_test::TempDir data;
    console::DisplayParams shapes;
    bool colourDisplay = true;
    // Starts at 0, so the 4 expected after a completed deletion can only have been set by the
    // operation.
    float waitSeconds = 0;
    std::string pendingKey;
    int redraws = 0;

  private:
    // Runs one operation with a painter, colours and Ui of its own, then checks that the script
    // was played to its end. The results a test looks at later live in the Filing object, not in
    // these locals.
    void run(const std::function<void(FilerContext&)>& operation) {
        console::Painter painter;
        console::TextColours colours;
        console::Ui ui(*machine_, painter, colours);
        FilerContext filer{ui, colourDisplay, waitSeconds, pendingKey};
        operation(filer);
        // Steps left over mean that the operation returned before it had asked for all the keys
        // the test expected it to need.
        EXPECT_TRUE(backend_->scriptDone()) << backend_->stepsLeft() << " steps left";
        EXPECT_EQ(ran_, planned_) << "checks that never ran";
    }

    host::HeadlessBackend* backend_ = nullptr;
    std::unique_ptr<host::Machine> machine_;
    int planned_ = 0;
    int ran_ = 0;
};

// ---------------------------------------------------------------------------
// F7

TEST(DeleteFiles, ListsTheMarkedFilesInPanelOrderAndDeletesThemOnYesTwice) {
    struct Case {
        host::Adapter adapter;
        const char* first;
        const char* second;
        // Colour attribute of the listed names: 0x0F is bright white on black, 0x07 is grey on
        // black for the monochrome display.
        uint8_t nameAttr;
    } const cases[] = {
        {host::Adapter::ColourEga, "y", "Y", 0x0F},
        {host::Adapter::Mono, "Y", "y", 0x07},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + c.second);
        Filing f(c.adapter);
        for (const char* name : {"LOG/A.LOG", "LOG/B.LOG", "LOG/C.LOG", "TKR/T.TKR", "PRN/X.PRN",
                                 "PRN/Y.PRN", "PRN/Z.PRN"})
            f.data.write(name, name);
        const std::vector<Panel> panels = {
            {"C:\\LOG\\", {{"A.LOG", true}, {"B.LOG", false}, {"C.LOG", true}}},
            {"C:\\TKR\\", {{"T.TKR", false}}},
            {"C:\\PRN\\", {{"X.PRN", true}, {"Y.PRN", false}, {"Z.PRN", true}}},
        };
        // Queued ahead of the first key, so it runs while the first question is waiting for its
        // answer.
        f.check([&] {
            EXPECT_EQ(f.redraws, 1);
            const char* listed[] = {"A.LOG", "C.LOG", "X.PRN", "Z.PRN"};
            for (int i = 0; i < 4; ++i) {
                // Six characters are read for a five-character name, so the blank behind it is
                // checked as well. Row 12 below must be empty, which shows that no unmarked file
                // was added to the four.
                EXPECT_EQ(f.text(8 + i, 21, 6), std::string(listed[i]) + " ");
                EXPECT_EQ(f.attr(8 + i, 21), c.nameAttr);
            }
            EXPECT_EQ(f.text(12, 21, 5), "     ");
            EXPECT_EQ(f.text(19, 28, 25), "Delete these files? (y/N)");
            EXPECT_EQ(CountErrBuzz(f.sounds()), 0);
        });
        f.keys().type(c.first);
        f.check([&] {
            EXPECT_EQ(f.text(19, 31, 19), "Are you sure? (y/N)");
            // The buzz belongs to the second question: none had sounded at the first. The file
            // must still be there, as one yes is not enough to delete.
            EXPECT_EQ(CountErrBuzz(f.sounds()), 1);
            EXPECT_TRUE(f.data.exists("LOG/A.LOG"));
        });
        f.keys().type(c.second);
        f.deleteFiles(panels);
        // The three folders are entries of their own and must outlast their files. Each file was
        // written with its path as contents, so a survivor also proves to be the right one.
        EXPECT_EQ(f.tree(), (std::set<std::string>{"LOG", "TKR", "PRN", "LOG/B.LOG=LOG/B.LOG",
                                                   "TKR/T.TKR=TKR/T.TKR", "PRN/Y.PRN=PRN/Y.PRN"}));
        EXPECT_EQ(CountBeeps(f.sounds()), 0);
        EXPECT_EQ(f.waitSeconds, 4);
    }
}

TEST(DeleteFiles, AnythingButYAtEitherQuestionDeletesNothing) {
    // Lists of one key end at the first question; lists of two get past it with a yes and end at
    // the second.
    const std::vector<std::vector<std::string>> answers = {
        {"n"}, {"esc"}, {"enter"}, {"space"}, {"y", "n"}, {"Y", "esc"}, {"y", "enter"}};
    for (const auto& answer : answers) {
        std::string trace;
        for (const std::string& k : answer) trace += k + " ";
        SCOPED_TRACE(trace);
        Filing f;
        f.data.write("LOG/A.LOG", "a");
        f.data.write("LOG/B.LOG", "b");
        const std::set<std::string> before = f.tree();
        for (const std::string& k : answer) {
            // One character is typed as text; longer entries are names of keys such as "esc".
            if (k.size() == 1)
                f.keys().type(k);
            else
                f.keys().key(k);
        }
        f.deleteFiles({{"C:\\LOG\\", {{"A.LOG", true}, {"B.LOG", true}}}});
        EXPECT_EQ(f.tree(), before);
        // The buzz tells how far the dialogue got: one when the second question was reached, none
        // when the first was refused.
        EXPECT_EQ(CountErrBuzz(f.sounds()), answer.size() == 2 ? 1 : 0);
        EXPECT_EQ(CountBeeps(f.sounds()), 0);
    }
}

// The deletions stop with a beep at the first file that cannot be deleted:
// those before it are gone, it and those after stay.
TEST(DeleteFiles, AFileThatCannotBeDeletedStopsTheDeletionsWithABeep) {
    struct Case {
        const char* what;
        std::function<void(Filing&)> spoil;  // of the third file, C.LOG
    } const cases[] = {
        {"read-only",
         [](Filing& f) {
             // Replaces all permissions by read for the owner. On a POSIX host removing a file
             // depends on the folder's permissions, not the file's, so the refusal has to come
             // from the DOS file layer.
             fs::permissions(f.data.path() / "LOG" / "C.LOG", fs::perms::owner_read);
         }},
        {"gone", [](Filing& f) { fs::remove(f.data.path() / "LOG" / "C.LOG"); }},
        {"a folder",
         [](Filing& f) {
             fs::remove(f.data.path() / "LOG" / "C.LOG");
             // A folder under the file's name still counts as existing, so C.LOG is expected to be
             // missing afterwards only in the "gone" case.
             fs::create_directory(f.data.path() / "LOG" / "C.LOG");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Filing f;
        std::vector<std::pair<std::string, bool>> files;
        for (const char* name : {"A.LOG", "B.LOG", "C.LOG", "D.LOG", "E.LOG"}) {
            f.data.write(std::string("LOG/") + name, name);
            files.push_back({name, true});
        }
        c.spoil(f);
        // Both questions are answered in advance; the failure comes only once the deletions have
        // begun.
        f.keys().type("yy");
        f.deleteFiles({{"C:\\LOG\\", files}});
        EXPECT_FALSE(f.data.exists("LOG/A.LOG"));
        EXPECT_FALSE(f.data.exists("LOG/B.LOG"));
        EXPECT_EQ(f.data.exists("LOG/C.LOG"), std::string(c.what) != "gone");
        EXPECT_TRUE(f.data.exists("LOG/D.LOG"));
        EXPECT_TRUE(f.data.exists("LOG/E.LOG"));
        // One beep, not three: D.LOG and E.LOG are never tried after C.LOG fails.
        EXPECT_EQ(CountBeeps(f.sounds()), 1);
    }
}

TEST(DeleteFiles, NoMarkedFileSaysSoAndDeletesNothing) {
    Filing f;
    f.data.write("LOG/A.LOG", "a");
    const std::set<std::string> before = f.tree();
    f.check([&] {
        EXPECT_EQ(f.redraws, 1);
        EXPECT_EQ(f.text(9, 14, 25), "You did not choose a file");
        EXPECT_EQ(CountBeeps(f.sounds()), 1);
    });
    f.keys().type("x");  // ends the timed wait
    // The second panel has no files at all, so its count is 0 and it holds just the placeholder at
    // index 0.
    f.deleteFiles({{"C:\\LOG\\", {{"A.LOG", false}}}, {"C:\\TKR\\", {}}});
    EXPECT_EQ(f.tree(), before);
    // The key that cut the wait short is not lost but handed back for the caller to act on.
    EXPECT_EQ(f.pendingKey, "x");
}

// More than 27 marked: the message, then the first 27 are offered.
TEST(DeleteFiles, TheFirstTwentySevenMarkedFilesAreOffered) {
    std::vector<std::pair<std::string, bool>> logs, prns;
    // 25 logs and 3 listings make 28 marked files, one more than can be offered, with the limit
    // falling inside the second panel.
    for (int i = 1; i <= 25; ++i) logs.push_back({"L" + std::to_string(i) + ".LOG", true});
    for (int i = 1; i <= 3; ++i) prns.push_back({"P" + std::to_string(i) + ".PRN", true});
    const std::vector<Panel> panels = {{"C:\\LOG\\", logs}, {"C:\\PRN\\", prns}};
    std::vector<PanelFiles> files;
    for (const Panel& p : panels) files.push_back(p.files());
    bool overflow = false;
    const std::vector<DeleteEntry> list = CollectMarked(files, overflow);
    EXPECT_TRUE(overflow);
    // Has to stop the test on failure, since the elements up to index 26 are read next.
    ASSERT_EQ(list.size(), 27u);
    EXPECT_EQ(list[0], (DeleteEntry{"C:\\LOG\\", "L1.LOG"}));
    EXPECT_EQ(list[24], (DeleteEntry{"C:\\LOG\\", "L25.LOG"}));
    // Index 26 is the 27th and last entry: the 25 logs take 0 to 24, P1.PRN is 25 and P2.PRN 26,
    // so P3.PRN is the one dropped. The names come back without their padding.
    EXPECT_EQ(list[26], (DeleteEntry{"C:\\PRN\\", "P2.PRN"}));

    Filing f;
    f.check([&] { EXPECT_EQ(f.text(11, 29, 28), "Only 27 files can be deleted"); });
    f.keys().after(5000).key("x");  // the timed wait runs out, then one more key
    f.check([&] {
        // These positions fit columns of nine rows set 14 apart: index i stands at row 8 + i % 9,
        // column 21 + 14 * (i / 9). P2.PRN, index 26, lands at row 16, column 49, and L10.LOG,
        // index 9, at row 8, column 35.
        EXPECT_EQ(f.text(16, 49, 7), "P2.PRN ");
        EXPECT_EQ(f.text(8, 35, 7), "L10.LOG");
    });
    f.keys().type("n");
    f.deleteFiles(panels);
    // A lone "n" at the first question brings no buzz in the tests above, so this one comes with
    // the message about the limit.
    EXPECT_EQ(CountErrBuzz(f.sounds()), 1);
}

// ---------------------------------------------------------------------------
// F8

const std::string kFill(8, '\xB1');  // the field's empty positions

// Two blanks stand on each side of the code because Renamer's text has one and ConsoleNumber adds
// another before and after the number. For three-digit codes the whole is 41 characters, the
// length the test reads.
std::string ErrorText(int code) {
    return "Error  " + std::to_string(code) + "  returned by rountine Renamer.";
}

TEST(Renamer, RenamesInTheKindsDirectoryKeepingTheExtension) {
    struct Case {
        host::Adapter adapter;
        const char* kind;
        const char* exitKey;
        // Background times 16 plus foreground: blue 1 with bright white 15 gives 0x1F, with grey 7
        // on the monochrome display 0x17.
        uint8_t attr;  // the old name, the field and the extension
    } const cases[] = {
        {host::Adapter::ColourEga, "log", "enter", 0x1F},
        {host::Adapter::Mono, "log", "enter", 0x17},
        {host::Adapter::ColourEga, "tkr", "F10", 0x1F},
        {host::Adapter::ColourEga, "prn", "pgdn", 0x1F},
    };
    for (const Case& c : cases) {
        std::string dir = c.kind;
        // Turns the kind word into its folder name and extension, "log" into "LOG". The arithmetic
        // holds only for lower-case letters, which is all the table contains.
        for (char& ch : dir) ch = static_cast<char>(ch - 'a' + 'A');
        SCOPED_TRACE(dir + " " + c.exitKey);
        Filing f(c.adapter);
        f.data.write(dir + "/ABC." + dir, "quotes");
        // Shares the base name but not the extension, so a rename that matched on the base alone
        // would be noticed.
        f.data.write("LOG/ABC.TXT", "another kind");
        f.check([&] {
            EXPECT_EQ(f.text(11, 26, 17), "Old name: ABC." + dir);
            EXPECT_EQ(f.text(13, 26, 22), "New name: " + kFill + "." + dir);
            for (const int col : {36, 42}) EXPECT_EQ(f.attr(11, col), c.attr) << col;
            // Columns 36 and 43 are the two ends of the eight-character field; 44 is the dot of
            // the extension right behind it.
            for (const int col : {36, 43, 44}) EXPECT_EQ(f.attr(13, col), c.attr) << col;
        });
        // F10 and PgDn stand for the keys other than Enter that end the field; Renamer takes any
        // ending but Esc and F2 as consent.
        f.keys().type("xyz").key(c.exitKey);
        std::string name = "ABC." + dir + "      ";
        f.rename(c.kind, name);
        // The caller's name is left as the old base, without dot, extension or padding; the new
        // name is not passed back.
        EXPECT_EQ(name, "ABC");
        EXPECT_FALSE(f.data.exists(dir + "/ABC." + dir));
        // DOS stores the name in capitals, as typed or not.
        EXPECT_FALSE(f.data.exists(dir + "/xyz." + dir));
        EXPECT_EQ(f.data.read(dir + "/XYZ." + dir), "quotes");
        EXPECT_EQ(f.data.read("LOG/ABC.TXT"), "another kind");
        EXPECT_EQ(CountBeeps(f.sounds()), 0);
    }
}

TEST(Renamer, EscAndF2LeaveTheFileAlone) {
    for (const char* key : {"esc", "F2"}) {
        SCOPED_TRACE(key);
        Filing f;
        f.data.write("LOG/ABC.LOG", "abc");
        const std::set<std::string> before = f.tree();
        // XYZ would be a valid and free name, so nothing but the key that ends the field can keep
        // the file from being renamed.
        f.keys().type("XYZ").key(key);
        std::string name = "ABC.LOG      ";
        f.rename("log", name);
        EXPECT_EQ(f.tree(), before);
        EXPECT_EQ(CountBeeps(f.sounds()), 0);
    }
}

// DOS's refusals: a name that exists (access denied), a name it would not
// take (path not found, never asked: it could name another directory or
// other files), the file gone. The text stands at the cursor behind the
// typed name; the key that ends the wait goes on to the next list.
TEST(Renamer, ARefusedRenameBeepsWritesTheCodeAndLeavesTheFiles) {
    struct Case {
        std::string typed;
        bool fileThere;
        // 261 is expected when the target exists, including the file's own name and "xyz", which
        // DOS takes as XYZ. 258 is for a missing source. 259 is Renamer's preset result, which
        // stands when IsNewBaseName refuses: an empty entry becomes ".LOG", and "A.B" becomes
        // "A.B.LOG" with two dots.
        int code;
    } const cases[] = {
        {"XYZ", true, 261}, {"xyz", true, 261}, {"ABC", true, 261},   {"NEW", false, 258},
        {"", true, 259},    {"..", true, 259},  {"..\\X", true, 259}, {"C:X", true, 259},
        {"A*", true, 259},  {"A B", true, 259}, {"A.B", true, 259},   {"/X", true, 259},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.typed + "\"");
        Filing f;
        if (c.fileThere) f.data.write("LOG/ABC.LOG", "abc");
        f.data.write("LOG/XYZ.LOG", "xyz");
        const std::set<std::string> before = f.tree();
        f.keys().type(c.typed).key("enter");
        f.check([&] {
            // The message starts where typing left the cursor: column 36 for an empty entry,
            // column 40 after the four characters of "..\X".
            EXPECT_EQ(f.text(13, 36 + static_cast<int>(c.typed.size()), 41), ErrorText(c.code));
            EXPECT_EQ(CountBeeps(f.sounds()), 1);
        });
        // Queued behind the check, so the message is still being shown when the check reads it;
        // this key then ends Renamer's wait.
        f.keys().type("q");
        std::string name = "ABC.LOG      ";
        f.rename("log", name);
        EXPECT_EQ(f.tree(), before);
        EXPECT_EQ(f.pendingKey, "q");
    }
}

TEST(Renamer, AnUnknownKindDoesNothing) {
    Filing f;
    f.data.write("LOG/ABC.LOG", "abc");
    const std::set<std::string> before = f.tree();
    std::string name = "ABC.LOG      ";
    // No key is queued, so the call must return without opening the input field.
    f.rename("txt", name);
    EXPECT_EQ(f.tree(), before);
    // The kind is looked up before the name is cut at its dot, so even the padding survives.
    EXPECT_EQ(name, "ABC.LOG      ");
}

}  // namespace
}  // namespace fileops
