// The file and directory services on temporary drives.
#include "services/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "tests/support/file_time.h"
#include "tests/support/temp_dir.h"

namespace services {
namespace {

namespace fs = std::filesystem;
using tally_test::TempDir;

// C: and D: are temporary folders (D: empty), E: is mapped to a folder that
// is not there, the other letters are not mapped.
class FilesTest : public ::testing::Test {
  protected:
    // The second argument makes C: the current drive, which names without a letter rely on. Where
    // a service takes a drive number, 0 means the current drive and the letters count from A: = 1,
    // so C: is 3, D: is 4, E: is 5 and the unmapped Q: is 17.
    FilesTest() : fs_({{'C', c_.path()}, {'D', d_.path()}, {'E', c_.path() / "absent"}}, 'C') {}

    int16_t Exists(std::string_view name) {
        // No test expects -99, so a call that leaves the result unwritten fails its comparison.
        int16_t result = -99;
        FileExists(fs_, name, result);
        return result;
    }
    int16_t Dir(std::string_view name) {
        int16_t result = -99;
        DirExists(fs_, name, result);
        return result;
    }

    // One ScanDirectory-style listing: the names up to the first NUL.
    std::vector<std::string> Listing(std::string_view pattern, int16_t mask, int16_t& last) {
        std::vector<std::string> names;
        // The name field is 13 bytes: eight for the base, the dot, three for the extension and a
        // closing NUL. Time and date must arrive with their separators in place, because the
        // service fills in the digits around them.
        std::string time = "00:00:00", date = "00/00/00", name(13, ' ');
        int32_t size = 0;
        // The attribute goes in as the search mask and comes back as that of the entry found, so
        // follow-up calls in this loop pass in whatever the previous call left.
        int16_t attr = mask;
        // Function 1 starts the search and function 2 continues it. The first nonzero result ends
        // the loop and stays in last, so the caller can tell a finished listing (274) from a
        // missing path (259) or a drive that is not ready (2).
        for (FindFile(fs_, attr, time, date, size, pattern, name, 1, last); last == 0;
             FindFile(fs_, attr, time, date, size, pattern, name, 2, last)) {
            names.push_back(name.substr(0, name.find('\0')));
        }
        return names;
    }

    // The folders must be declared before fs_: members are built in this order, and the drive
    // table is made from their paths.
    TempDir c_, d_;
    host::DosFs fs_;
};

TEST_F(FilesTest, FindFileFillsTheEntryFields) {
    fs::path p = c_.write("LOG/0101.LOG", std::string(1234, 'x'));
    tally_test::SetLocalMtime(p, 1999, 12, 31, 8, 5, 7);
    std::string time = "00:00:00", date = "00/00/00";
    // Longer than the 13-byte field on purpose, so that the seven marks behind it show whether the
    // call writes too far.
    std::string name(20, '#');
    int32_t size = -1;
    int16_t attr = 0, result = -99;
    // The pattern is 12 characters plus a NUL, and the NUL must end it instead of becoming part of
    // the name to match.
    FindFile(fs_, attr, time, date, size, std::string("C:\\LOG\\*.LOG\0", 13), name, 1, result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(name, std::string("0101.LOG\0\0\0\0\0", 13) + "#######");  // 13-byte field only
    EXPECT_EQ(attr, 0x20);
    EXPECT_EQ(size, 1234);
    EXPECT_EQ(time, "08:05:06");  // DOS keeps seconds in steps of two
    EXPECT_EQ(date, "12/31/99");

    tally_test::SetLocalMtime(p, 2001, 2, 3, 23, 59, 59);
    // Other separators than before. The date is month, day, year, so 3 February 2001 has to read
    // 02-03-01.
    time = "00.00.00";
    date = "00-00-00";
    FindFile(fs_, attr, time, date, size, "C:\\LOG\\0101.LOG", name, 1, result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(time, "23.59.58");  // the caller's separators stay
    EXPECT_EQ(date, "02-03-01");
}

TEST_F(FilesTest, FindFileListsAliasesAndEndsWith274) {
    c_.write("TKR/IBM.TKR", "i");
    c_.write("TKR/General Motors.tkr", "g");
    c_.write("TKR/aapl.tkr", "a");
    c_.write("TKR/NOTES.TXT", "n");
    int16_t last = 0;
    // The expected order fits the host names compared byte by byte: "General Motors.tkr",
    // "IBM.TKR", then "aapl.tkr", as capitals come before small letters. It is neither the order
    // of creation nor that of the DOS names, where AAPL would be first.
    EXPECT_EQ(Listing("C:\\TKR\\*.TKR", 0, last),
              (std::vector<std::string>{"GENERA~1.TKR", "IBM.TKR", "AAPL.TKR"}));
    EXPECT_EQ(last, 274);
    // The alias and the lower-case name are found again by the other services.
    EXPECT_EQ(Exists("C:\\TKR\\GENERA~1.TKR"), 0);
    EXPECT_EQ(Exists("c:\\tkr\\AAPL.TKR"), 0);
    int16_t result = -99;
    // The alias stands for the long host name, and the content "g" read back below proves that
    // this very file was moved.
    RenameFile(fs_, "C:\\TKR\\GENERA~1.TKR", "C:\\TKR\\GM.TKR", result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(c_.read("TKR/GM.TKR"), "g");
}

TEST_F(FilesTest, FindFileOutcomesForEmptyMissingAndUnreachable) {
    c_.mkdir("EMPTY");
    int16_t last = 0;
    // A folder without a match ends with 274, the same code as a listing that has run out. A
    // missing folder gives 259 instead.
    EXPECT_TRUE(Listing("C:\\EMPTY\\*.LOG", 0, last).empty());
    EXPECT_EQ(last, 274);
    Listing("C:\\NODIR\\*.LOG", 0, last);
    EXPECT_EQ(last, 259);
    Listing("Q:\\LOG\\*.LOG", 0, last);
    EXPECT_EQ(last, 259);  // a drive that does not exist: path not found
    Listing("E:\\LOG\\*.LOG", 0, last);
    EXPECT_EQ(last, 2);  // drive not ready

    std::string time = "00:00:00", date = "00/00/00", name(13, ' ');
    int32_t size = 0;
    int16_t attr = 0, result = 0;
    // Function 3 is neither start nor continue. The result is preset to 0, so the -1 must come
    // from the call.
    FindFile(fs_, attr, time, date, size, "*.*", name, 3, result);
    EXPECT_EQ(result, -1);
}

TEST_F(FilesTest, ListingSurvivesOtherFileCallsInBetween) {
    for (const char* n : {"A.LOG", "B.LOG", "C.LOG"}) c_.write(std::string("LOG/") + n, n);
    std::string time = "00:00:00", date = "00/00/00", name(13, ' ');
    int32_t size = 0;
    int16_t attr = 0, result = 0;
    std::vector<std::string> names;
    FindFile(fs_, attr, time, date, size, "C:\\LOG\\*.LOG", name, 1, result);
    while (result == 0) {
        names.push_back(name.substr(0, name.find('\0')));
        int16_t other = 0;
        FileExists(fs_, "C:\\LOG\\ZZZ.LOG", other);  // a search of its own
        DirExists(fs_, "C:\\LOG", other);
        // The call before wrote the found entry's attribute here, so the mask has to be set again.
        attr = 0;
        FindFile(fs_, attr, time, date, size, "C:\\LOG\\*.LOG", name, 2, result);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A.LOG", "B.LOG", "C.LOG"}));
}

TEST_F(FilesTest, FileExistsResults) {
    c_.write("LOG/A.LOG", "a");
    EXPECT_EQ(Exists("C:\\LOG\\A.LOG"), 0);
    EXPECT_EQ(Exists(std::string("C:\\LOG\\a.log\0", 13)), 0);
    EXPECT_EQ(Exists("C:\\LOG"), 0);  // a directory is an entry too
    // The folder is there and the file is not: 274. In the next case the folder itself is missing,
    // which gives 259.
    EXPECT_EQ(Exists("C:\\LOG\\B.LOG"), 274);
    EXPECT_EQ(Exists("C:\\NODIR\\A.LOG"), 259);
    EXPECT_EQ(Exists("Q:\\A.LOG"), 259);
    EXPECT_EQ(Exists("E:\\A.LOG"), 2);
}

TEST_F(FilesTest, DirExistsResults) {
    c_.write("LOG/A.LOG", "a");
    EXPECT_EQ(Dir("C:\\LOG"), 0);
    EXPECT_EQ(Dir(std::string("c:\\log\0", 7)), 0);
    EXPECT_EQ(Dir("C:\\LOG\\A.LOG"), 258);  // there, but a file
    EXPECT_EQ(Dir("C:\\TKR"), 274);
    EXPECT_EQ(Dir("C:\\NODIR\\TKR"), 259);
    EXPECT_EQ(Dir("Q:\\LOG"), 259);
    EXPECT_EQ(Dir("E:\\LOG"), 2);
}

TEST_F(FilesTest, DirExistsRootForms) {
    c_.write("README.TXT", "r");                // C: holds a file, D: nothing
    EXPECT_EQ(Dir(std::string("\\\0", 2)), 0);  // the current drive, C:
    EXPECT_EQ(Dir("C:\\"), 0);
    EXPECT_EQ(Dir(std::string("c:\\\0", 4)), 0);
    // A root with nothing in it counts as not found, so D: must stay empty for this test and C:
    // needs its file.
    EXPECT_EQ(Dir("D:\\"), 274);
    EXPECT_EQ(Dir("E:\\"), 2);
    EXPECT_EQ(Dir("Q:\\"), 259);
    int16_t drive = 4, result = 0;
    std::string none;
    mhdir(fs_, 2, drive, none, result);  // make D: current
    // The same path gave 0 while C: was current, so the answer follows the current drive.
    EXPECT_EQ(Dir(std::string("\\\0", 2)), 274);
}

TEST_F(FilesTest, DeleteFileResults) {
    c_.write("PRN/A.PRN", "a");
    // A POSIX host lets a read-only file be removed if its folder is writable, so the 261 expected
    // below cannot be left to the host's own remove call.
    fs::path ro = c_.write("PRN/RO.PRN", "r");
    ::chmod(ro.c_str(), 0444);
    int16_t result = -99;
    DeleteFile(fs_, "C:\\PRN\\A.PRN", result);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(fs::exists(c_.path() / "PRN/A.PRN"));
    DeleteFile(fs_, "C:\\PRN\\A.PRN", result);
    // A missing file is 258 here, while FileExists reports 274 for one.
    EXPECT_EQ(result, 258);
    DeleteFile(fs_, "C:\\NODIR\\A.PRN", result);
    EXPECT_EQ(result, 259);
    DeleteFile(fs_, "C:\\PRN\\RO.PRN", result);
    EXPECT_EQ(result, 261);
    EXPECT_TRUE(fs::exists(ro));
    DeleteFile(fs_, "C:\\PRN", result);
    EXPECT_EQ(result, 261);
    DeleteFile(fs_, "E:\\A.PRN", result);
    EXPECT_EQ(result, 2);
}

TEST_F(FilesTest, RenameFileResults) {
    c_.write("LOG/ABC.LOG", "abc");
    c_.write("LOG/XYZ.LOG", "xyz");
    // The rows share the same files and run in order. The refused renames must leave ABC.LOG in
    // place, because the last row moves it; the contents checked afterwards show that XYZ.LOG was
    // not overwritten.
    const struct {
        const char* from;
        const char* to;
        int16_t result;
    } cases[] = {
        {"C:\\LOG\\ABC.LOG", "C:\\LOG\\XYZ.LOG", 261},  // target exists
        {"C:\\LOG\\ABC.LOG", "C:\\LOG\\abc.log", 261},  // the same name to DOS
        {"C:\\LOG\\ABC.LOG", "D:\\ABC.LOG", 273},
        {"C:\\LOG\\ABC.LOG", "C:\\LOG\\.LOG", 261},  // an empty base name
        {"C:\\LOG\\NONE.LOG", "C:\\LOG\\NEW.LOG", 258},
        {"C:\\NODIR\\ABC.LOG", "C:\\LOG\\NEW.LOG", 259},
        {"E:\\ABC.LOG", "E:\\NEW.LOG", 2},
        {"C:\\LOG\\ABC.LOG", "C:\\LOG\\NEW.LOG", 0},
    };
    for (const auto& c : cases) {
        int16_t result = -99;
        RenameFile(fs_, c.from, c.to, result);
        EXPECT_EQ(result, c.result) << c.from << " -> " << c.to;
    }
    EXPECT_EQ(c_.read("LOG/NEW.LOG"), "abc");
    EXPECT_EQ(c_.read("LOG/XYZ.LOG"), "xyz");
}

TEST_F(FilesTest, MhdirSelectsChangesAndReads) {
    c_.mkdir("TKR");
    d_.mkdir("WORK/SUB");
    // The high byte 7Fh is a mark that must survive. The path exists on D: but not on C:, hence
    // the 259 from the first call.
    int16_t drive = 0x7F00, result = -99;
    std::string path = "\\WORK\\SUB";
    mhdir(fs_, 2, drive, path, result);  // drive 0: stay on C:
    EXPECT_EQ(result, 259);
    EXPECT_EQ(drive, 0x7F03);  // only the low byte is written

    drive = 4;
    mhdir(fs_, 2, drive, path, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(drive, 4);
    path.assign(64, ' ');
    drive = 0;
    // Function 1 reads the directory. It comes back without the leading backslash and closed by a
    // NUL, in a field whose length stays 64.
    mhdir(fs_, 1, drive, path, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(drive, 4);
    EXPECT_EQ(path.size(), 64u);
    EXPECT_EQ(path.substr(0, 9), std::string("WORK\\SUB\0", 9));
    drive = 3;
    mhdir(fs_, 1, drive, path, result);  // C: kept its own directory
    EXPECT_EQ(path[0], '\0');
    EXPECT_EQ(drive, 4);  // reading does not select

    // An empty path only selects the drive.
    drive = 3;
    std::string empty;
    mhdir(fs_, 2, drive, empty, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(drive, 3);
    // A drive that does not exist is not selected; DOS says nothing.
    drive = 17;
    path = "\\TKR";
    mhdir(fs_, 2, drive, path, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(drive, 3);
    // The call before replaced the 17 with the current drive, so it is set again. Reading from a
    // drive that does not exist is an error, unlike selecting it.
    drive = 17;
    mhdir(fs_, 1, drive, path, result);
    EXPECT_EQ(result, 271);
    // A drive that is not ready is selected, and its directory call fails.
    drive = 5;
    path = "\\";
    mhdir(fs_, 2, drive, path, result);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(drive, 5);
}

TEST_F(FilesTest, MhdirMakesAndRemovesDirectories) {
    int16_t drive = 0, result = -99;
    std::string path = "C:\\NEWDIR";
    // Function 3 makes a directory and function 4 removes one. Drive 0 comes back as 3, the
    // current drive.
    mhdir(fs_, 3, drive, path, result);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(fs::is_directory(c_.path() / "NEWDIR"));
    EXPECT_EQ(drive, 3);
    mhdir(fs_, 3, drive, path, result);
    EXPECT_EQ(result, 261);
    mhdir(fs_, 4, drive, path, result);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(fs::exists(c_.path() / "NEWDIR"));
    mhdir(fs_, 4, drive, path, result);
    // Removing a missing directory reports 259, not the 258 of a missing file.
    EXPECT_EQ(result, 259);
    std::string empty;
    mhdir(fs_, 3, drive, empty, result);
    EXPECT_EQ(result, 0);
}

TEST_F(FilesTest, DiskInfoResults) {
    c_.mkdir("LOG");
    int16_t drive = 0, result = -99;
    std::string path = "\\LOG";
    mhdir(fs_, 2, drive, path, result);
    ASSERT_EQ(result, 0);

    std::string dir(64, ' ');
    int32_t freeBytes = -1, totalBytes = -1;
    DiskInfo(fs_, 0, dir, freeBytes, totalBytes, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(dir.substr(0, 4), std::string("LOG\0", 4));
    // The sizes are signed 32-bit numbers, so a large host disk must not wrap round to a negative
    // total.
    EXPECT_GT(totalBytes, 0);
    EXPECT_GE(freeBytes, 0);
    EXPECT_LE(freeBytes, totalBytes);

    DiskInfo(fs_, 17, dir, freeBytes, totalBytes, result);
    // The code for a drive that does not exist is 15 here, where the file services give 259 and
    // mhdir's read gives 271.
    EXPECT_EQ(result, 15);
    DiskInfo(fs_, 5, dir, freeBytes, totalBytes, result);
    EXPECT_EQ(result, 2);
}

TEST_F(FilesTest, ProgramPathReportsTheRootOfC) {
    std::string buffer(80, 'x');
    int16_t length = 0;
    ProgramPath(fs_, buffer, length);
    EXPECT_EQ(length, 12);
    // The path is 12 characters, two NULs make 14, and 66 blanks fill the 80-byte buffer. The
    // length counts neither NULs nor blanks.
    EXPECT_EQ(buffer, std::string("C:\\TALLY.EXE\0\0", 14) + std::string(66, ' '));

    fs_.setProgramDirectory("d:\\tkr");
    ProgramPath(fs_, buffer, length);
    EXPECT_EQ(length, 16);
    EXPECT_EQ(buffer.substr(0, 18), std::string("D:\\TKR\\TALLY.EXE\0\0", 18));

    fs_.setVersion(2, 11);
    // Preset to 99 so that the 0 expected under DOS 2.11 must be written by the call.
    length = 99;
    ProgramPath(fs_, buffer, length);
    EXPECT_EQ(length, 0);
}

TEST_F(FilesTest, DosVersionAndTheStartUpCheck) {
    int16_t major = int16_t(0xAB00), minor = int16_t(0xCD00);
    DosVersion(fs_, major, minor);
    // The low bytes take the version, 06h and 16h for 6.22, and the high bytes ABh and CDh stay as
    // the caller had them.
    EXPECT_EQ(uint16_t(major), 0xAB06);
    EXPECT_EQ(uint16_t(minor), 0xCD16);

    std::ostringstream out;
    EXPECT_EQ(CheckDosVersion(fs_, out), 0);
    EXPECT_EQ(out.str(), "");
    const struct {
        int16_t major, minor, exitCode;
        const char* text;
    } cases[] = {
        {2, 11, 1, "DOS 3.00 or later required\a\r\n"},
        {3, 0, 0, ""},
        {6, 22, 0, ""},
    };
    for (const auto& c : cases) {
        std::ostringstream text;
        EXPECT_EQ(CheckDosVersion(c.major, c.minor, text), c.exitCode) << c.major;
        EXPECT_EQ(text.str(), c.text);
    }
    // The overload that takes the file system must judge by the version set there, not by a fixed
    // one.
    fs_.setVersion(2, 0);
    std::ostringstream old;
    EXPECT_EQ(CheckDosVersion(fs_, old), 1);
    EXPECT_EQ(old.str(), "DOS 3.00 or later required\a\r\n");
}

}  // namespace
}  // namespace services
