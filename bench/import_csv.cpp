// Today's downloads in and listings out, with the batch tool as a user runs
// it: the time and the peak memory of importing 40 CSV files of 25,000 rows
// each (in the layout the big sites give: Date,Open,High,Low,Close,Adj
// Close,Volume, prices in hundredths), and of the workbook and the CSV
// listing of a history of 100,000 lines.
//
//   bench_import_csv [ROUNDS] [FOLDER]   (FOLDER: where the files go, /dev/shm by default)
//
// Each figure is the median of the rounds; memory is the tool's peak
// resident size (wait4). The goals: the import within 1.7 s and 21 MB, each
// listing under 32 MB.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    double seconds = 0;
    long peakKb = 0;
    int status = 0;
};

// Runs the tool with `args`, its output thrown away.
Outcome Run(const fs::path& tool, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(tool.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        if (std::getenv("TALLY_BENCH_VERBOSE") == nullptr) {
            (void)!std::freopen("/dev/null", "w", stdout);
            (void)!std::freopen("/dev/null", "w", stderr);
        }
        ::execv(tool.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    Outcome o;
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    o.peakKb = usage.ru_maxrss;
    o.status = status;
    return o;
}

// A download of `rows` weekdays, oldest first, from 1950 on (25,000 of
// them reach 2045, within the years a price line can tell).
void WriteDownload(const fs::path& file, int rows, int seed) {
    std::ofstream out(file, std::ios::binary);
    out << "Date,Open,High,Low,Close,Adj Close,Volume\n";
    std::chrono::sys_days day = std::chrono::year{1950} / 1 / 2;
    for (int i = 0; i < rows; ++i) {
        while (std::chrono::weekday(day).c_encoding() % 6 == 0) day += std::chrono::days{1};
        const std::chrono::year_month_day ymd(day);
        const int cents = 10000 + (i * 37 + seed * 101) % 9000;
        char line[160];
        std::snprintf(
            line, sizeof line, "%04d-%02u-%02u,%d.%02d,%d.%02d,%d.%02d,%d.%02d,%d.%02d,%d\n",
            static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
            static_cast<unsigned>(ymd.day()), cents / 100, cents % 100, (cents + 150) / 100,
            (cents + 150) % 100, (cents - 120) / 100, (cents - 120) % 100, (cents + 20) / 100,
            (cents + 20) % 100, (cents + 20) / 100, (cents + 20) % 100, 100000 + i * 13 % 50000);
        out << line;
        day += std::chrono::days{1};
    }
}

Outcome Median(std::vector<Outcome> runs) {
    std::sort(runs.begin(), runs.end(),
              [](const Outcome& a, const Outcome& b) { return a.seconds < b.seconds; });
    Outcome m = runs[runs.size() / 2];
    long peak = 0;
    for (const Outcome& r : runs) peak = std::max(peak, r.peakKb);
    m.peakKb = peak;
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path base = argc > 2 ? fs::path(argv[2]) : fs::path("/dev/shm");
    const fs::path tool =
        fs::canonical("/proc/self/exe").parent_path().parent_path() / "app" / "tally-batch";
    const fs::path work = base / ("tally-bench-import-" + std::to_string(::getpid()));
    fs::create_directories(work / "csv");
    for (int f = 0; f < 40; ++f) {
        WriteDownload(work / "csv" / ("S" + std::to_string(f) + ".csv"), 25000, f);
    }

    std::vector<Outcome> imports, books, lists;
    for (int r = 0; r < rounds; ++r) {
        fs::remove_all(work / "tkr");
        fs::create_directories(work / "tkr");
        imports.push_back(Run(
            tool, {"--tkr-dir", (work / "tkr").string(), "--import-csv", (work / "csv").string()}));
    }
    // A history of 100,000 lines: the price lines of one import, four times
    // over (a listing takes them as they come).
    fs::create_directories(work / "big");
    {
        std::ifstream in(work / "tkr" / "S0.TKR", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t rule = text.find("\n---------");
        const size_t prices = text.find('\n', rule + 1) + 1;
        std::ofstream out(work / "big" / "BIG.TKR", std::ios::binary);
        out << text.substr(0, prices);
        for (int k = 0; k < 4; ++k) out << text.substr(prices);
    }
    for (int r = 0; r < rounds; ++r) {
        fs::remove_all(work / "books");
        fs::create_directories(work / "books");
        books.push_back(Run(tool, {"--no-tkr", "--xlsx", (work / "books").string(),
                                   (work / "big" / "BIG.TKR").string()}));
        lists.push_back(Run(tool, {"--no-tkr", "--csv", (work / "books").string(),
                                   (work / "big" / "BIG.TKR").string()}));
    }
    const Outcome i = Median(imports), b = Median(books), l = Median(lists);
    std::printf("medians of %d rounds, files in %s\n", rounds, base.c_str());
    std::printf(
        "  import of 40 files of 25,000 rows: %.3f s, peak %.1f MB (goals 1.7 s, 21 MB)%s\n",
        i.seconds, i.peakKb / 1024.0, i.status == 0 ? "" : " FAILED");
    std::printf("  --xlsx of 100,000 lines: %.3f s, peak %.1f MB (goal 32 MB)%s\n", b.seconds,
                b.peakKb / 1024.0, b.status == 0 ? "" : " FAILED");
    std::printf("  --csv of 100,000 lines: %.3f s, peak %.1f MB (goal 32 MB)%s\n", l.seconds,
                l.peakKb / 1024.0, l.status == 0 ? "" : " FAILED");
    fs::remove_all(work);
    return 0;
}
