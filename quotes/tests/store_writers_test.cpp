// The promises of the store's gate to a processing run, on a file system in
// memory that fails or records the calls a test picks: a read error inside a
// LOG takes its issue back, a history without its last line end gets one, a
// busy listing folder is left alone, a failed cut-back keeps its journal
// entry, the journal is named as itself, and what a run wrote is made
// durable before its journal lets go of it.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host/dos_fs.h"
#include "host/mem_fs.h"
#include "quotes/process_run.h"
#include "quotes/tkr_journal.h"
#include "quotes_fixture.h"

namespace quotes {
namespace {

using testing::ColumnLine;
using testing::Lines;
using testing::RecordingHooks;

const std::string kRule = "--------- ------------   ----------  ----------  ----------";

std::vector<std::string> Issue(const std::string& ticker, int lines, int firstDay = 1) {
    std::vector<std::string> out = {"Cusip: 1  Name: " + ticker, "", "  Date  Volume", kRule};
    for (int i = 0; i < lines; ++i) {
        const int day = firstDay + i;
        out.push_back(ColumnLine(
            " " + std::to_string(day / 28 % 12 + 1) + "/" + std::to_string(day % 28 + 1) + "/91",
            "1,000", "2 1/2", "2", "106 " + std::to_string(i % 7 + 1) + "/8"));
    }
    out.push_back("Prices A");
    return out;
}

std::string Session(const std::vector<std::vector<std::string>>& issues) {
    return testing::SessionLog(issues);
}

// A file system in memory that fails chosen calls and records the order of
// the calls that make a run durable.
class WatchedFs : public host::MemFs {
  public:
    // Reads of a file whose name is `name` fail (EIO) after the first
    // `before` of them; "" fails none.
    void failReads(std::string name, int before) {
        std::lock_guard<std::mutex> lock(mutex_);
        failReadsOf_ = std::move(name);
        readsBefore_ = before;
        reads_ = 0;
    }
    // ftruncate of a file whose path ends so.
    std::string failTruncateOf;
    // open of a file whose path ends so, with `openError`.
    std::string failOpenOf;
    int openError = ENOSPC;
    // write and pwrite of a file whose name ends so, with ENOSPC.
    std::string failWriteOf;
    bool failSyncfs = false;
    // "write NAME", "syncfs", "truncate NAME SIZE", "fsync NAME", "unlink NAME", in order.
    std::vector<std::string> events;

    int openAt(int dirFd, const char* path, int flags, mode_t mode) override {
        const std::string p = path;
        if (!failOpenOf.empty() && p.ends_with(failOpenOf) && (flags & O_ACCMODE) != O_RDONLY) {
            errno = openError;
            return -1;
        }
        const int fd = MemFs::openAt(dirFd, path, flags, mode);
        std::lock_guard<std::mutex> lock(mutex_);
        if (fd >= 0) names_[fd] = p.substr(p.find_last_of('/') + 1);
        return fd;
    }
    ssize_t read(int fd, void* buffer, size_t n) override {
        if (readFails(fd)) {
            errno = EIO;
            return -1;
        }
        return MemFs::read(fd, buffer, n);
    }
    ssize_t write(int fd, const void* buffer, size_t n) override {
        note("write " + name(fd));
        if (writeFails(fd)) return -1;
        return MemFs::write(fd, buffer, n);
    }
    ssize_t pwrite(int fd, const void* buffer, size_t n, off_t offset) override {
        note("write " + name(fd));
        if (writeFails(fd)) return -1;
        return MemFs::pwrite(fd, buffer, n, offset);
    }
    int ftruncate(int fd, off_t size) override {
        if (!failTruncateOf.empty() && name(fd).ends_with(failTruncateOf)) {
            errno = EIO;
            return -1;
        }
        note("truncate " + name(fd) + " " + std::to_string(size));
        return MemFs::ftruncate(fd, size);
    }
    int fsync(int fd) override {
        note("fsync " + name(fd));
        return MemFs::fsync(fd);
    }
    int syncfs(int fd) override {
        note("syncfs");
        if (failSyncfs) {
            errno = EIO;
            return -1;
        }
        return MemFs::syncfs(fd);
    }
    int unlink(const char* path) override {
        const std::string p = path;
        note("unlink " + p.substr(p.find_last_of('/') + 1));
        return MemFs::unlink(path);
    }
    int unlinkAt(int dirFd, const char* path, int flags) override {
        note("unlink " + std::string(path));
        return MemFs::unlinkAt(dirFd, path, flags);
    }

    // Where the first event starting with `what` stands; events.size() when none.
    size_t first(const std::string& what) const {
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i].starts_with(what)) return i;
        }
        return events.size();
    }
    size_t last(const std::string& what) const {
        size_t at = events.size();
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i].starts_with(what)) at = i;
        }
        return at;
    }

  private:
    bool writeFails(int fd) {
        if (failWriteOf.empty() || !name(fd).ends_with(failWriteOf)) return false;
        errno = ENOSPC;
        return true;
    }
    bool readFails(int fd) {
        const std::string n = name(fd);
        std::lock_guard<std::mutex> lock(mutex_);
        return !failReadsOf_.empty() && n == failReadsOf_ && ++reads_ > readsBefore_;
    }
    std::string name(int fd) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = names_.find(fd);
        return it == names_.end() ? std::string() : it->second;
    }
    void note(std::string event) {
        std::lock_guard<std::mutex> lock(mutex_);
        events.push_back(std::move(event));
    }
    std::mutex mutex_;
    std::map<int, std::string> names_;
    std::string failReadsOf_;
    int readsBefore_ = 0;
    int reads_ = 0;
};

class StoreWriters : public ::testing::Test {
  protected:
    StoreWriters() {
        mem_.makeFolders("/data/TKR");
        mem_.makeFolders("/data/PRN");
        mem_.makeFolders("/data/LOG");
        options_.OutputTkr = options_.OutputPrn = options_.LayoutClose = true;
        options_.LogMarked = true;
    }
    void run(const std::vector<std::string>& logs, int jobs = 1) {
        host::MemFs::Installed installed(mem_);
        host::DosFs dos({{'C', "/data"}});
        state_ = RunState{};
        hooks_ = RecordingHooks{};
        options_.Jobs = jobs;
        ProcessFiles(dos, options_, paths_, logs, {}, state_, hooks_);
    }
    // The quotes a TKR file gives when read back.
    int64_t quotesOf(const std::string& tkrName) {
        RunOptions read;
        read.OutputPrn = read.LayoutClose = true;
        read.TkrMarked = true;
        host::MemFs::Installed installed(mem_);
        host::DosFs dos({{'C', "/data"}});
        RunState state;
        RecordingHooks hooks;
        ProcessFiles(dos, read, paths_, {}, {"C:\\TKR\\" + tkrName}, state, hooks);
        return state.QuoteCount;
    }
    std::string file(const std::string& path) const {
        std::string content;
        return mem_.getFile(path, content) ? content : "(none)";
    }

    WatchedFs mem_;
    RunOptions options_;
    const OutputPaths paths_{"C:\\TKR\\", "C:\\PRN\\"};
    RunState state_;
    RecordingHooks hooks_;
};

// A LOG whose second read fails: its issue is taken back as Esc takes it
// (the history as it was, no new file), the file named with the system's
// error, and the run goes on with the next file; with one thread and with
// the threads of a parallel run.
TEST_F(StoreWriters, AReadErrorInsideALogTakesItsIssueBack) {
    mem_.putFile("/data/LOG/A.LOG", Session({Issue("IBM", 3)}));
    run({"C:\\LOG\\A.LOG"});
    const std::string before = file("/data/TKR/IBM.TKR");
    mem_.putFile("/data/LOG/D.LOG", Session({Issue("MSFT", 2)}));
    // Several reads' worth, for IBM and for a new issue: a file read straight
    // through, one read ahead whole on the other threads' behalf, one read
    // in pieces on them.
    // A file read ahead whole takes one read: it fails at the first.
    struct Case {
        int jobs;
        int lines;
        int readsBefore;
    };
    for (const Case c : {Case{1, 12000, 1}, Case{4, 20000, 0}, Case{4, 80000, 1}}) {
        mem_.putFile("/data/LOG/B.LOG", Session({Issue("IBM", c.lines, 10)}));
        mem_.putFile("/data/LOG/C.LOG", Session({Issue("NEW", c.lines, 10)}));
        for (const char* log : {"B.LOG", "C.LOG"}) {
            SCOPED_TRACE(std::string(log) + ", jobs " + std::to_string(c.jobs) + ", " +
                         std::to_string(c.lines) + " lines");
            mem_.putFile("/data/TKR/IBM.TKR", before);
            mem_.failReads(log, c.readsBefore);
            run({std::string("C:\\LOG\\") + log, "C:\\LOG\\D.LOG"}, c.jobs);
            mem_.failReads("", 0);
            EXPECT_EQ(file("/data/TKR/IBM.TKR").size(), before.size());
            EXPECT_TRUE(file("/data/TKR/IBM.TKR") == before);
            EXPECT_EQ(file("/data/TKR/NEW.TKR"), "(none)");
            EXPECT_NE(file("/data/TKR/MSFT.TKR"), "(none)");
            ASSERT_EQ(hooks_.errors.size(), 1u);
            EXPECT_EQ(hooks_.errors[0].path, std::string("C:\\LOG\\") + log);
            EXPECT_EQ(hooks_.errors[0].code, host::DosCodeFromErrno(EIO));
            EXPECT_EQ(hooks_.errors[0].action, FileAction::Read);
            EXPECT_EQ(state_.FileErrors, 1);
            EXPECT_EQ(state_.FileCount, 2);
            EXPECT_FALSE(state_.RunHalted);
            mem_.putFile("/data/TKR/MSFT.TKR", "");
            (void)mem_.unlink("/data/TKR/MSFT.TKR");
        }
    }
}

// A read that fails after the last line, where the end of the file is looked
// for, is reported all the same (it was taken for the end); the issues read
// whole before it keep their lines. Read straight, and read ahead whole.
TEST_F(StoreWriters, AReadErrorAfterTheLastLineIsReported) {
    mem_.putFile("/data/LOG/D.LOG", Session({Issue("MSFT", 2)}));
    mem_.putFile("/data/LOG/B.LOG", Session({Issue("IBM", 3)}));
    for (int jobs : {1, 4}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        (void)mem_.unlink("/data/TKR/IBM.TKR");
        mem_.failReads("B.LOG", 1);
        run({"C:\\LOG\\B.LOG", "C:\\LOG\\D.LOG"}, jobs);
        mem_.failReads("", 0);
        ASSERT_EQ(hooks_.errors.size(), 1u);
        EXPECT_EQ(hooks_.errors[0].path, "C:\\LOG\\B.LOG");
        EXPECT_EQ(hooks_.errors[0].code, host::DosCodeFromErrno(EIO));
        EXPECT_EQ(state_.FileErrors, 1);
        EXPECT_NE(file("/data/TKR/IBM.TKR").find(" 1/4/91"), std::string::npos);
        EXPECT_NE(file("/data/TKR/MSFT.TKR"), "(none)");
    }
}

// A history whose last line lost its line end (a hand edit, another
// program) gets it back before the first line appended, so that no line is
// glued onto it: every quote reads back, in the column and decimal forms.
TEST_F(StoreWriters, AHistoryWithoutItsLastLineEndGetsOneFirst) {
    const std::vector<std::string> decimal = {"Cusip: 1  Name: IBM",
                                              "",
                                              "  Date  Volume",
                                              kRule,
                                              "01/02/91   200   3.25   3.00   3.125",
                                              "01/03/91   300   3.50   3.25   3.375"};
    struct Case {
        std::string name;
        std::vector<std::vector<std::string>> first;
        std::string cut;  // what the hand edit took off the end
    };
    const Case cases[] = {
        {"column, no CR LF", {Issue("IBM", 3)}, "\r\n"},
        {"column, CR left", {Issue("IBM", 3)}, "\n"},
        {"decimal, no CR LF", {decimal}, "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (void)mem_.unlink("/data/TKR/IBM.TKR");
        mem_.putFile("/data/LOG/A.LOG", Session(c.first));
        run({"C:\\LOG\\A.LOG"});
        const std::string whole = file("/data/TKR/IBM.TKR");
        const int64_t quotes = quotesOf("IBM.TKR");
        ASSERT_TRUE(whole.ends_with(c.cut));
        mem_.putFile("/data/TKR/IBM.TKR", whole.substr(0, whole.size() - c.cut.size()));

        const std::vector<std::string> more =
            c.name.starts_with("decimal")
                ? std::vector<std::string>{"Cusip: 1  Name: IBM", "", "  Date  Volume", kRule,
                                           "01/04/91   200   3.25   3.00   3.125"}
                : Issue("IBM", 2, 40);
        mem_.putFile("/data/LOG/B.LOG", Session({more}));
        run({"C:\\LOG\\B.LOG"});
        EXPECT_TRUE(hooks_.errors.empty());
        const std::string now = file("/data/TKR/IBM.TKR");
        EXPECT_TRUE(now.starts_with(whole)) << now.substr(0, whole.size() + 40);
        EXPECT_EQ(now.find("\r\r"), std::string::npos);
        EXPECT_EQ(quotesOf("IBM.TKR"), quotes + (c.name.starts_with("decimal") ? 1 : 2));
    }
}

// A PRN-only run that finds the listing folder held by another run leaves
// it alone (the other run's unfinished listing stays) and says which folder
// is in use.
TEST_F(StoreWriters, AListingFolderInUseIsLeftToItsRun) {
    mem_.putFile("/data/LOG/A.LOG", Session({Issue("IBM", 3)}));
    mem_.putFile("/data/PRN/MSFT.PR$", "the other run's listing, half written");
    host::MemFs::Installed installed(mem_);
    host::DosFs other({{'C', "/data"}});
    host::DosFs::FolderLock lock;
    ASSERT_EQ(other.lockFolder("C:\\PRN\\", lock), 0);
    options_.OutputTkr = false;
    {
        host::DosFs dos({{'C', "/data"}});
        ProcessFiles(dos, options_, paths_, {"C:\\LOG\\A.LOG"}, {}, state_, hooks_);
    }
    EXPECT_EQ(file("/data/PRN/MSFT.PR$"), "the other run's listing, half written");
    EXPECT_EQ(file("/data/PRN/IBM.PRN"), "(none)");
    ASSERT_EQ(hooks_.errors.size(), 1u);
    EXPECT_EQ(hooks_.errors[0].path, "C:\\PRN\\");
    EXPECT_EQ(hooks_.errors[0].action, FileAction::Lock);
    EXPECT_TRUE(state_.RunHalted);
}

// Esc during an append whose cut-back then fails: the failure is told, the
// journal keeps the entry when the run ends, and the next run cuts the file
// back.
TEST_F(StoreWriters, AFailedCutBackKeepsItsJournalEntry) {
    mem_.putFile("/data/LOG/A.LOG", Session({Issue("IBM", 3)}));
    run({"C:\\LOG\\A.LOG"});
    const std::string before = file("/data/TKR/IBM.TKR");
    mem_.putFile("/data/LOG/B.LOG", Session({Issue("IBM", 20000, 10)}));
    for (int jobs : {1, 4}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        mem_.putFile("/data/TKR/IBM.TKR", before);
        mem_.failTruncateOf = "IBM.TKR";
        {
            host::MemFs::Installed installed(mem_);
            host::DosFs dos({{'C', "/data"}});
            state_ = RunState{};
            hooks_ = RecordingHooks{};
            hooks_.escAtCall = 5000;
            options_.Jobs = jobs;
            ProcessFiles(dos, options_, paths_, {"C:\\LOG\\B.LOG"}, {}, state_, hooks_);
        }
        mem_.failTruncateOf.clear();
        EXPECT_EQ(state_.EndState, InputState::Interrupted);
        EXPECT_GT(file("/data/TKR/IBM.TKR").size(), before.size());
        bool told = false;
        for (const auto& e : hooks_.errors) told = told || e.path == "C:\\TKR\\IBM.TKR";
        EXPECT_TRUE(told);
        std::string name;
        uint64_t size = 0;
        ASSERT_TRUE(ParseJournalRecord(file("/data/TKR/TKRJRNL.$$$").substr(0, 128), name, size));
        EXPECT_EQ(name, "IBM.TKR");
        EXPECT_EQ(size, before.size());

        mem_.putFile("/data/LOG/NONE.LOG", "");
        run({"C:\\LOG\\NONE.LOG"});  // nothing to read: the folder is put back
        EXPECT_TRUE(file("/data/TKR/IBM.TKR") == before);
        EXPECT_EQ(file("/data/TKR/TKRJRNL.$$$"), "(none)");
    }
}

// A journal that cannot be created is named as the journal, not as the
// history it was to guard; the history is as it was.
TEST_F(StoreWriters, AJournalThatCannotBeWrittenIsNamed) {
    mem_.putFile("/data/LOG/A.LOG", Session({Issue("IBM", 3)}));
    run({"C:\\LOG\\A.LOG"});
    const std::string before = file("/data/TKR/IBM.TKR");
    mem_.failOpenOf = "TKRJRNL.$$$";
    run({"C:\\LOG\\A.LOG"});
    mem_.failOpenOf.clear();
    ASSERT_EQ(hooks_.errors.size(), 1u);
    EXPECT_EQ(hooks_.errors[0].path, "C:\\TKR\\TKRJRNL.$$$");
    EXPECT_EQ(hooks_.errors[0].code, host::dos::kDiskFull);
    EXPECT_TRUE(file("/data/TKR/IBM.TKR") == before);
}

// A journal whose record cannot be written: the history is not appended to
// and stays as it was, and the failure names the journal; with one thread
// and with writer threads.
TEST_F(StoreWriters, AJournalWriteThatFailsStopsTheAppend) {
    mem_.putFile("/data/LOG/A.LOG", Session({Issue("IBM", 3)}));
    run({"C:\\LOG\\A.LOG"});
    const std::string before = file("/data/TKR/IBM.TKR");
    mem_.putFile("/data/LOG/B.LOG", Session({Issue("IBM", 2, 10)}));
    for (int jobs : {1, 4}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        mem_.putFile("/data/TKR/IBM.TKR", before);
        mem_.events.clear();
        mem_.failWriteOf = "TKRJRNL.$$$";
        run({"C:\\LOG\\B.LOG"}, jobs);
        mem_.failWriteOf.clear();
        ASSERT_LT(mem_.first("write TKRJRNL.$$$"), mem_.events.size());
        EXPECT_EQ(mem_.first("write IBM.TKR"), mem_.events.size());
        EXPECT_TRUE(file("/data/TKR/IBM.TKR") == before);
        ASSERT_EQ(hooks_.errors.size(), 1u);
        EXPECT_EQ(hooks_.errors[0].path, "C:\\TKR\\TKRJRNL.$$$");
        EXPECT_EQ(hooks_.errors[0].code, host::dos::kDiskFull);
    }
}

// A finished run has made what it wrote durable before its journal lets go
// of the entries, and the release is durable before the journal goes; a
// sync that fails is told, and the journal stays for the next run, which
// takes the unsynced issue back.
TEST_F(StoreWriters, WhatARunWroteIsDurableBeforeItsJournalLetsGo) {
    mem_.putFile("/data/LOG/A.LOG", Session({Issue("IBM", 3)}));
    run({"C:\\LOG\\A.LOG"});
    const std::string before = file("/data/TKR/IBM.TKR");
    mem_.putFile("/data/LOG/B.LOG", Session({Issue("IBM", 2, 10), Issue("NEW", 2)}));
    for (int jobs : {1, 4}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        mem_.putFile("/data/TKR/IBM.TKR", before);
        (void)mem_.unlink("/data/TKR/NEW.TKR");
        mem_.events.clear();
        run({"C:\\LOG\\B.LOG"}, jobs);
        ASSERT_TRUE(hooks_.errors.empty());
        const size_t sync = mem_.first("syncfs");
        const size_t release = mem_.first("truncate TKRJRNL.$$$ 0");
        const size_t durable = mem_.last("fsync TKRJRNL.$$$");
        const size_t removed = mem_.first("unlink TKRJRNL.$$$");
        EXPECT_LT(mem_.last("write IBM.TKR"), sync);
        EXPECT_LT(mem_.last("write NEW.TK$"), sync);
        EXPECT_LT(mem_.last("write IBM.PR$"), sync);
        EXPECT_LT(sync, release);
        EXPECT_LT(release, durable);
        EXPECT_LT(durable, removed);
        EXPECT_LT(removed, mem_.events.size());
    }

    mem_.putFile("/data/TKR/IBM.TKR", before);
    mem_.failSyncfs = true;
    run({"C:\\LOG\\B.LOG"});
    mem_.failSyncfs = false;
    ASSERT_EQ(hooks_.errors.size(), 1u);
    EXPECT_EQ(hooks_.errors[0].action, FileAction::Write);
    EXPECT_NE(file("/data/TKR/TKRJRNL.$$$"), "(none)");
    mem_.putFile("/data/LOG/NONE.LOG", "");
    run({"C:\\LOG\\NONE.LOG"});
    EXPECT_TRUE(file("/data/TKR/IBM.TKR") == before);
}

// A batch of entries done with is released by itself, after a sync, while
// an entry still open (a file being appended to, or one whose cut-back
// failed) stays; the end of the run keeps the journal for it.
TEST_F(StoreWriters, ABatchOfEntriesIsReleasedAfterASync) {
    for (const char* name : {"A", "B", "C"})
        mem_.putFile(std::string("/data/TKR/") + name + ".TKR", "x\r\n");
    host::MemFs::Installed installed(mem_);
    host::DosFs dos({{'C', "/data"}});
    host::OutputFolders out(dos);
    std::string journal;
    {
        TkrJournal j(2);
        int a = -1, b = -1, c = -1;
        ASSERT_EQ(j.record(out, "C:\\TKR\\A.TKR", 3, a), 0);
        ASSERT_EQ(j.record(out, "C:\\TKR\\B.TKR", 3, b), 0);
        ASSERT_EQ(j.record(out, "C:\\TKR\\C.TKR", 3, c), 0);
        mem_.events.clear();
        j.done(a);
        EXPECT_EQ(mem_.first("syncfs"), mem_.events.size());  // one is no batch
        j.done(c);
        ASSERT_LT(mem_.first("syncfs"), mem_.events.size());
        EXPECT_LT(mem_.first("syncfs"), mem_.first("write TKRJRNL.$$$"));
        EXPECT_LT(mem_.last("write TKRJRNL.$$$"), mem_.last("fsync TKRJRNL.$$$"));
        journal = file("/data/TKR/TKRJRNL.$$$");
        EXPECT_EQ(j.close(), 0);  // B never done: its entry stays
    }
    ASSERT_EQ(journal.size(), 3 * kJournalRecordBytes);
    std::string name;
    uint64_t size = 0;
    for (size_t k : {0, 2}) {
        EXPECT_FALSE(ParseJournalRecord(journal.substr(k * kJournalRecordBytes, 128), name, size))
            << k;
    }
    ASSERT_TRUE(ParseJournalRecord(journal.substr(kJournalRecordBytes, 128), name, size));
    EXPECT_EQ(name, "B.TKR");
    EXPECT_NE(file("/data/TKR/TKRJRNL.$$$"), "(none)");
}

}  // namespace
}  // namespace quotes
