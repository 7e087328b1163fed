// The DOS file system over the in-memory one: the same answers as over the
// host's, and nothing on the disk.
#include "host/mem_fs.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/dos_fs.h"
#include "tests/support/fault_sweep.h"

namespace host {
namespace {

// Each test starts from its own small tree in memory, installed as the file system the host calls
// go to, with a DosFs above it. C: has two folders, one of them holding a file whose long name
// needs an alias.
class MemFsTest : public ::testing::Test {
  protected:
    MemFsTest() {
        mem_.makeFolders("/mem/data/LOG");
        mem_.makeFolders("/mem/data/TKR");
        mem_.putFile("/mem/data/LOG/Long Name.log", "a\r\nb\r\n");
    }
    // Opens by the DOS path and ends each line with '|', so "a\r\nb\r\n" reads as "a|b|" once the
    // line ends are stripped. EXPECT, since an ASSERT cannot return from a function with a result.
    std::string read(std::string_view dosPath) {
        File f;
        EXPECT_EQ(dos_.open(dosPath, OpenMode::Read, f), 0) << dosPath;
        LineReader reader(f);
        std::string all;
        for (std::string line; reader.next(line);) all += line + "|";
        return all;
    }
    std::vector<std::string> search(std::string_view pattern) {
        std::vector<std::string> out;
        std::unique_ptr<DosFs::Search> s;
        DirEntry e;
        // The search state lives in s from findFirst to the last findNext; any code but 0 ends the
        // loop, so a failure looks like an empty or short list.
        for (int16_t c = dos_.findFirst(s, pattern, dos::kDirectory, e); c == 0;
             c = dos_.findNext(s, e)) {
            out.push_back(e.name);
        }
        return out;
    }

    MemFs mem_;
    // Members are built in order and destroyed in reverse: the installation must come after mem_
    // and end before it.
    MemFs::Installed installed_{mem_};
    // D: maps to a folder that is not there, which an open reports as a drive not ready.
    DosFs dos_{{{'C', "/mem/data"}, {'D', "/mem/absent"}}};
};

TEST_F(MemFsTest, FilesFoldersAndAliasesAsOnTheHost) {
    EXPECT_FALSE(std::filesystem::exists("/mem"));
    EXPECT_EQ(search("C:\\*.*"), (std::vector<std::string>{"LOG", "TKR"}));
    EXPECT_EQ(search("C:\\LOG\\*.LOG"), std::vector<std::string>{"LONGNA~1.LOG"});
    EXPECT_EQ(read("C:\\LOG\\LONGNA~1.LOG"), "a|b|");

    File f;
    // Append creates a missing file; the second round opens it again and adds behind the first.
    ASSERT_EQ(dos_.open("C:\\TKR\\IBM.TKR", OpenMode::Append, f), 0);
    ASSERT_EQ(f.write("x\r\n", 3), 0);
    EXPECT_EQ(f.close(), 0);
    ASSERT_EQ(dos_.open("C:\\TKR\\IBM.TKR", OpenMode::Append, f), 0);
    ASSERT_EQ(f.write("y\r\n", 3), 0);
    EXPECT_EQ(f.close(), 0);
    EXPECT_EQ(dos_.open("C:\\TKR\\IBM.TKR", OpenMode::CreateNew, f), dos::kAccessDenied);
    std::string content;
    ASSERT_TRUE(mem_.getFile("/mem/data/TKR/IBM.TKR", content));
    EXPECT_EQ(content, "x\r\ny\r\n");

    EXPECT_EQ(dos_.writeWhole("C:\\tkr.cfg", "one line\r\n", true), 0);
    EXPECT_EQ(read("C:\\TKR.CFG"), "one line|");
    EXPECT_EQ(mem_.names("/mem/data"), (std::vector<std::string>{"LOG", "TKR", "tkr.cfg"}));
    EXPECT_EQ(dos_.renameFile("C:\\TKR\\IBM.TKR", "C:\\TKR\\OLD.TKR"), 0);
    // The target exists, even though it is the file itself, so the rename is refused.
    EXPECT_EQ(dos_.renameFile("C:\\TKR\\OLD.TKR", "C:\\TKR\\OLD.TKR"), dos::kAccessDenied);
    EXPECT_EQ(dos_.deleteFile("C:\\TKR\\OLD.TKR"), 0);
    EXPECT_EQ(dos_.deleteFile("C:\\TKR\\OLD.TKR"), dos::kFileNotFound);
    EXPECT_EQ(dos_.makeDirectory("C:\\NEW"), 0);
    EXPECT_EQ(dos_.removeDirectory("C:\\NEW"), 0);
    EXPECT_EQ(dos_.open("D:\\X", OpenMode::Read, f), dos::kDriveNotReady);
    EXPECT_EQ(mem_.openFiles(), 0u);
}

TEST_F(MemFsTest, LocksAndAFullDisk) {
    // A second DosFs over the same folder: the lock must hold between instances, not just inside
    // dos_.
    DosFs other({{'C', "/mem/data"}});
    DosFs::FolderLock first, second;
    ASSERT_EQ(dos_.lockFolder("C:\\TKR\\", first), 0);
    EXPECT_EQ(other.lockFolder("C:\\TKR\\", second), dos::kSharingViolation);
    first.reset();
    EXPECT_EQ(other.lockFolder("C:\\TKR\\", second), 0);

    mem_.setCapacity(6 + 10);  // the LOG file and ten bytes more
    File f;
    ASSERT_EQ(dos_.open("C:\\TKR\\A.TKR", OpenMode::Append, f), 0);
    EXPECT_EQ(f.write("0123456789", 10), 0);
    EXPECT_EQ(f.write("x", 1), dos::kDiskFull);
    // Cutting to 4 bytes gives 6 back to the disk, so 3 more fit.
    EXPECT_EQ(f.truncate(4), 0);
    EXPECT_EQ(f.write("abc", 3), 0);
    EXPECT_EQ(f.close(), 0);
    std::string content;
    ASSERT_TRUE(mem_.getFile("/mem/data/TKR/A.TKR", content));
    EXPECT_EQ(content, "0123abc");  // appends go to the end, as O_APPEND does
}

// A file system whose first fsync fails with `err` (none when 0).
class FsyncFailing : public MemFs {
  public:
    int err = 0;
    int fsync(int fd) override {
        // The count moves only while err is set, so the first fsync fails and later ones reach
        // MemFs.
        if (err != 0 && ++fsyncs_ == 1) {
            errno = err;
            return -1;
        }
        return MemFs::fsync(fd);
    }

  private:
    int fsyncs_ = 0;
};

// A whole-file replace whose data cannot be made durable (the fsync of the
// new content fails) leaves the old file as it was, nothing beside it, and
// says why; any other call that fails leaves the old file or the new one,
// whole, and a failure is told.
TEST(WriteWhole, AReplaceThatCannotBeMadeDurableLeavesTheOldFile) {
    // The old text is the longer one, so a tail of it left behind the new text would show.
    const std::string old = "old content, longer than the new\r\n", now = "new\r\n";
    for (int err : {EIO, ENOSPC, EROFS}) {
        SCOPED_TRACE(err);
        FsyncFailing mem;
        mem.err = err;
        mem.makeFolders("/mem/data");
        mem.putFile("/mem/data/TKR.CFG", old);
        MemFs::Installed installed(mem);
        DosFs dos({{'C', "/mem/data"}});
        EXPECT_EQ(dos.writeWhole("C:\\TKR.CFG", now, true), DosCodeFromErrno(err));
        std::string content;
        ASSERT_TRUE(mem.getFile("/mem/data/TKR.CFG", content));
        EXPECT_EQ(content, old);
        EXPECT_EQ(mem.names("/mem/data"), std::vector<std::string>{"TKR.CFG"});
        EXPECT_EQ(mem.openFiles(), 0u);
    }

    MemFs mem;
    MemFs::Installed installed(mem);
    DosFs dos({{'C', "/mem/data"}});
    int16_t code = 0;
    const int64_t runs = tally_test::Sweep(
        [&] {
            mem.makeFolders("/mem/data");
            // Clears what a failed run may have left, so each run starts with the old file alone.
            for (const std::string& name : mem.names("/mem/data"))
                (void)mem.unlink(("/mem/data/" + name).c_str());
            mem.putFile("/mem/data/TKR.CFG", old);
        },
        [&] { code = dos.writeWhole("C:\\TKR.CFG", now, true); },
        [&](int64_t n, int err, bool failed) {
            SCOPED_TRACE("call " + std::to_string(n) + " fails with " + std::to_string(err));
            std::string content;
            ASSERT_TRUE(mem.getFile("/mem/data/TKR.CFG", content));
            // The code decides which content is right: 0 means the new, anything else the old,
            // whole. An error without an injected failure is wrong too.
            EXPECT_EQ(content, code == 0 ? now : old);
            EXPECT_TRUE(code == 0 || failed);
            EXPECT_EQ(mem.names("/mem/data"), std::vector<std::string>{"TKR.CFG"});
        });
    // Without this a sweep that made no run would pass.
    EXPECT_GT(runs, 0);
}

}  // namespace
}  // namespace host
