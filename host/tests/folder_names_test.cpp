// A host folder listed through the file calls: a signal in the middle is
// retried, a failure part-way is returned with the names read until then.
#include "host/folder_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "host/dos_fs.h"
#include "host/mem_fs.h"

namespace host {
namespace {

// The in-memory file system, with the first opening of a folder's stream
// interrupted by a signal, and one read of a folder failing after the first
// `after` entries.
class FailingListing : public MemFs {
  public:
    FailingListing(int err, int after) : err_(err), after_(after) {}
    DIR* fdOpenDir(int fd) override {
        if (!opened_) {
            opened_ = true;
            errno = EINTR;
            return nullptr;
        }
        return MemFs::fdOpenDir(fd);
    }
    struct dirent* readDir(DIR* dir) override {
        if (reads_++ == after_) {
            errno = err_;
            return nullptr;
        }
        return MemFs::readDir(dir);
    }

  private:
    const int err_;
    const int after_;
    int reads_ = 0;
    bool opened_ = false;
};

TEST(ListFolderNames, ASignalIsRetriedAFailureEndsTheListing) {
    struct Case {
        int err;
        int result;
    };
    const Case cases[] = {{EINTR, 0}, {EIO, EIO}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        FailingListing mem(c.err, 3);  // ".", ".." and one name read
        MemFs::Installed installed(mem);
        mem.makeFolders("/mem/LOG/SUB");
        for (const char* name : {"A.LOG", "B.LOG", "C.LOG"}) {
            mem.putFile(std::string("/mem/LOG/") + name, "x");
        }
        std::vector<FolderName> names;
        EXPECT_EQ(ListFolderNames("/mem/LOG", names), c.result);
        if (c.result == 0) {
            std::vector<std::pair<std::string, bool>> got;
            for (const FolderName& n : names) got.emplace_back(n.name, n.regularFile);
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, (std::vector<std::pair<std::string, bool>>{
                               {"A.LOG", true}, {"B.LOG", true}, {"C.LOG", true}, {"SUB", false}}));
        } else {
            EXPECT_EQ(names.size(), 1u);
        }
    }
}

// The same signal while the DOS file system reads a folder (the TKR folder a
// run opens its journal in): the search sees every name, no error.
TEST(ListFolderNames, ASignalWhileTheDosFileSystemReadsAFolderIsRetried) {
    FailingListing mem(EINTR, 3);
    MemFs::Installed installed(mem);
    mem.makeFolders("/mem/TKR");
    for (const char* name : {"A.TKR", "B.TKR", "C.TKR"}) {
        mem.putFile(std::string("/mem/TKR/") + name, "x");
    }
    DosFs dos({{'C', "/mem"}});
    std::unique_ptr<DosFs::Search> search;
    DirEntry entry;
    std::vector<std::string> found;
    int16_t code = dos.findFirst(search, "C:\\TKR\\*.*", 0, entry);
    for (; code == 0; code = dos.findNext(search, entry)) found.push_back(entry.name);
    EXPECT_EQ(code, dos::kNoMoreFiles);
    EXPECT_EQ(found, (std::vector<std::string>{"A.TKR", "B.TKR", "C.TKR"}));
}

}  // namespace
}  // namespace host
