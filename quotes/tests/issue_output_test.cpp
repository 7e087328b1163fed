// Price lines handed over as one run of text make the files the same write
// calls, in the same sizes, as the same lines written one by one, and stop
// at the same line when the disk fills up.
#include "quotes/issue_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "host/mem_fs.h"
#include "quotes_fixture.h"

namespace quotes {
namespace {

// A file system in memory that notes the size of every write, by the name
// the file was opened under.
class WriteLog : public host::MemFs {
  public:
    int openAt(int dirFd, const char* path, int flags, mode_t mode) override {
        const int fd = MemFs::openAt(dirFd, path, flags, mode);
        const std::lock_guard<std::mutex> lock(mutex_);
        if (fd >= 0) names_[fd] = path;
        return fd;
    }
    ssize_t write(int fd, const void* buffer, size_t n) override {
        const ssize_t done = MemFs::write(fd, buffer, n);
        const std::lock_guard<std::mutex> lock(mutex_);
        sizes[names_[fd]].push_back(n);
        return done;
    }
    std::map<std::string, std::vector<size_t>> sizes;

  private:
    std::mutex mutex_;
    std::map<int, std::string> names_;
};

class NoReports : public OutputReports {
    void fileWritten(std::string_view) override {}
    void outputFailed(std::string_view, int16_t, FileAction) override { ++failures; }
    void speakerBeep() override {}
    void issueFinished(bool) override {}

  public:
    int failures = 0;
};

// Price lines and listing lines, laid out as a run: each with its CR LF,
// the listing lines apart, some lines without one.
struct LineRun {
    std::string text, listings;
    std::vector<std::pair<size_t, size_t>> ends{{0, 0}};

    void add(const std::string& line, const std::string* listing) {
        text += line + "\r\n";
        if (listing != nullptr) listings += *listing + "\r\n";
        ends.emplace_back(text.size(), listings.size());
    }
    size_t lines() const { return ends.size() - 1; }
};

struct Written {
    size_t lines = 0;
    int failures = 0;
    std::map<std::string, std::vector<size_t>> sizes;
    std::string tkr, prn;
};

// Writes the run into a new issue's files, as a run or line by line, on a
// disk of `capacity` bytes (0: no limit).
Written WriteIssue(const LineRun& run, bool asRun, uint64_t capacity) {
    WriteLog fs;
    fs.makeFolders("/data/TKR");
    fs.makeFolders("/data/PRN");
    if (capacity != 0) fs.setCapacity(capacity);
    Written out;
    {
        host::MemFs::Installed installed(fs);
        host::DosFs dos({{'C', "/data"}});
        RunOptions options;
        options.OutputTkr = true;
        options.OutputPrn = true;
        options.LayoutVolumeHighLowClose = true;
        const OutputPaths paths{"C:\\TKR\\", "C:\\PRN\\"};
        RunState state;
        testing::RecordingHooks hooks;
        Engine engine{dos, options, paths, state, hooks};
        NoReports reports;
        IssueOutput issue(engine, reports);
        const std::string header = "Cusip: 459200101  Issue  Ticker: ABC";
        EXPECT_TRUE(issue.begin(header));
        // Header lines first, so the price lines start part of the way into the buffer.
        issue.firstHeaderLines("Welcome", "Exchange: NYSE", header);
        if (asRun) {
            out.lines = issue.priceRun(run.text.data(), run.listings.data(), run.lines(),
                                       [&](size_t k) { return run.ends[k]; });
        } else {
            for (size_t k = 0; k < run.lines(); ++k) {
                const auto [from, listingFrom] = run.ends[k];
                const auto [to, listingTo] = run.ends[k + 1];
                const std::string_view listing =
                    listingTo == listingFrom
                        ? std::string_view()
                        : std::string_view(run.listings)
                              .substr(listingFrom, listingTo - listingFrom - 2);
                if (!issue.priceLine(std::string_view(run.text).substr(from, to - from - 2),
                                     listing)) {
                    break;
                }
                ++out.lines;
            }
        }
        issue.finish(false);
        out.failures = reports.failures;
    }
    out.sizes = fs.sizes;
    fs.getFile("/data/TKR/ABC.TKR", out.tkr);
    fs.getFile("/data/PRN/ABC.PRN", out.prn);
    return out;
}

TEST(PriceRun, MakesTheWritesOfTheLinesOneByOne) {
    // Mostly lines of two and three bytes with their CR LFs, so that a line
    // often ends exactly where a buffer is full, in one file or both; among
    // them longer ones, up to a few times the buffer; some lines without a
    // listing line.
    std::mt19937 rng(5);
    LineRun run;
    for (int i = 0; i < 400000; ++i) {
        auto text = [&] {
            const unsigned pick = rng() % 1000;
            const size_t length = pick < 970   ? rng() % 2
                                  : pick < 998 ? rng() % 80
                                  : pick < 999 ? 4094 + rng() % 3
                                               : rng() % (3 * OutputFile::kBufferBytes);
            return std::string(length, static_cast<char>('a' + rng() % 26));
        };
        const std::string line = text(), listing = text();
        run.add(line, rng() % 5 == 0 ? nullptr : &listing);
    }
    const Written byLine = WriteIssue(run, false, 0);
    const Written asRun = WriteIssue(run, true, 0);
    EXPECT_EQ(asRun.lines, run.lines());
    EXPECT_EQ(byLine.lines, run.lines());
    for (const char* name : {"/data/TKR/ABC.TK$", "/data/PRN/ABC.PR$"}) {
        const std::vector<size_t>& sizes = byLine.sizes.at(name);
        EXPECT_GT(sizes.size(), 10u) << name;
        EXPECT_NE(std::find(sizes.begin(), sizes.end(), OutputFile::kBufferBytes), sizes.end())
            << name << ": no line ended where the buffer was full";
    }
    EXPECT_EQ(asRun.sizes, byLine.sizes);
    EXPECT_TRUE(asRun.tkr == byLine.tkr);
    EXPECT_TRUE(asRun.prn == byLine.prn);
    EXPECT_EQ(asRun.failures, 0);

    // The disk fills up at many places: the same line fails.
    for (uint64_t capacity = 70000; capacity < 1200000; capacity += 37813) {
        SCOPED_TRACE("capacity " + std::to_string(capacity));
        const Written lineFull = WriteIssue(run, false, capacity);
        const Written runFull = WriteIssue(run, true, capacity);
        EXPECT_LT(lineFull.lines, run.lines());
        EXPECT_EQ(runFull.lines, lineFull.lines);
        EXPECT_EQ(runFull.failures, 1);
        EXPECT_EQ(lineFull.failures, 1);
        EXPECT_EQ(runFull.sizes, lineFull.sizes);
    }
}

}  // namespace
}  // namespace quotes
