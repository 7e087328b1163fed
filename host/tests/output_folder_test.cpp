// Output folders held for a run: each file call is the one host call it
// needs (seen by the fault seam, so a sweep makes each of them fail), and
// the names the run keeps answer as the general way does.
#include "host/output_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/mem_fs.h"
#include "host/sys_calls.h"
#include "tests/support/temp_dir.h"

namespace host {
namespace {

// Runs a table of steps over one held folder and counts the host calls of each. Two changes are
// made after hold(), one file added and one removed, so that the names the run keeps differ from
// the folder in a known way and the last steps show what happens then.
TEST(OutputFolders, EachFileCallIsTheHostCallItNeeds) {
    MemFs mem;
    MemFs::Installed installed(mem);
    mem.makeFolders("/data/TKR");
    mem.makeFolders("/data/TKR/SUB.TKR");
    mem.putFile("/data/TKR/OLD.TKR", "old\r\n");
    mem.putFile("/data/TKR/GONE.TKR", "gone\r\n");
    mem.putFile("/data/TKR/PRIOR.PRN", "prior\r\n");
    DosFs dos({{'C', "/data"}});
    OutputFolders out(dos);
    ASSERT_EQ(out.hold("C:\\TKR\\"), 0);
    mem.putFile("/data/TKR/LATE.TKR", "late\r\n");  // behind the run's back
    // Goes to the host call and not through out, whose names therefore still hold GONE.TKR.
    ASSERT_EQ(sys::UnlinkAt(AT_FDCWD, "/data/TKR/GONE.TKR", 0), 0);

    // Shared by the steps: one opens it, the next writes, the next closes, so their order counts.
    File file;
    uint64_t size = 99;
    struct Step {
        const char* what;
        std::function<int16_t()> call;
        int16_t code;
        int64_t calls;  // host file calls made (a close is not counted)
    };
    // Each step builds on the ones before it: NEW.TKR exists only after its rename, and is later
    // replaced and then removed. A count of -1 leaves the number of calls unchecked.
    const Step steps[] = {
        {"a name the run knows of is there", [&] { return out.exists("C:\\TKR\\OLD.TKR"); }, 0, 0},
        {"one it does not know of is not", [&] { return out.exists("C:\\TKR\\NEW.TKR"); },
         dos::kNoMoreFiles, 0},
        {"a new file is one create",
         [&] { return out.open("C:\\TKR\\NEW.TK$", OpenMode::CreateNew, file, &size); }, 0, 1},
        {"its write", [&] { return file.write("new\r\n", 5); }, 0, 1},
        {"its close", [&] { return file.close(); }, 0, 0},
        {"its name, one rename",
         [&] { return out.moveIntoPlace("C:\\TKR\\NEW.TK$", "C:\\TKR\\NEW.TKR", false); }, 0, 1},
        {"a name that is taken is refused at once",
         [&] { return out.moveIntoPlace("C:\\TKR\\NEW.TKR", "C:\\TKR\\OLD.TKR", false); },
         dos::kAccessDenied, 0},
        {"so is a folder",
         [&] { return out.open("C:\\TKR\\SUB.TKR", OpenMode::Append, file, &size); },
         dos::kAccessDenied, 0},
        {"an append is an open and the size of what was opened",
         [&] { return out.open("C:\\TKR\\OLD.TKR", OpenMode::Append, file, &size); }, 0, 2},
        {"a listing is made",
         [&] { return out.open("C:\\TKR\\NEW.PR$", OpenMode::CreateNew, file); }, 0, 1},
        {"and written", [&] { return file.write("prn\r\n", 5); }, 0, 1},
        {"and closed", [&] { return file.close(); }, 0, 0},
        {"a finished file takes the place of one the run made in one rename",
         [&] { return out.replaceOutput("C:\\TKR\\NEW.PR$", "C:\\TKR\\NEW.TKR"); }, 0, 1},
        {"holding the new bytes, the temporary gone",
         [&] {
             // Reads through mem itself, past the counted calls, so the step's count is 0. A
             // mismatch answers 1.
             std::string c, t;
             return int16_t(mem.getFile("/data/TKR/NEW.TKR", c) && c == "prn\r\n" &&
                                    !mem.getFile("/data/TKR/NEW.PR$", t)
                                ? 0
                                : 1);
         },
         0, 0},
        {"one from before the run is looked at, then renamed over",
         [&] {
             // One call creates the temporary; replaceOutput then makes two, a look at the old
             // name and the rename, which gives 3.
             if (int16_t code = out.open("C:\\TKR\\PRIOR.PR$", OpenMode::CreateNew, file)) {
                 return code;
             }
             EXPECT_EQ(file.close(), 0);
             return out.replaceOutput("C:\\TKR\\PRIOR.PR$", "C:\\TKR\\PRIOR.PRN");
         },
         0, 3},
        {"a file the run made goes with one call",
         [&] { return out.removeOutput("C:\\TKR\\NEW.TKR"); }, 0, 1},
        {"a name removed behind its back is not appended to",
         [&] { return out.open("C:\\TKR\\GONE.TKR", OpenMode::Append, file); }, dos::kFileNotFound,
         -1},
        {"a name made behind the run's back is not taken over",
         [&] { return out.open("C:\\TKR\\LATE.TKR", OpenMode::CreateNew, file); },
         dos::kAccessDenied, -1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // A new plan for each step starts its count at 0; with nothing set to fail it only counts.
        // It is taken out before the checks, as the seam must not keep a pointer to it after this
        // turn of the loop.
        sys::FaultPlan plan;
        sys::SetFaultPlan(&plan);
        const int16_t code = step.call();
        sys::SetFaultPlan(nullptr);
        EXPECT_EQ(code, step.code);
        if (step.calls >= 0) {
            EXPECT_EQ(plan.calls, step.calls);
        }
    }
    EXPECT_EQ(size, 5u);  // OLD.TKR's
    std::string content;
    EXPECT_FALSE(mem.getFile("/data/TKR/NEW.TKR", content));
    ASSERT_TRUE(mem.getFile("/data/TKR/LATE.TKR", content));
    EXPECT_EQ(content, "late\r\n");
    EXPECT_FALSE(mem.getFile("/data/TKR/GONE.TKR", content));
    EXPECT_EQ(mem.names("/data/TKR"),
              (std::vector<std::string>{"LATE.TKR", "OLD.TKR", "PRIOR.PRN", "SUB.TKR"}));
    ASSERT_TRUE(mem.getFile("/data/TKR/PRIOR.PRN", content));
    // PRIOR.PR$ was closed without a write, so the file that took the place of the old one is
    // empty.
    EXPECT_EQ(content, "");
}

// A file renamed over is kept open, while that is asked for, until it is let
// go: no more than a bounded number at once, none once it is no longer asked
// for, and the names are as without it.
TEST(OutputFolders, ReplacedFilesAreKeptOpenUntilLetGo) {
    MemFs mem;
    MemFs::Installed installed(mem);
    mem.makeFolders("/data/PRN");
    DosFs dos({{'C', "/data"}});
    OutputFolders out(dos);
    ASSERT_EQ(out.hold("C:\\PRN\\"), 0);
    const size_t folder = mem.openFiles();  // the held folder's own
    auto kept = [&] { return mem.openFiles() - folder; };
    // One round for a name: the temporary is created, written and closed, then renamed over
    // name.PRN. An ASSERT in here leaves the lambda only, and the test goes on.
    auto listing = [&](const std::string& name, const std::string& text) {
        File file;
        ASSERT_EQ(out.open("C:\\PRN\\" + name + ".PR$", OpenMode::CreateNew, file), 0);
        ASSERT_EQ(file.write(text.data(), text.size()), 0);
        ASSERT_EQ(file.close(), 0);
        ASSERT_EQ(out.replaceOutput("C:\\PRN\\" + name + ".PR$", "C:\\PRN\\" + name + ".PRN"), 0);
    };
    constexpr size_t kNames = 20;
    for (size_t i = 0; i < kNames; ++i) listing("N" + std::to_string(i), "first");
    EXPECT_EQ(kept(), 0u);  // nothing replaced yet

    // From here each rename over an existing name leaves the old file open: 20 names, 20 kept.
    out.keepReplaced(true);
    for (size_t i = 0; i < kNames; ++i) listing("N" + std::to_string(i), "second");
    EXPECT_EQ(kept(), kNames);
    out.letGoReplaced();
    EXPECT_EQ(kept(), 0u);

    // Over the bound, the oldest go at once.
    for (size_t round = 0; round * kNames <= OutputFolders::kKeptReplaced; ++round) {
        for (size_t i = 0; i < kNames; ++i)
            listing("N" + std::to_string(i), "r" + std::to_string(round));
        EXPECT_LE(kept(), OutputFolders::kKeptReplaced);
    }
    EXPECT_EQ(kept(), OutputFolders::kKeptReplaced);
    // Switching it off also lets go of what is still kept.
    out.keepReplaced(false);
    EXPECT_EQ(kept(), 0u);

    std::vector<std::string> names;
    for (size_t i = 0; i < kNames; ++i) names.push_back("N" + std::to_string(i) + ".PRN");
    // By text N10 comes before N2, so the expected names are sorted as the folder's are.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(mem.names("/data/PRN"), names);
    std::string content;
    ASSERT_TRUE(mem.getFile("/data/PRN/N3.PRN", content));
    // The last round is the bound divided by 20, rounded down, and its text is what the file
    // holds.
    EXPECT_EQ(content, "r" + std::to_string(OutputFolders::kKeptReplaced / kNames));
}

// In a held folder as in the general way: a name of the run is created in
// UTF-8, and a file there under either spelling of it is the one written.
TEST(OutputFolders, NamesCrossAsUtf8AndFindEitherSpelling) {
    // 0x9A is the capital U with two dots in code page 437; C3 9C is the same letter in UTF-8.
    const std::string dosName =
        "M\x9A"
        "NCH.TKR";  // code page 437, as the run names it
    const std::string utf8 =
        "M\xC3\x9C"
        "NCH.TKR";
    // Where no file is there before, the name is made in UTF-8. Where one is, after keeps its
    // spelling: the run must not make a second file beside it.
    struct Case {
        const char* what;
        const char* before;  // the host file there before, if any
        std::function<int16_t(OutputFolders&)> call;
        std::string after;  // the one host file there after
    };
    const Case cases[] = {
        {"created", nullptr,
         [&](OutputFolders& out) {
             File f;
             return out.open("C:\\TKR\\" + dosName, OpenMode::CreateNew, f);
         },
         utf8},
        {"appended to, new", nullptr,
         [&](OutputFolders& out) {
             File f;
             return out.open("C:\\TKR\\" + dosName, OpenMode::Append, f);
         },
         utf8},
        {"moved into place", nullptr,
         [&](OutputFolders& out) {
             File f;
             // The temporary has a plain name; the letter comes in only with the rename.
             if (int16_t code = out.open("C:\\TKR\\NEW.TK$", OpenMode::CreateNew, f)) return code;
             (void)f.close();
             return out.moveIntoPlace("C:\\TKR\\NEW.TK$", "C:\\TKR\\" + dosName, false);
         },
         utf8},
        {"appended to, in bytes",
         "M\x9A"
         "NCH.TKR",
         [&](OutputFolders& out) {
             File f;
             return out.open("C:\\TKR\\" + dosName, OpenMode::Append, f);
         },
         "M\x9A"
         "NCH.TKR"},
        {"appended to, in UTF-8",
         "M\xC3\x9C"
         "NCH.TKR",
         [&](OutputFolders& out) {
             File f;
             return out.open("C:\\TKR\\" + dosName, OpenMode::Append, f);
         },
         utf8},
        {"appended to, named in small letters",
         "M\xC3\x9C"
         "NCH.TKR",
         [&](OutputFolders& out) {
             File f;
             // 0x81 is the small form of the letter in code page 437, so the match must ignore
             // case beyond ASCII.
             return out.open(
                 "C:\\TKR\\m\x81"
                 "nch.tkr",
                 OpenMode::Append, f);
         },
         utf8},
        {"replaced, in bytes",
         "M\x9A"
         "NCH.TKR",
         [&](OutputFolders& out) {
             File f;
             if (int16_t code = out.open("C:\\TKR\\NEW.TK$", OpenMode::CreateNew, f)) return code;
             (void)f.close();
             // The rename has to go to the spelling on the disk, or there would be two files.
             return out.replaceOutput("C:\\TKR\\NEW.TK$", "C:\\TKR\\" + dosName);
         },
         "M\x9A"
         "NCH.TKR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tally_test::TempDir tmp;
        tmp.mkdir("TKR");
        // Written before hold(), so the run learns the name as one that was there.
        if (c.before != nullptr) tmp.write(std::string("TKR/") + c.before, "old");
        DosFs dos({{'C', tmp.path()}});
        OutputFolders out(dos);
        ASSERT_EQ(out.hold("C:\\TKR\\"), 0);
        ASSERT_EQ(c.call(out), 0);
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(tmp.path() / "TKR"))
            names.push_back(e.path().filename().string());
        // Exactly one name: no second spelling, and no temporary left.
        EXPECT_EQ(names, std::vector<std::string>{c.after});
    }
}

// The names the run makes under their own DOS names are kept apart from
// the rest; whatever comes after them (a name that needs an alias, a case
// twin, a rename, a remove, a name in small letters), every name answers as
// a fresh look at the folder does.
TEST(OutputFolders, NamesOfTheRunAnswerAsAFreshLookDoes) {
    tally_test::TempDir tmp;
    tmp.mkdir("TKR");
    // One name in small letters, and one too long for DOS, which answers to the alias
    // LONGNA~1.TKR.
    tmp.write("TKR/old.tkr", "old");
    tmp.write("TKR/LONGNAMEFILE.TKR", "long");
    DosFs dos({{'C', tmp.path()}});
    OutputFolders out(dos);
    ASSERT_EQ(out.hold("C:\\TKR\\"), 0);
    auto make = [&](const std::string& name) {
        File f;
        return out.open("C:\\TKR\\" + name, OpenMode::CreateNew, f);
    };
    struct Step {
        const char* what;
        std::function<int16_t()> call;
        int16_t code;
    };
    // Codes joined with | give 0 only when each is 0.
    const Step steps[] = {
        {"own names", [&] { return make("ABC.TKR") | make("XYZ.PRN") | make("GO.TK$"); }, 0},
        {"a twin of one in small letters", [&] { return make("abc.tkr"); }, dos::kAccessDenied},
        {"a twin of one there before", [&] { return make("OLD.TKR"); }, dos::kAccessDenied},
        {"moved into place",
         [&] { return out.moveIntoPlace("C:\\TKR\\GO.TK$", "C:\\TKR\\GO.TKR", false); }, 0},
        {"names that are not their own DOS names",
         [&] {
             // low.tkr is LOW.TKR to DOS, and the other name is UTF-8 on the disk, so neither host
             // name equals its DOS name.
             return make("low.tkr") | make(
                                          "M\x9A"
                                          "NCH.TKR");
         },
         0},
        {"own names after it", [&] { return make("DEF.TKR") | make("LONGNA~2.TKR"); }, 0},
        {"replaced",
         [&] {
             return make("NEW.TK$") | out.replaceOutput("C:\\TKR\\NEW.TK$", "C:\\TKR\\DEF.TKR");
         },
         0},
        {"removed", [&] { return out.removeOutput("C:\\TKR\\abc.tkr"); }, 0},
    };
    // Names made, names moved away, names in both cases and aliases are asked for after each step,
    // also before they exist.
    const char* const probes[] = {"ABC.TKR",
                                  "abc.tkr",
                                  "XYZ.PRN",
                                  "GO.TK$",
                                  "GO.TKR",
                                  "OLD.TKR",
                                  "DEF.TKR",
                                  "NEW.TK$",
                                  "LONGNA~1.TKR",
                                  "LONGNA~2.TKR",
                                  "LOW.TKR",
                                  "M\x9A"
                                  "NCH.TKR"};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.call(), step.code);
        // Built anew after each step, so it has nothing kept from earlier and its answer is the
        // measure.
        DosFs fresh({{'C', tmp.path()}});
        for (const char* probe : probes) {
            SCOPED_TRACE(probe);
            std::unique_ptr<DosFs::Search> search;
            DirEntry entry;
            const std::string path = std::string("C:\\TKR\\") + probe;
            // Only the codes are compared. The mask 0x3F has the six DOS attribute bits set, so
            // that the kind of entry does not decide.
            EXPECT_EQ(out.exists(path), fresh.findFirst(search, path, 0x3F, entry));
        }
    }
}

// The writers of a run make their calls in one held folder side by side,
// each on names of its own: whatever the order the system calls meet in,
// the names kept of the folder end as the folder is.
TEST(OutputFolders, CallsOfSeveralThreadsInOneFolderKeepItsNames) {
    namespace fs = std::filesystem;
    tally_test::TempDir tmp;
    fs::create_directories(tmp.path() / "TKR");
    DosFs dos({{'C', tmp.path()}});
    OutputFolders out(dos);
    ASSERT_EQ(out.hold("C:\\TKR\\"), 0);
    // 600 names in one folder, the thread's number in each, so no two threads share a name.
    constexpr int kThreads = 4, kNames = 150;
    auto name = [](int t, int i, const char* ext) {
        char n[32];
        // Thread 2 and file 7 give C:\TKR\W20007.TKR: six characters before the dot, within the
        // eight of DOS, so no alias is needed.
        std::snprintf(n, sizeof n, "C:\\TKR\\W%d%04d.%s", t, i, ext);
        return std::string(n);
    };
    // One counter for each thread, written by that thread alone and read after the joins, so it
    // needs no lock.
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied, as the loop changes it; the rest is shared by reference and outlives the
        // threads, which are joined below.
        threads.emplace_back([&, t] {
            auto make = [&](int i) {  // a file under its temporary name, then in place
                File file;
                int16_t code = out.open(name(t, i, "TK$"), OpenMode::CreateNew, file);
                // Each call is made only if the one before gave 0; the first failure is what comes
                // back.
                if (code == 0) code = file.write("x\r\n", 3);
                if (code == 0) code = file.close();
                if (code == 0) code = out.replaceOutput(name(t, i, "TK$"), name(t, i, "TKR"));
                return code;
            };
            for (int i = 0; i < kNames; ++i) {
                // By i % 3: 0 is made once, 1 is made twice, so that the second replaces the
                // first, and 2 is made and removed.
                int16_t code = make(i);
                if (code == 0 && i % 3 == 1) code = make(i);  // takes the place of the first
                if (code == 0 && i % 3 == 2) code = out.removeOutput(name(t, i, "TKR"));
                if (code != 0) ++failures[static_cast<size_t>(t)];
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failures[static_cast<size_t>(t)], 0) << "thread " << t;
        for (int i = 0; i < kNames; ++i) {
            for (const char* ext : {"TKR", "TK$"}) {
                const std::string dosName = name(t, i, ext);
                // The first 7 characters are C:\TKR\, which leaves the file's name.
                const bool onDisk = fs::exists(tmp.path() / "TKR" / dosName.substr(7));
                // The disk first: no TK$ is left, and a TKR is there unless it was removed. Then
                // the kept names must say the same.
                EXPECT_EQ(onDisk, std::string(ext) == "TKR" && i % 3 != 2) << dosName;
                EXPECT_EQ(out.exists(dosName) == 0, onDisk) << dosName;
            }
        }
    }
}

}  // namespace
}  // namespace host
