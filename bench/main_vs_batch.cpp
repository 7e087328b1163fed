// The processing run on the main screen against the batch tool, on the same
// LOG of about 50 MB, in the same run.
//
//   bench_main_vs_batch [MEGABYTES] [ROUNDS]
//
// The main screen runs headless with the keys a user presses (Space on the
// LOG, PRN output on, the Date, Volume, High, Low, Close layout, F10, a key
// after the summary); its clock for the screen's throttle is the real one, so
// the score card is shown about 30 times a second as on a terminal. The batch
// tool is run through its driver (app::RunBatch) with the same options.
// Both write TKR files and PRN listings in that layout. Reports the best and
// the median time of each and their ratio; the goal is the main screen within
// 1.1 times the batch tool.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/batch_tool.h"
#include "console/painter.h"
#include "host/dos_fs.h"
#include "host/exit.h"
#include "host/headless.h"
#include "host/machine.h"
#include "host/printer.h"
#include "shell/main_screen.h"
#include "shell/program.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// ---------------------------------------------------------------------------
// The LOG

const char* const kHeadings = "  Date          Volume        High          Low         Close";
const char* const kRule = "--------- ------------   ----------  ----------  ----------";

void Header(std::string& out, int issue) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "Cusip: %09d  Issue %d Corp  Ticker: T%05d\r\n", issue, issue,
                  issue);
    out += buf;
    out += "Exchange: NYSE   Daily prices\r\n\r\n";
    out += kHeadings;
    out += "\r\n";
    out += kRule;
    out += "\r\n";
}

// Issues in the column form with a "Prices A" line each, then one issue in
// the decimal form to the end of the file, until the text has `bytes`. At
// most about 90 issues: a folder of more than 100 files has the main screen
// show a notice that waits for a key when it loads its panels again.
std::string MakeLog(size_t bytes) {
    const size_t linesPerIssue = std::max<size_t>(9000, bytes / 90 / 60);
    std::string out = "Welcome to the quotes service\r\nEnter choice !\r\n";
    out.reserve(bytes + 4096);
    char line[128];
    int issue = 1;
    const size_t decimalFrom = bytes - bytes / 90;
    while (out.size() < decimalFrom) {
        Header(out, issue++);
        for (size_t n = 0; n < linesPerIssue && out.size() < decimalFrom; ++n) {
            const int i = static_cast<int>(n);
            const int whole = 20 + (i * 7) % 180;
            std::snprintf(line, sizeof line, "%2d/%02d/%02d %12s   %6d %d/%d  %6d %d/%d  %10d\r\n",
                          1 + (i / 28) % 12, 1 + i % 28, 60 + (i / 336) % 40,
                          (std::to_string(1000 + (i * 37) % 90000) + ",500").c_str(), whole + 1,
                          1 + i % 7, 8, whole, 1 + i % 3, 4, whole);
            out += line;
        }
        out += "Prices Adjusted for splits and dividends\r\nEnter choice !\r\n";
    }
    Header(out, issue);
    for (int i = 0; out.size() < bytes; ++i) {
        std::snprintf(line, sizeof line, "%2d/%02d/%02d  %9d  %4d.%02d  %4d.%02d  %4d.%02d\r\n",
                      1 + (i / 28) % 12, 1 + i % 28, 60 + (i / 336) % 40, 1000 + (i * 37) % 900000,
                      41 + i % 90, (i * 13) % 100, 40 + i % 90, (i * 7) % 100, 40 + i % 90,
                      (i * 29) % 100);
        out += line;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Folders

class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "tally-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

void FreshFolder(const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
}

std::map<std::string, std::string> FolderContent(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        files[e.path().filename().string()] = s.str();
    }
    return files;
}

// ---------------------------------------------------------------------------
// The two runs

// The headless machine with the real clock for the screen's throttle.
class RealClockBackend : public host::HeadlessBackend {
  public:
    double monotonicSeconds() override { return Seconds(Clock::now().time_since_epoch()); }
};

struct ScreenResult {
    double seconds = 0;
    uint64_t presents = 0;
};

// The main screen over `data` (drive C:, folders LOG, TKR, PRN): the LOG
// marked, PRN output with the Date, Volume, High, Low, Close layout, F10.
ScreenResult RunMainScreen(const fs::path& data) {
    auto b = std::make_unique<RealClockBackend>();
    RealClockBackend& backend = *b;
    host::Machine machine(
        std::move(b), std::make_unique<host::DosFs>(std::vector<host::DriveMapping>{{'C', data}}),
        host::MakeFilePrinter(data / "LPT1.TXT"));
    shell::Program p(machine);
    p.startup.HomeDir = "C:\\";
    p.config.logPath = "C:\\LOG\\";
    p.config.tkrPath = "C:\\TKR\\";
    p.config.prnPath = "C:\\PRN\\";
    console::ShadowOn(p.painter, 0, 0x07);

    Clock::time_point start, end;
    bool started = false, ended = false;
    uint64_t presentsBefore = 0, presentsAfter = 0;
    backend.keys({"space", "tab", "tab", "space", "tab", "tab", "tab", "space"});
    backend.then([&] {
        presentsBefore = backend.presentCount();
        start = Clock::now();
        started = true;
    });
    backend.key("F10").then([&] {
        end = Clock::now();
        presentsAfter = backend.presentCount();
        ended = true;
    });
    backend.keys({"x", "esc", "y"});
    try {
        shell::RunMainScreen(p);
    } catch (const host::EndProgram&) {
    }
    if (!started || !ended) throw std::runtime_error("the main screen did not reach the summary");
    return {Seconds(end - start), presentsAfter - presentsBefore};
}

double RunBatchTool(const fs::path& data) {
    app::BatchEnvironment env;
    env.settings.dataFolder = data;
    env.currentDirectory = data;
    env.secondsSinceMidnight = [] { return 0.0; };
    std::ostringstream out, err;
    const auto start = Clock::now();
    const int code = app::RunBatch(
        {"--prn=vhlc", "--tkr-dir", "TKR", "--prn-dir", "PRN", "LOG/BIG.LOG"}, out, err, env);
    const auto end = Clock::now();
    if (code != app::kBatchOk) throw std::runtime_error("tally-batch: " + err.str());
    return Seconds(end - start);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 50.0;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    TempFolder screenData, batchData;
    const std::string log = MakeLog(static_cast<size_t>(megabytes * 1e6));
    for (const fs::path& data : {screenData.path(), batchData.path()}) {
        fs::create_directories(data / "LOG");
        std::ofstream(data / "LOG" / "BIG.LOG", std::ios::binary) << log;
    }
    std::printf(
        "LOG of %.1f MB, %d rounds, TKR output and PRN layout Date, Volume, High, Low, Close\n",
        log.size() / 1e6, rounds);

    std::vector<double> screen, batch;
    uint64_t presents = 0;
    for (int round = 0; round < rounds; ++round) {
        // Alternating, so that both see the same state of the page cache.
        for (const fs::path& data : {screenData.path(), batchData.path()}) {
            FreshFolder(data / "TKR");
            FreshFolder(data / "PRN");
        }
        const ScreenResult s = RunMainScreen(screenData.path());
        screen.push_back(s.seconds);
        presents = s.presents;
        batch.push_back(RunBatchTool(batchData.path()));
        std::printf("  round %d: main screen %.3f s (%llu presents), batch %.3f s\n", round + 1,
                    s.seconds, static_cast<unsigned long long>(s.presents), batch.back());
    }

    const bool same =
        FolderContent(screenData.path() / "TKR") == FolderContent(batchData.path() / "TKR") &&
        FolderContent(screenData.path() / "PRN") == FolderContent(batchData.path() / "PRN");
    const double bestScreen = *std::min_element(screen.begin(), screen.end());
    const double bestBatch = *std::min_element(batch.begin(), batch.end());
    std::printf(
        "main screen: best %.3f s, median %.3f s (%.1f MB/s); %llu presents in the last run\n",
        bestScreen, Median(screen), log.size() / 1e6 / bestScreen,
        static_cast<unsigned long long>(presents));
    std::printf("batch tool:  best %.3f s, median %.3f s (%.1f MB/s)\n", bestBatch, Median(batch),
                log.size() / 1e6 / bestBatch);
    std::printf("ratio main screen / batch tool: best %.3f, median %.3f (goal: at most 1.1)\n",
                bestScreen / bestBatch, Median(screen) / Median(batch));
    std::printf("TKR and PRN files equal: %s\n", same ? "yes" : "NO");
    return same ? 0 : 1;
}
