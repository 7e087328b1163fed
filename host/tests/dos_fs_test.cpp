// DOS paths, names and codes over a temporary host folder.
#include "host/dos_fs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>

#include "host/settings.h"
#include "host/sys_calls.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/file_time.h"
#include "tests/support/temp_dir.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using tally_test::TempDir;

// ---------------------------------------------------------------------------
// Pure pieces

TEST(DosCodeFromErrno, MapsHostErrorsToDosCodes) {
    const std::pair<int, int16_t> cases[] = {
        {0, 0},        {ENOENT, 258},    {ENOTDIR, 259}, {EACCES, 261},   {EPERM, 261},
        {EEXIST, 261}, {ENOTEMPTY, 261}, {EXDEV, 273},   {EROFS, 339},    {EMFILE, 260},
        {ENOSPC, 295}, {ENXIO, 2},       {EIO, 12},      {EHOSTDOWN, 12},
    };
    for (auto [err, code] : cases) EXPECT_EQ(DosCodeFromErrno(err), code) << "errno " << err;
}

TEST(IsShortName, AcceptsOnlyValid83Names) {
    const std::pair<const char*, bool> cases[] = {
        {"A.LOG", true},          {"abc.log", true},  {"ABCDEFGH.TXT", true},
        {"TKRTMP.$$$", true},     {"README", true},   {"X~1.A", true},
        {"ABCDEFGHI.TXT", false}, {"A.LONG", false},  {"A.B.C", false},
        {"MY FILE.TXT", false},   {"A+B.TXT", false}, {".LOG", false},
        {"ABC.", false},          {"", false},        {"A[1].TXT", false},
    };
    for (auto [name, valid] : cases) EXPECT_EQ(IsShortName(name), valid) << name;
}

TEST(ShortNames, GivesValidNamesAndStableAliases) {
    const std::map<std::string, std::string> expected = {
        {"LONGFI~1.TXT", "LONGFI~1.TXT"},      // a real name keeps its spelling...
        {"longfilename.txt", "LONGFI~2.TXT"},  // ...so the aliases go round it
        {"longfileother.txt", "LONGFI~3.TXT"},
        {"A.LOG", "A.LOG"},
        {"a.log", "A~1.LOG"},  // differs only in case from a name already listed
        {"My Report.doc", "MYREPO~1.DOC"},
        {"x.tar.gz", "XTAR~1.GZ"},
        {"ibm.tkr", "IBM.TKR"},
        {"semi;colon", "SEMI_C~1"},
    };
    std::vector<std::string> names;
    for (const auto& [host, dos] : expected) names.push_back(host);
    // The same set of names in any order gives the same aliases.
    for (int round = 0; round < 3; ++round) {
        std::vector<std::string> dos = ShortNames(names);
        ASSERT_EQ(dos.size(), names.size());
        for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(dos[i], expected.at(names[i]));
        std::rotate(names.begin(), names.begin() + 2, names.end());
    }
}

// Host names in UTF-8 listed in code page 437, upper-cased as DOS does;
// names DOS could not show as they are get an alias made of what it can.
TEST(ShortNames, ShowsUtf8NamesInCodePage437) {
    const std::pair<std::string, std::string> cases[] = {
        {"m\xC3\xBCnch.tkr",
         "M\x9A"
         "NCH.TKR"},                         // ü -> Ü
        {"caf\xC3\xA9.log", "CAF\x90.LOG"},  // é -> É
        {"\xC3\xA4rger.prn",
         "\x8E"
         "RGER.PRN"},  // ä -> Ä
        {"\xC3\x9Cn\xC3\xAF"
         "code.LOG",
         "\x9A"
         "N_COD~1.LOG"},  // ï has no capital
        {"\xC3\xB1"
         "and\xC3\xBA.prn",
         "\xA5"
         "AND_~1.PRN"},                                // nor has ú
        {"\xE6\x97\xA5\xE6\x9C\xAC.LOG", "__~1.LOG"},  // not in the code page
        {"M\x9A"
         "NCH.TKR",
         "M\x9A"
         "NCH.TKR"},  // not UTF-8: byte for byte
        {"p\x81"
         "ber.tkr",
         "P\x9A"
         "BER.TKR"},  // and in DOS capitals
    };
    for (const auto& [host, dos] : cases) {
        SCOPED_TRACE(host);
        EXPECT_EQ(ShortNames({host}), std::vector<std::string>{dos});
    }
    // The two spellings of one name: the first in host order keeps it.
    const std::vector<std::string> both = {
        "M\xC3\x9C"
        "NCH.TKR",
        "M\x9A"
        "NCH.TKR"};
    EXPECT_EQ(ShortNames(both), (std::vector<std::string>{"M\x9A"
                                                          "NCH~1.TKR",
                                                          "M\x9A"
                                                          "NCH.TKR"}));
}

TEST(ShortNames, ShortensTheBaseWhenTheNumberGrows) {
    std::vector<std::string> names;
    for (int i = 0; i < 11; ++i) names.push_back("longname" + std::to_string(100 + i) + ".txt");
    std::vector<std::string> dos = ShortNames(names);
    EXPECT_EQ(dos[0], "LONGNA~1.TXT");
    EXPECT_EQ(dos[8], "LONGNA~9.TXT");
    EXPECT_EQ(dos[9], "LONGN~10.TXT");
    EXPECT_EQ(dos[10], "LONGN~11.TXT");
}

// ---------------------------------------------------------------------------
// A file system over temporary folders: C: and D: mapped, E: mapped to a
// folder that does not exist, other letters unmapped.

class DosFsTest : public ::testing::Test {
  protected:
    DosFsTest() : fs_({{'C', c_.path()}, {'D', d_.path()}, {'E', c_.path() / "absent"}}, 'C') {}

    std::vector<std::string> List(std::string_view pattern, uint8_t mask = 0) {
        std::vector<std::string> names;
        std::unique_ptr<DosFs::Search> s;
        DirEntry e;
        for (int16_t r = fs_.findFirst(s, pattern, mask, e); r == dos::kOk;
             r = fs_.findNext(s, e)) {
            names.push_back(e.name);
        }
        return names;
    }

    std::string ReadAll(std::string_view dosPath) {
        File f;
        EXPECT_EQ(fs_.open(dosPath, OpenMode::Read, f), 0) << dosPath;
        std::string all;
        char buf[256];
        int16_t code = 0;
        for (long n; (n = f.read(buf, sizeof buf, code)) > 0;) all.append(buf, size_t(n));
        return all;
    }

    TempDir c_, d_;
    DosFs fs_;
};

TEST_F(DosFsTest, ResolvesComponentsRegardlessOfCase) {
    c_.write("Data/Sub/File.Txt", "x");
    fs::path p;
    ASSERT_EQ(fs_.resolve("C:\\DATA\\SUB\\FILE.TXT", p), 0);
    EXPECT_EQ(p, c_.path() / "Data/Sub/File.Txt");
    ASSERT_EQ(fs_.resolve("c:/data/sub/file.txt", p), 0);
    EXPECT_EQ(p, c_.path() / "Data/Sub/File.Txt");
    // The NUL DOS wants behind a name ends it.
    ASSERT_EQ(fs_.resolve(std::string_view("C:\\DATA\\SUB\\FILE.TXT\0junk", 25), p), 0);
    // A final dot is ignored, as DOS does.
    c_.write("README", "r");
    ASSERT_EQ(fs_.resolve("C:\\README.", p), 0);
    EXPECT_EQ(p, c_.path() / "README");
}

TEST_F(DosFsTest, ResolvesAliasesBackToLongNames) {
    c_.write("Long Folder Name/quarterly report.log", "q");
    fs::path p;
    ASSERT_EQ(fs_.resolve("C:\\LONGFO~1\\QUARTE~1.LOG", p), 0);
    EXPECT_EQ(p, c_.path() / "Long Folder Name/quarterly report.log");
    // The long name itself is found too.
    ASSERT_EQ(fs_.resolve("C:\\long folder name\\QUARTERLY REPORT.LOG", p), 0);
    EXPECT_EQ(ReadAll("C:\\LONGFO~1\\QUARTE~1.LOG"), "q");
}

TEST_F(DosFsTest, ReportsDosCodesForMissingThings) {
    c_.write("LOG/A.LOG", "a");
    fs::path p;
    File f;
    EXPECT_EQ(fs_.resolve("C:\\LOG\\MISSING.LOG", p), 258);
    EXPECT_EQ(fs_.open("C:\\LOG\\MISSING.LOG", OpenMode::Read, f), 258);
    EXPECT_EQ(fs_.open("C:\\NODIR\\A.LOG", OpenMode::Read, f), 259);
    EXPECT_EQ(fs_.open("C:\\NODIR\\A.LOG", OpenMode::CreateTruncate, f), 259);
    EXPECT_EQ(fs_.open("C:\\LOG\\A.LOG\\X", OpenMode::Read, f), 259);  // a file on the way
    EXPECT_EQ(fs_.resolve("C:\\..\\ETC", p), 259);                     // nothing above the root
    // A name of dots that loses its final one names no folder above either.
    for (const char* dots : {"C:\\...", "C:\\LOG\\...", "..."}) {
        SCOPED_TRACE(dots);
        EXPECT_EQ(fs_.resolve(dots, p, /*mayNotExist=*/true), 259);
        EXPECT_EQ(fs_.open(dots, OpenMode::CreateTruncate, f), 259);
    }
    EXPECT_EQ(fs_.deleteFile("C:\\LOG\\MISSING.LOG"), 258);
    EXPECT_EQ(fs_.changeDirectory("C:\\NODIR"), 259);
}

TEST_F(DosFsTest, UnmappedDriveAndDriveNotReady) {
    File f;
    std::string dir;
    uint64_t freeBytes = 0, totalBytes = 0;
    std::unique_ptr<DosFs::Search> s;
    DirEntry e;
    // A letter without a folder: path calls answer "path not found" as DOS's
    // own do; the calls that take a drive number say "invalid drive".
    EXPECT_EQ(fs_.open("Q:\\A.LOG", OpenMode::Read, f), 259);
    EXPECT_EQ(fs_.findFirst(s, "Q:\\*.LOG", 0, e), 259);
    EXPECT_EQ(fs_.changeDirectory("Q:\\"), 259);
    EXPECT_EQ(fs_.currentDirectory(17, dir), 271);
    EXPECT_EQ(fs_.diskSpace(17, freeBytes, totalBytes), 271);
    EXPECT_EQ(fs_.setCurrentDrive(17), 271);
    EXPECT_EQ(fs_.currentDrive(), 3);
    // A mapped folder that is not there: drive not ready.
    EXPECT_EQ(fs_.open("E:\\A.LOG", OpenMode::Read, f), 2);
    EXPECT_EQ(fs_.open("E:\\A.LOG", OpenMode::CreateTruncate, f), 2);
    EXPECT_EQ(fs_.findFirst(s, "E:\\*.*", 0x10, e), 2);
    EXPECT_EQ(fs_.diskSpace(5, freeBytes, totalBytes), 2);
    EXPECT_EQ(fs_.currentDirectory(5, dir), 0);  // DOS keeps it without asking the drive
    EXPECT_EQ(fs_.setCurrentDrive(5), 0);
}

TEST_F(DosFsTest, ReadOnlyFilesDependOnTheOwnerWriteBit) {
    fs::path ro = c_.write("RO.TKR", "keep");
    ::chmod(ro.c_str(), 0444);
    std::unique_ptr<DosFs::Search> s;
    DirEntry e;
    ASSERT_EQ(fs_.findFirst(s, "C:\\RO.TKR", 0, e), 0);
    EXPECT_EQ(e.attr, dos::kReadOnly | dos::kArchive);
    File f;
    EXPECT_EQ(fs_.deleteFile("C:\\RO.TKR"), 261);
    EXPECT_EQ(fs_.open("C:\\RO.TKR", OpenMode::Append, f), 261);
    EXPECT_EQ(fs_.open("C:\\RO.TKR", OpenMode::CreateTruncate, f), 261);
    EXPECT_EQ(fs_.writeWhole("C:\\RO.TKR", "new", false), 261);
    EXPECT_EQ(c_.read("RO.TKR"), "keep");
    EXPECT_EQ(ReadAll("C:\\RO.TKR"), "keep");
    EXPECT_EQ(fs_.failureText("C:\\RO.TKR", 261, true), "Permission denied");
}

// The host errors that share 295 are told apart in messages by the one that
// came last: a full disk or quota as a full disk, the file-size limit as
// what it is.
TEST_F(DosFsTest, AFullDiskAndTheFileSizeLimitEachHaveTheirText) {
    struct Case {
        int err;  // 0: the process's file-size limit
        const char* text;
    };
    const Case cases[] = {
        {ENOSPC, "disk full: No space left on device"},
        {0, "file too large for the file-size limit"},
        {EDQUOT, "disk full: Disk quota exceeded"},
        {EFBIG, "file too large for the file-size limit"},
        {ENOSPC, "disk full: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        File f;
        ASSERT_EQ(fs_.open("C:\\BIG.TKR", OpenMode::CreateTruncate, f), 0);
        int16_t code = 0;
        if (c.err == 0) {
            tally_test::FileSizeLimit limit(4);
            code = f.write("too long", 8);  // four bytes go, then the limit
        } else {
            sys::FaultPlan plan{.failAt = 1, .err = c.err};
            sys::SetFaultPlan(&plan);
            code = f.write("x", 1);
            sys::SetFaultPlan(nullptr);
        }
        EXPECT_EQ(code, dos::kDiskFull);
        EXPECT_EQ(fs_.failureText("C:\\BIG.TKR", code, true), c.text);
        EXPECT_EQ(SystemErrorText(code),
                  c.err == 0 || c.err == EFBIG ? kFileSizeLimitText : std::strerror(c.err));
    }
}

// Output is never written through a link, nor into what is not a regular
// file; a new file's name must be free; what the link points to stays as it was.
TEST_F(DosFsTest, OutputRefusesLinksAndWhatIsNotARegularFile) {
    c_.write("ELSE/TARGET.TKR", "keep");
    c_.mkdir("ELSE/DIR");
    struct Case {
        const char* target;  // what OUT.TKR points to, relative to the drive
        bool folder;         // OUT.TKR is a folder instead
    };
    const Case cases[] = {
        {"ELSE/TARGET.TKR", false},   // a regular file
        {"ELSE/NOTHING.TKR", false},  // nothing
        {"ELSE/DIR", false},          // a folder
        {"", true},
    };
    const OpenMode modes[] = {OpenMode::Append, OpenMode::CreateTruncate, OpenMode::CreateNew};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder ? std::string("folder") : std::string("link to ") + c.target);
        fs::remove_all(c_.path() / "OUT.TKR");
        if (c.folder) {
            c_.mkdir("OUT.TKR");
        } else {
            ASSERT_EQ(::symlink((c_.path() / c.target).c_str(), (c_.path() / "OUT.TKR").c_str()),
                      0);
        }
        for (OpenMode mode : modes) {
            File f;
            EXPECT_EQ(fs_.open("C:\\OUT.TKR", mode, f), 261) << int(mode);
            // A link to nothing is not listed: another case of its name is
            // a name of its own.
            if (c.folder || fs::exists(c_.path() / c.target)) {
                EXPECT_EQ(fs_.open("C:\\out.tkr", mode, f), 261) << int(mode);
            }
        }
        // A message says a link is one; anything else refused is refused.
        EXPECT_EQ(fs_.failureText("C:\\OUT.TKR", 261, true),
                  c.folder ? "Permission denied" : kSymbolicLinkText);
        EXPECT_EQ(fs_.failureText("C:\\OUT.TKR", 261, false), "Permission denied");
        c_.write("NEW.TK$", "new");
        EXPECT_EQ(fs_.moveIntoPlace("C:\\NEW.TK$", "C:\\OUT.TKR", false), 261);
        EXPECT_EQ(c_.read("NEW.TK$"), "new");
        EXPECT_EQ(c_.read("ELSE/TARGET.TKR"), "keep");
        EXPECT_FALSE(fs::exists(c_.path() / "ELSE/NOTHING.TKR"));
    }
    // A plain file in place: only a new file and a no-replace rename refuse it.
    fs::remove_all(c_.path() / "OUT.TKR");
    c_.write("OUT.TKR", "old");
    File f;
    EXPECT_EQ(fs_.open("C:\\out.tkr", OpenMode::CreateNew, f), 261);
    EXPECT_EQ(fs_.moveIntoPlace("C:\\NEW.TK$", "C:\\Out.Tkr", false), 261);
    EXPECT_EQ(c_.read("OUT.TKR"), "old");
    EXPECT_EQ(fs_.open("C:\\out.tkr", OpenMode::Append, f), 0);
    EXPECT_EQ(fs_.moveIntoPlace("C:\\NEW.TK$", "C:\\OUT.TKR", true), 0);
    EXPECT_EQ(c_.read("OUT.TKR"), "new");
}

// Whatever is looked up on a drive whose folder is gone or is a file: "drive
// not ready", as before any lookup.
TEST_F(DosFsTest, DriveNotReadyWhateverThePath) {
    c_.write("PLAIN", "a file");
    DosFs plain({{'F', c_.path() / "PLAIN"}}, 'F');
    for (DosFs* fs : {&fs_, &plain}) {
        const std::string d = fs == &fs_ ? "E:" : "F:";
        File f;
        fs::path p;
        for (OpenMode mode : {OpenMode::Read, OpenMode::Append, OpenMode::CreateNew}) {
            EXPECT_EQ(fs->open(d + "\\A.LOG", mode, f), 2) << d << int(mode);
            EXPECT_EQ(fs->open(d + "\\SUB\\A.LOG", mode, f), 2) << d << int(mode);
        }
        EXPECT_EQ(fs->resolve(d + "\\SUB\\..\\..", p), 2) << d;
        EXPECT_EQ(fs->moveIntoPlace(d + "\\A.TK$", d + "\\A.TKR", false), 2) << d;
        EXPECT_EQ(fs->deleteFile(d + "\\A.TK$"), 2) << d;
    }
}

TEST_F(DosFsTest, RenameKeepsDosRules) {
    c_.write("LOG/ABC.LOG", "abc");
    c_.write("LOG/xyz.log", "xyz");
    c_.mkdir("OLD");
    EXPECT_EQ(fs_.renameFile("C:\\LOG\\ABC.LOG", "C:\\LOG\\XYZ.LOG"), 261);  // target exists
    EXPECT_EQ(fs_.renameFile("C:\\LOG\\ABC.LOG", "D:\\ABC.LOG"), 273);
    EXPECT_EQ(fs_.renameFile("C:\\LOG\\NONE.LOG", "C:\\LOG\\NEW.LOG"), 258);
    EXPECT_EQ(fs_.renameFile("C:\\LOG\\ABC.LOG", "C:\\NODIR\\ABC.LOG"), 259);
    EXPECT_EQ(fs_.renameFile("C:\\LOG\\ABC.LOG", "C:\\LOG\\.LOG"), 261);  // no name
    EXPECT_EQ(c_.read("LOG/ABC.LOG"), "abc");
    EXPECT_EQ(c_.read("LOG/xyz.log"), "xyz");
    // Into another directory of the same drive.
    EXPECT_EQ(fs_.renameFile("C:\\LOG\\ABC.LOG", "C:\\OLD\\NEW.LOG"), 0);
    EXPECT_EQ(c_.read("OLD/NEW.LOG"), "abc");
    EXPECT_FALSE(fs::exists(c_.path() / "LOG/ABC.LOG"));
}

TEST_F(DosFsTest, ListsWithWildcardsAttributesAndAliases) {
    c_.write("LOG/B.LOG", "b");
    c_.write("LOG/a.log", "a");
    c_.write("LOG/Long Name.log", "l");
    c_.write("LOG/README.TXT", "r");
    c_.write("LOG/.hidden.log", "h");
    c_.mkdir("LOG/SUB.LOG");
    EXPECT_EQ(List("C:\\LOG\\*.LOG"), (std::vector<std::string>{"B.LOG", "LONGNA~1.LOG", "A.LOG"}));
    EXPECT_EQ(List("C:\\LOG\\*.LOG", 0x10),
              (std::vector<std::string>{"B.LOG", "LONGNA~1.LOG", "SUB.LOG", "A.LOG"}));
    // "." and ".." of a subdirectory come first when directories are asked for.
    EXPECT_EQ(List("C:\\LOG\\*.*", 0x10),
              (std::vector<std::string>{".", "..", "B.LOG", "LONGNA~1.LOG", "README.TXT", "SUB.LOG",
                                        "A.LOG"}));
    EXPECT_EQ(List("c:\\log\\?.log"), (std::vector<std::string>{"B.LOG", "A.LOG"}));
    EXPECT_EQ(List("C:\\LOG\\*"), std::vector<std::string>{});          // names without extension
    EXPECT_EQ(List("C:\\*.*", 0x10), std::vector<std::string>{"LOG"});  // no dots in a root
}

TEST_F(DosFsTest, SearchResultsAndEndOfListing) {
    c_.write("TKR/IBM.TKR", "12345");
    std::unique_ptr<DosFs::Search> s;
    DirEntry e;
    EXPECT_EQ(fs_.findFirst(s, "C:\\TKR\\*.PRN", 0, e), 274);  // nothing matches
    EXPECT_EQ(fs_.findFirst(s, "C:\\TKR\\NONE.TKR", 0x3F, e), 274);
    // A name is compared as DOS stores it: eight and three characters.
    ASSERT_EQ(fs_.findFirst(s, "C:\\tkr\\ibm.tkrx", 0, e), 0);
    EXPECT_EQ(e.name, "IBM.TKR");
    ASSERT_EQ(fs_.findFirst(s, "C:\\TKR\\IBM.", 0x10, e), 274);
    EXPECT_EQ(fs_.findFirst(s, "C:\\NODIR\\*.TKR", 0, e), 259);
    EXPECT_EQ(fs_.findFirst(s, "C:\\TKR\\", 0x10, e), 259);  // no name to look for
    EXPECT_EQ(fs_.findFirst(s, "C:\\*\\*.TKR", 0, e), 259);  // no wildcards on the way
    EXPECT_EQ(fs_.findNext(s, e), 274);                      // no search under way
    ASSERT_EQ(fs_.findFirst(s, "C:\\TKR\\*.TKR", 0, e), 0);
    EXPECT_EQ(e.name, "IBM.TKR");
    EXPECT_EQ(e.size, 5u);
    EXPECT_EQ(e.attr, dos::kArchive);
    EXPECT_EQ(fs_.findNext(s, e), 274);
    EXPECT_EQ(fs_.findNext(s, e), 274);
    // The volume-label mask alone finds nothing (there is no label).
    EXPECT_EQ(fs_.findFirst(s, "C:\\TKR\\*.*", 0x08, e), 274);
}

TEST_F(DosFsTest, PacksModificationTimesAsDos) {
    struct Case {
        int year, month, day, hour, minute, second;
        uint16_t date, time;
    };
    const Case cases[] = {
        {1999, 12, 31, 23, 59, 58, uint16_t((19 << 9) | (12 << 5) | 31),
         uint16_t((23 << 11) | (59 << 5) | 29)},
        {2001, 3, 4, 5, 6, 7, uint16_t((21 << 9) | (3 << 5) | 4),
         uint16_t((5 << 11) | (6 << 5) | 3)},
        {1975, 6, 1, 12, 0, 0, uint16_t((1 << 5) | 1), 0},  // before DOS's first day
    };
    fs::path p = c_.write("T.TXT", "t");
    for (const Case& c : cases) {
        tally_test::SetLocalMtime(p, c.year, c.month, c.day, c.hour, c.minute, c.second);
        std::unique_ptr<DosFs::Search> s;
        DirEntry e;
        ASSERT_EQ(fs_.findFirst(s, "C:\\T.TXT", 0, e), 0);
        EXPECT_EQ(e.dosDate, c.date) << c.year;
        EXPECT_EQ(e.dosTime, c.time) << c.year;
    }
}

TEST_F(DosFsTest, CurrentDirectoryPerDrive) {
    c_.mkdir("Tkr Files/Old");
    d_.mkdir("WORK");
    std::string dir;
    EXPECT_EQ(fs_.changeDirectory("C:\\tkr files\\old"), 0);
    EXPECT_EQ(fs_.changeDirectory("D:WORK"), 0);  // relative to D:'s own directory
    EXPECT_EQ(fs_.currentDirectory(0, dir), 0);
    EXPECT_EQ(dir, "TKRFIL~1\\OLD");  // held in DOS names
    EXPECT_EQ(fs_.currentDirectory(4, dir), 0);
    EXPECT_EQ(dir, "WORK");
    EXPECT_EQ(fs_.changeDirectory(".."), 0);
    EXPECT_EQ(fs_.currentDirectory(3, dir), 0);
    EXPECT_EQ(dir, "TKRFIL~1");
    // Relative names start from there.
    c_.write("Tkr Files/Old/X.TKR", "x");
    EXPECT_EQ(ReadAll("OLD\\X.TKR"), "x");
    EXPECT_EQ(fs_.changeDirectory("\\"), 0);
    EXPECT_EQ(fs_.currentDirectory(0, dir), 0);
    EXPECT_EQ(dir, "");
    EXPECT_EQ(fs_.changeDirectory("C:\\TKRFIL~1\\OLD\\X.TKR"), 259);  // a file
}

TEST_F(DosFsTest, MakesAndRemovesDirectories) {
    EXPECT_EQ(fs_.makeDirectory("C:\\NEW"), 0);
    EXPECT_TRUE(fs::is_directory(c_.path() / "NEW"));
    EXPECT_EQ(fs_.makeDirectory("C:\\new"), 261);  // exists
    EXPECT_EQ(fs_.makeDirectory("C:\\NODIR\\NEW"), 259);
    c_.write("NEW/F.TXT", "f");
    EXPECT_EQ(fs_.removeDirectory("C:\\NEW"), 261);  // not empty
    fs::remove(c_.path() / "NEW/F.TXT");
    EXPECT_EQ(fs_.changeDirectory("C:\\NEW"), 0);
    EXPECT_EQ(fs_.removeDirectory("C:\\NEW"), 272);  // the current directory
    EXPECT_EQ(fs_.changeDirectory("C:\\"), 0);
    EXPECT_EQ(fs_.removeDirectory("C:\\NEW"), 0);
    EXPECT_EQ(fs_.removeDirectory("C:\\NEW"), 259);
}

TEST_F(DosFsTest, CreatesWithTheGivenNameOrTheExistingMatch) {
    c_.write("tkr.cfg", "old");
    File f;
    ASSERT_EQ(fs_.open("C:\\TKR.CFG", OpenMode::CreateTruncate, f), 0);
    ASSERT_EQ(f.write("new", 3), 0);
    EXPECT_EQ(f.close(), 0);
    EXPECT_EQ(c_.read("tkr.cfg"), "new");
    EXPECT_EQ(List("C:\\*.*"), std::vector<std::string>{"TKR.CFG"});  // no second file

    mode_t old = ::umask(022);
    ASSERT_EQ(fs_.open("C:\\NewFile.Prn", OpenMode::Append, f), 0);
    ASSERT_EQ(f.write("1\r\n", 3), 0);
    EXPECT_EQ(f.close(), 0);
    ASSERT_EQ(fs_.open("C:\\NEWFILE.PRN", OpenMode::Append, f), 0);
    ASSERT_EQ(f.write("2\r\n", 3), 0);
    EXPECT_EQ(f.close(), 0);
    ::umask(old);
    EXPECT_EQ(c_.read("NewFile.Prn"), "1\r\n2\r\n");
    struct stat st;
    ASSERT_EQ(::stat((c_.path() / "NewFile.Prn").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // Names DOS would refuse are refused.
    EXPECT_EQ(fs_.open("C:\\A*B.TKR", OpenMode::CreateTruncate, f), 261);
    EXPECT_EQ(fs_.open("C:\\A|B.TKR", OpenMode::CreateTruncate, f), 261);
    EXPECT_EQ(fs_.open("C:\\.TKR", OpenMode::CreateTruncate, f), 261);
    EXPECT_EQ(fs_.open("C:\\", OpenMode::CreateTruncate, f), 261);  // a directory
}

TEST_F(DosFsTest, ListsAndFindsUtf8NamesInCodePage437) {
    c_.write(
        "LOG/\xC3\x9Cn\xC3\xAF"
        "code.LOG",
        "u");
    c_.write("LOG/caf\xC3\xA9.log", "c");
    EXPECT_EQ(List("C:\\LOG\\*.*"), (std::vector<std::string>{"CAF\x90.LOG",
                                                              "\x9A"
                                                              "N_COD~1.LOG"}));
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\LOG\\CAF\x90.LOG", "c"},  // as listed
        {"C:\\LOG\\caf\x82.log", "c"},  // typed in small letters
        {"C:\\LOG\\\x9A"
         "N_COD~1.LOG",
         "u"},
        {"C:\\LOG\\\x9A"
         "n\x8B"
         "code.log",
         "u"},  // the name itself, regardless of case
    };
    for (auto [dos, content] : cases) {
        SCOPED_TRACE(dos);
        EXPECT_EQ(ReadAll(dos), content);
    }
}

// A name given inside is created on the host in UTF-8, whatever call makes it.
TEST_F(DosFsTest, CreatesNamesGivenInsideInUtf8) {
    const std::string dosName =
        "\x8E"
        "BC.LOG";  // ÄBC.LOG in code page 437
    const std::string hostName =
        "\xC3\x84"
        "BC.LOG";  // and in UTF-8
    c_.write("SRC.LOG", "s");
    c_.write("TMP.LO$", "t");
    const std::pair<const char*, std::function<int16_t()>> cases[] = {
        {"open",
         [&] {
             File f;
             return fs_.open("C:\\" + dosName, OpenMode::CreateNew, f);
         }},
        {"writeWhole", [&] { return fs_.writeWhole("C:\\" + dosName, "w", false); }},
        {"makeDirectory", [&] { return fs_.makeDirectory("C:\\" + dosName); }},
        {"renameFile", [&] { return fs_.renameFile("C:\\SRC.LOG", "C:\\" + dosName); }},
        {"moveIntoPlace",
         [&] { return fs_.moveIntoPlace("C:\\TMP.LO$", "C:\\" + dosName, false); }},
    };
    for (const auto& [what, call] : cases) {
        SCOPED_TRACE(what);
        ASSERT_EQ(call(), 0);
        EXPECT_TRUE(fs::exists(c_.path() / hostName));
        EXPECT_FALSE(fs::exists(c_.path() / dosName));
        EXPECT_EQ(List("C:\\" + dosName, dos::kDirectory), std::vector<std::string>{dosName});
        fs::remove(c_.path() / hostName);
    }
}

// A file there in either spelling, in code page 437 bytes as names were
// written before or in UTF-8, is the file the name stands for: the output
// goes into it, and no second file is made beside it.
TEST_F(DosFsTest, FindsAnExistingFileUnderEitherSpelling) {
    const char* const hostNames[] = {
        "M\x9A"
        "NCH.TKR",
        "M\xC3\x9C"
        "NCH.TKR",
        "m\xC3\xBC"
        "nch.tkr",
        "m\x81"
        "nch.tkr"};
    const char* const typed[] = {
        "C:\\TKR\\M\x9A"
        "NCH.TKR",
        "C:\\TKR\\m\x81"
        "nch.tkr"};
    for (const char* hostName : hostNames) {
        for (const char* dos : typed) {
            SCOPED_TRACE(std::string(hostName) + " as " + dos);
            fs::remove_all(c_.path() / "TKR");
            c_.write(std::string("TKR/") + hostName, "old\r\n");
            File f;
            ASSERT_EQ(fs_.open(dos, OpenMode::Append, f), 0);
            EXPECT_EQ(f.write("new\r\n", 5), 0);
            ASSERT_EQ(f.close(), 0);
            EXPECT_EQ(c_.read(std::string("TKR/") + hostName), "old\r\nnew\r\n");
            EXPECT_EQ(
                std::distance(fs::directory_iterator(c_.path() / "TKR"), fs::directory_iterator()),
                1);
            fs::path p;
            ASSERT_EQ(fs_.resolve(dos, p), 0);
            EXPECT_EQ(p, c_.path() / "TKR" / hostName);
        }
    }
}

// DOS stores a new name in capitals, however it was typed.
TEST_F(DosFsTest, RenameStoresTheNewNameInCapitals) {
    const std::pair<std::string, std::string> cases[] = {
        {"xyz.log", "XYZ.LOG"},
        {"\x84"
         "rger.log",
         "\xC3\x84"
         "RGER.LOG"},  // ärger: Ä in UTF-8
        {"na\x8B"
         "ve.log",
         "NA\xC3\xAF"
         "VE.LOG"},  // ï has no capital: as it is
    };
    for (const auto& [typed, hostName] : cases) {
        SCOPED_TRACE(typed);
        c_.write("ABC.LOG", "a");
        ASSERT_EQ(fs_.renameFile("C:\\ABC.LOG", "C:\\" + typed), 0);
        EXPECT_EQ(c_.read(hostName), "a");
        EXPECT_EQ(ReadAll("C:\\" + typed), "a");
        fs::remove(c_.path() / hostName);
    }
}

TEST_F(DosFsTest, WriteWholeReplacesThroughATemporaryFile) {
    c_.write("tkr.cfg", "old content that is longer");
    ASSERT_EQ(fs_.writeWhole("C:\\TKR.CFG", "secret", true), 0);
    EXPECT_EQ(c_.read("tkr.cfg"), "secret");
    struct stat st;
    ASSERT_EQ(::stat((c_.path() / "tkr.cfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    mode_t old = ::umask(027);
    ASSERT_EQ(fs_.writeWhole("C:\\MMM34.ASP", "script", false), 0);
    ::umask(old);
    ASSERT_EQ(::stat((c_.path() / "MMM34.ASP").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Nothing else is left in the folder.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(c_.path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"MMM34.ASP", "tkr.cfg"}));
    EXPECT_EQ(fs_.writeWhole("C:\\NODIR\\X", "x", false), 259);
    EXPECT_EQ(fs_.writeWhole("E:\\X", "x", false), 2);
}

TEST_F(DosFsTest, DiskSpaceOfAMappedDrive) {
    uint64_t freeBytes = 0, totalBytes = 0;
    ASSERT_EQ(fs_.diskSpace(0, freeBytes, totalBytes), 0);
    EXPECT_GT(totalBytes, 0u);
    EXPECT_LE(freeBytes, totalBytes);
}

TEST(MakeDosFs, MapsTheSettings) {
    TempDir data, other;
    Settings settings;
    settings.dataFolder = data.path();
    settings.drives['D'] = other.path();
    settings.homeDir = "d:/tkr";
    std::unique_ptr<DosFs> fsys = MakeDosFs(settings);
    EXPECT_EQ(fsys->driveRoot('C'), data.path());
    EXPECT_EQ(fsys->driveRoot('d'), other.path());
    EXPECT_FALSE(fsys->mapped('E'));
    EXPECT_EQ(fsys->currentDrive(), 3);
    EXPECT_EQ(fsys->programDirectory(), "D:\\TKR\\");
}

// ---------------------------------------------------------------------------
// Listings kept from call to call: whatever changes a folder, and whoever
// changes it, a DosFs answers as a fresh one (that has read nothing yet) does.

// Runs `change` in a child process, as another program changing the folders.
void InAnotherProcess(const std::function<void()>& change) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        try {
            change();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

void WriteHostFile(const fs::path& p, std::string_view content) {
    std::ofstream(p, std::ios::binary) << content;
}

// What a DosFs tells of a folder: every entry a search lists (name,
// attributes, size) with the host file its name resolves to, then for each of
// `names` the answers of a lookup and of an existence search.
std::vector<std::string> Describe(DosFs& fsys, const std::string& dir,
                                  const std::vector<std::string>& names = {}) {
    std::vector<std::string> out;
    std::unique_ptr<DosFs::Search> s;
    DirEntry e;
    int16_t r = fsys.findFirst(s, dir + "\\*.*", 0x3F, e);
    for (; r == dos::kOk; r = fsys.findNext(s, e)) {
        fs::path p;
        const int16_t code = fsys.resolve(dir + "\\" + e.name, p);
        out.push_back(e.name + " attr " + std::to_string(e.attr) + " size " +
                      std::to_string(e.size) + " -> " + std::to_string(code) + " " +
                      p.filename().string());
    }
    out.push_back("end " + std::to_string(r));
    for (const std::string& name : names) {
        fs::path p;
        const int16_t code = fsys.resolve(dir + "\\" + name, p);
        std::unique_ptr<DosFs::Search> one;
        const int16_t found = fsys.findFirst(one, dir + "\\" + name, 0x3F, e);
        out.push_back(name + " -> " + std::to_string(code) + " " + p.filename().string() +
                      ", search " + std::to_string(found) + " " + (found == 0 ? e.name : ""));
    }
    return out;
}

class KeptListingTest : public DosFsTest {
  protected:
    int16_t Exists(std::string_view dosPath) {
        std::unique_ptr<DosFs::Search> s;
        DirEntry e;
        return fs_.findFirst(s, dosPath, 0x3F, e);
    }
    // The kept answers against those of a DosFs that starts afresh.
    void ExpectAsFresh(const std::string& dir, const std::vector<std::string>& names = {}) {
        DosFs fresh({{'C', c_.path()}}, 'C');
        EXPECT_EQ(Describe(fs_, dir, names), Describe(fresh, dir, names));
    }
};

TEST_F(KeptListingTest, SeesWhatOtherProgramsCreateDeleteAndRename) {
    c_.write("TKR/IBM.TKR", "i");
    c_.write("TKR/long name.tkr", "l");
    const fs::path tkr = c_.path() / "TKR";
    // The first calls read the folder.
    EXPECT_EQ(Exists("C:\\TKR\\ACME.TKR"), 274);
    fs::path p;
    EXPECT_EQ(fs_.resolve("C:\\TKR\\acme.tkr", p), 258);
    EXPECT_EQ(ReadAll("C:\\TKR\\LONGNA~1.TKR"), "l");

    InAnotherProcess([&] { WriteHostFile(tkr / "acme.tkr", "a"); });
    EXPECT_EQ(Exists("C:\\TKR\\ACME.TKR"), 0);
    ASSERT_EQ(fs_.resolve("C:\\TKR\\ACME.TKR", p), 0);
    EXPECT_EQ(p, tkr / "acme.tkr");

    InAnotherProcess([&] { fs::remove(tkr / "IBM.TKR"); });
    File f;
    EXPECT_EQ(fs_.open("C:\\TKR\\IBM.TKR", OpenMode::Read, f), 258);
    EXPECT_EQ(fs_.resolve("C:\\TKR\\ibm.tkr", p), 258);
    EXPECT_EQ(Exists("C:\\TKR\\IBM.TKR"), 274);
    EXPECT_EQ(fs_.deleteFile("C:\\TKR\\IBM.TKR"), 258);

    // Renamed: the old alias is gone, the new one names the same file.
    InAnotherProcess([&] { fs::rename(tkr / "long name.tkr", tkr / "other long.tkr"); });
    EXPECT_EQ(fs_.resolve("C:\\TKR\\LONGNA~1.TKR", p), 258);
    EXPECT_EQ(Exists("C:\\TKR\\LONGNA~1.TKR"), 274);
    EXPECT_EQ(ReadAll("C:\\TKR\\OTHERL~1.TKR"), "l");
    EXPECT_EQ(Exists("C:\\TKR\\OTHERL~1.TKR"), 0);
    EXPECT_EQ(List("C:\\TKR\\*.*"), (std::vector<std::string>{"ACME.TKR", "OTHERL~1.TKR"}));

    // The folder itself replaced by another one of the same name.
    InAnotherProcess([&] {
        fs::rename(tkr, c_.path() / "OLD");
        fs::create_directory(tkr);
        WriteHostFile(tkr / "new one.tkr", "n");
    });
    EXPECT_EQ(List("C:\\TKR\\*.*"), std::vector<std::string>{"NEWONE~1.TKR"});
    EXPECT_EQ(fs_.resolve("C:\\TKR\\ACME.TKR", p), 258);
    EXPECT_EQ(ReadAll("C:\\OLD\\ACME.TKR"), "a");
    ExpectAsFresh("C:\\TKR", {"ACME.TKR", "NEWONE~1.TKR", "new one.tkr"});
}

TEST_F(KeptListingTest, CaseTwinsFollowTheRuleAsTheyComeAndGo) {
    c_.write("TKR/acme.tkr", "lower");
    const fs::path tkr = c_.path() / "TKR";
    const std::vector<std::string> names = {"ACME.TKR", "acme.tkr", "ACME~1.TKR"};
    EXPECT_EQ(ReadAll("C:\\TKR\\ACME.TKR"), "lower");
    ExpectAsFresh("C:\\TKR", names);

    // The name in capitals takes the plain DOS name; the other gets an alias.
    InAnotherProcess([&] { WriteHostFile(tkr / "ACME.TKR", "upper"); });
    EXPECT_EQ(ReadAll("C:\\TKR\\ACME.TKR"), "upper");
    EXPECT_EQ(ReadAll("C:\\TKR\\acme.tkr"), "upper");  // DOS names come first
    EXPECT_EQ(ReadAll("C:\\TKR\\ACME~1.TKR"), "lower");
    EXPECT_EQ(Exists("C:\\TKR\\ACME~1.TKR"), 0);
    EXPECT_EQ(List("C:\\TKR\\*.*"), (std::vector<std::string>{"ACME.TKR", "ACME~1.TKR"}));
    ExpectAsFresh("C:\\TKR", names);

    // With the capitals gone, the other has its plain name back.
    InAnotherProcess([&] { fs::remove(tkr / "ACME.TKR"); });
    EXPECT_EQ(ReadAll("C:\\TKR\\ACME.TKR"), "lower");
    fs::path p;
    EXPECT_EQ(fs_.resolve("C:\\TKR\\ACME~1.TKR", p), 258);
    ExpectAsFresh("C:\\TKR", names);

    // Long names that differ in case only: each has an alias, and the host
    // name itself finds the first of them in host-name order.
    c_.write("TKR/my file.txt", "lower");
    c_.write("TKR/My File.txt", "mixed");
    EXPECT_EQ(ReadAll("C:\\TKR\\MY FILE.TXT"), "mixed");
    EXPECT_EQ(ReadAll("C:\\TKR\\MYFILE~2.TXT"), "lower");
    c_.write("TKR/MY FILE.TXT", "upper");
    EXPECT_EQ(ReadAll("C:\\TKR\\my file.txt"), "upper");
    EXPECT_EQ(List("C:\\TKR\\MYFILE~*.TXT"),
              (std::vector<std::string>{"MYFILE~1.TXT", "MYFILE~2.TXT", "MYFILE~3.TXT"}));
    for (const char* name : {"TKR/MY FILE.TXT", "TKR/My File.txt", "TKR/my file.txt"}) {
        fs::remove(c_.path() / name);
    }

    // And the same through DosFs's own calls.
    File f;
    ASSERT_EQ(fs_.open("C:\\TKR\\Acme.Tkr", OpenMode::Append, f), 0);  // the existing match
    EXPECT_EQ(f.close(), 0);
    EXPECT_EQ(List("C:\\TKR\\*.*"), std::vector<std::string>{"ACME.TKR"});
    EXPECT_EQ(fs_.deleteFile("C:\\TKR\\ACME.TKR"), 0);
    EXPECT_FALSE(c_.exists("TKR/acme.tkr"));
    EXPECT_EQ(Exists("C:\\TKR\\ACME.TKR"), 274);
    ExpectAsFresh("C:\\TKR", names);
}

TEST_F(KeptListingTest, AliasesStayAsAFreshListingGivesThem) {
    c_.write("LOG/longfilename.log", "name");
    c_.write("LOG/longfileother.log", "other");
    const std::vector<std::string> names = {"LONGFI~1.LOG",     "LONGFI~2.LOG", "LONGFI~3.LOG",
                                            "longfilename.log", "NEW.LOG",      "A.LOG"};
    EXPECT_EQ(ReadAll("C:\\LOG\\LONGFI~2.LOG"), "other");
    File f;
    // New files with valid names move no alias.
    ASSERT_EQ(fs_.open("C:\\LOG\\NEW.LOG", OpenMode::CreateTruncate, f), 0);
    EXPECT_EQ(f.close(), 0);
    EXPECT_EQ(List("C:\\LOG\\*.*"),
              (std::vector<std::string>{"NEW.LOG", "LONGFI~1.LOG", "LONGFI~2.LOG"}));
    ExpectAsFresh("C:\\LOG", names);

    // A real file named like an alias keeps its name; the aliases go round it.
    c_.write("LOG/LONGFI~1.LOG", "real");
    EXPECT_EQ(ReadAll("C:\\LOG\\LONGFI~1.LOG"), "real");
    EXPECT_EQ(ReadAll("C:\\LOG\\LONGFI~2.LOG"), "name");
    EXPECT_EQ(ReadAll("C:\\LOG\\LONGFI~3.LOG"), "other");
    ExpectAsFresh("C:\\LOG", names);

    // Gone again: the aliases come back.
    ASSERT_EQ(fs_.deleteFile("C:\\LOG\\LONGFI~1.LOG"), 0);
    EXPECT_FALSE(c_.exists("LOG/LONGFI~1.LOG"));
    EXPECT_EQ(ReadAll("C:\\LOG\\LONGFI~1.LOG"), "name");
    ExpectAsFresh("C:\\LOG", names);

    ASSERT_EQ(fs_.renameFile("C:\\LOG\\LONGFI~2.LOG", "C:\\LOG\\A.LOG"), 0);
    EXPECT_EQ(ReadAll("C:\\LOG\\A.LOG"), "other");
    ExpectAsFresh("C:\\LOG", names);

    // Long names sorting first take the first alias, whoever creates them.
    c_.write("LOG/longfile-first.log", "first");
    EXPECT_EQ(ReadAll("C:\\LOG\\LONGFI~1.LOG"), "first");
    EXPECT_EQ(ReadAll("C:\\LOG\\LONGFI~2.LOG"), "name");
    ExpectAsFresh("C:\\LOG", names);
    ASSERT_EQ(fs_.open("C:\\LOG\\longfile-b.log", OpenMode::CreateTruncate, f), 0);
    ASSERT_EQ(f.write("b", 1), 0);
    EXPECT_EQ(f.close(), 0);
    EXPECT_EQ(ReadAll("C:\\LOG\\LONGFI~1.LOG"), "b");
    EXPECT_EQ(ReadAll("C:\\LOG\\LONGFI~3.LOG"), "name");
    ExpectAsFresh("C:\\LOG", names);
}

TEST_F(KeptListingTest, AnswersAsFreshThroughAnyMixOfChanges) {
    // Names chosen to collide: case twins, aliases and real names spelt like
    // aliases, a file and a folder of one name, names DOS would refuse.
    const std::vector<std::string> pool = {
        "ACME.TKR",     "acme.tkr",     "Acme.Tkr",       "longfilename.txt", "longfileother.txt",
        "LONGFI~1.TXT", "LONGFI~2.TXT", "longfile-a.txt", "A B.TXT",          "B.TXT",
        "Sub",          "SUB",          "x.tar.gz",       "XTAR~1.GZ",        "semi;colon",
        "my file.txt",  "My File.txt",  "MY FILE.TXT",    ".hidden.txt"};
    const fs::path dir = c_.mkdir("DIR");
    DosFs watcher({{'C', c_.path()}}, 'C');  // only looks, while fs_ and others change things
    std::mt19937 random(1991);
    auto pick = [&] { return pool[random() % pool.size()]; };
    for (int step = 0; step < 300; ++step) {
        const std::string a = pick(), b = pick();
        const std::string dosA = "C:\\DIR\\" + a, dosB = "C:\\DIR\\" + b;
        std::error_code ec;
        File f;
        const int op = int(random() % 9);
        switch (op) {
            case 0:
                WriteHostFile(dir / a, std::string(size_t(step % 7), 'x'));
                break;
            case 1:
                fs::remove(dir / a, ec);
                break;
            case 2:
                fs::rename(dir / a, dir / b, ec);
                break;
            case 3:
                fs::create_directory(dir / a, ec);
                break;
            case 4:
                if (fs_.open(dosA, OpenMode::CreateTruncate, f) == 0) (void)f.write("dos", 3);
                EXPECT_EQ(f.close(), 0);
                break;
            case 5:
                (void)fs_.deleteFile(dosA);
                break;
            case 6:
                (void)fs_.renameFile(dosA, dosB);
                break;
            case 7:
                (void)fs_.makeDirectory(dosA);
                break;
            case 8:
                InAnotherProcess([&] { fs::remove_all(dir / a); });
                break;
        }
        SCOPED_TRACE("step " + std::to_string(step) + ": op " + std::to_string(op) + " " + a + " " +
                     b);
        DosFs fresh({{'C', c_.path()}}, 'C');
        const std::vector<std::string> expected = Describe(fresh, "C:\\DIR", pool);
        ASSERT_EQ(Describe(fs_, "C:\\DIR", pool), expected);
        ASSERT_EQ(Describe(watcher, "C:\\DIR", pool), expected);
    }
}

TEST_F(KeptListingTest, LinksAreListedByTheirTargetsAsTheseChange) {
    c_.mkdir("TKR");
    c_.mkdir("ELSE");
    ASSERT_EQ(::symlink("../ELSE/T.TKR", (c_.path() / "TKR/LINK.TKR").c_str()), 0);
    EXPECT_EQ(List("C:\\TKR\\*.*"), std::vector<std::string>{});  // points at nothing
    EXPECT_EQ(Exists("C:\\TKR\\LINK.TKR"), 274);
    // The target appears in another folder: nothing in TKR itself changed.
    c_.write("ELSE/T.TKR", "t");
    EXPECT_EQ(List("C:\\TKR\\*.*"), std::vector<std::string>{"LINK.TKR"});
    EXPECT_EQ(ReadAll("C:\\TKR\\link.tkr"), "t");
    fs::remove(c_.path() / "ELSE/T.TKR");
    EXPECT_EQ(Exists("C:\\TKR\\LINK.TKR"), 274);
    fs::path p;
    EXPECT_EQ(fs_.resolve("C:\\TKR\\link.tkr", p), 258);
}

TEST_F(KeptListingTest, ManyFoldersAndAFloodOfChanges) {
    // More folders than are kept at once, each changed after it was read.
    const int kFolders = 40;
    auto folder = [](int i) { return "F" + std::to_string(100 + i); };
    for (int i = 0; i < kFolders; ++i) c_.write(folder(i) + "/long name 1.txt", "one");
    for (int i = 0; i < kFolders; ++i) {
        EXPECT_EQ(ReadAll("C:\\" + folder(i) + "\\LONGNA~1.TXT"), "one");
    }
    for (int i = 0; i < kFolders; ++i) c_.write(folder(i) + "/long name 0.txt", "zero");
    for (int i = 0; i < kFolders; ++i) {
        EXPECT_EQ(ReadAll("C:\\" + folder(i) + "\\LONGNA~1.TXT"), "zero") << folder(i);
        EXPECT_EQ(ReadAll("C:\\" + folder(i) + "\\LONGNA~2.TXT"), "one") << folder(i);
    }

    // More changes at once than the host queues reports of.
    long queued = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queued;
    if (queued > 100000) GTEST_SKIP() << "the host queues " << queued << " reports";
    const fs::path many = c_.mkdir("MANY");
    EXPECT_EQ(Exists("C:\\MANY\\N0.TXT"), 274);
    for (long i = 0; i <= queued; ++i) {
        const std::string name = "N" + std::to_string(i) + ".TXT";
        int fd = ::open((many / name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    fs::remove(many / "N0.TXT");
    EXPECT_EQ(Exists("C:\\MANY\\N0.TXT"), 274);
    fs::path p;
    EXPECT_EQ(fs_.resolve("C:\\MANY\\n" + std::to_string(queued) + ".txt", p), 0);
    EXPECT_EQ(List("C:\\MANY\\*.*").size(), size_t(queued));
}

TEST_F(KeptListingTest, ASearchKeepsWhatItFoundWhileTheFolderChanges) {
    c_.write("LOG/A.LOG", "a");
    c_.write("LOG/B.LOG", "b");
    c_.write("LOG/C.LOG", "c");
    std::unique_ptr<DosFs::Search> s;
    DirEntry e;
    ASSERT_EQ(fs_.findFirst(s, "C:\\LOG\\*.LOG", 0, e), 0);
    EXPECT_EQ(e.name, "A.LOG");
    fs::remove(c_.path() / "LOG/B.LOG");
    c_.write("LOG/D.LOG", "d");
    ASSERT_EQ(fs_.open("C:\\LOG\\E.LOG", OpenMode::CreateTruncate, *std::make_unique<File>()), 0);
    std::vector<std::string> rest;
    while (fs_.findNext(s, e) == 0) rest.push_back(e.name);
    EXPECT_EQ(rest, (std::vector<std::string>{"B.LOG", "C.LOG"}));
    // A new search sees the folder as it is now.
    EXPECT_EQ(List("C:\\LOG\\*.LOG"),
              (std::vector<std::string>{"A.LOG", "C.LOG", "D.LOG", "E.LOG"}));
    // Two drives on one folder share what they see.
    DosFs both({{'C', c_.path() / "LOG"}, {'D', c_.path() / "LOG"}}, 'C');
    EXPECT_EQ(both.deleteFile("C:\\A.LOG"), 0);
    fs::path p;
    EXPECT_EQ(both.resolve("D:\\A.LOG", p), 258);
    File f;
    ASSERT_EQ(both.open("d:\\f.log", OpenMode::CreateTruncate, f), 0);
    EXPECT_EQ(both.resolve("C:\\F.LOG", p), 0);
    EXPECT_EQ(p, c_.path() / "LOG" / "f.log");
}

// ---------------------------------------------------------------------------
// LineReader

struct LineCase {
    const char* what;
    std::string input;
    size_t bufferBytes;
    size_t maxLine;
    std::vector<std::string> lines;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.what; }

class LineReaderTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineReaderTest, SplitsLines) {
    const LineCase& c = GetParam();
    TempDir dir;
    fs::path p = dir.write("IN.LOG", c.input);
    DosFs fsys({{'C', dir.path()}});
    File f;
    ASSERT_EQ(fsys.open("C:\\IN.LOG", OpenMode::Read, f), 0);
    LineReader reader(f, c.bufferBytes, c.maxLine);
    std::vector<std::string> lines;
    std::vector<bool> ends;
    std::string line;
    while (reader.next(line)) {
        EXPECT_LE(line.size(), c.maxLine);
        lines.push_back(line);
        ends.push_back(reader.atEnd());
    }
    EXPECT_EQ(reader.code(), 0);
    EXPECT_EQ(lines, c.lines);
    // Only the last line reports the end of the file.
    std::vector<bool> expectedEnds(c.lines.size(), false);
    if (!expectedEnds.empty()) expectedEnds.back() = true;
    EXPECT_EQ(ends, expectedEnds);
    EXPECT_TRUE(reader.atEnd());
}

const std::string kBinary("A\0B\xE9\xFF", 5);

INSTANTIATE_TEST_SUITE_P(
    Cases, LineReaderTest,
    ::testing::Values(
        LineCase{"crlf", "one\r\ntwo\r\n", 64, 100, {"one", "two"}},
        LineCase{"lf", "one\ntwo\n", 64, 100, {"one", "two"}},
        LineCase{"mixed", "one\r\ntwo\nthree\r\n", 64, 100, {"one", "two", "three"}},
        LineCase{"no final line end", "one\r\nlast", 64, 100, {"one", "last"}},
        LineCase{"empty file", "", 64, 100, {}},
        LineCase{"empty lines", "\r\n\n", 64, 100, {"", ""}},
        LineCase{"lone CR stays", "a\rb\r\n", 64, 100, {"a\rb"}},
        LineCase{"bytes verbatim", kBinary + "\r\n" + kBinary, 64, 100, {kBinary, kBinary}},
        LineCase{"crlf across buffer ends", "abc\r\ndefg\r\nh\r\n", 2, 100, {"abc", "defg", "h"}},
        LineCase{"long line in pieces", "abcdefghij\r\nk\r\n", 3, 4, {"abcd", "efgh", "ij", "k"}},
        LineCase{"line end at a cut", "abcd\r\nefgh\nij", 3, 4, {"abcd", "efgh", "ij"}},
        LineCase{"cr at a cut", "abcd\rx\n", 64, 4, {"abcd", "\rx"}}),
    [](const ::testing::TestParamInfo<LineCase>& test) {
        std::string name = test.param.what;
        for (char& ch : name) {
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST(LineReader, LongLinesComeInPiecesOfTheCap) {
    TempDir dir;
    dir.write("BIG.LOG", std::string(3 * 1024 * 1024, 'x') + "\r\nend\r\n");
    DosFs fsys({{'C', dir.path()}});
    File f;
    ASSERT_EQ(fsys.open("C:\\BIG.LOG", OpenMode::Read, f), 0);
    LineReader reader(f, 4096, 1 << 20);
    std::string line;
    size_t pieces = 0, bytes = 0;
    while (reader.next(line) && line != "end") {
        EXPECT_EQ(line.size(), size_t(1 << 20));
        ++pieces;
        bytes += line.size();
    }
    EXPECT_EQ(pieces, 3u);
    EXPECT_EQ(bytes, size_t(3 * 1024 * 1024));
    EXPECT_EQ(line, "end");
    EXPECT_TRUE(reader.atEnd());
}

}  // namespace
}  // namespace host
