// The peak memory of tally-batch against the number of files it writes: LOGs
// of 1,000, 10,000 and 100,000 distinct issues, each a short table as the
// service prints it (the request echo, the issue's header lines, a few price
// lines), run with all threads, TKR and PRN output and the JSON summary, into
// folders on /dev/shm when there is one. Prints the peak of each and the
// growth in bytes per output file (a TKR file and a PRN listing for each
// issue) from the first count to the last, the median of --runs runs.
//
//   bench_batch_files_memory [--issues 1000,10000,100000] [--runs N] [--batch PATH]
//   bench_batch_files_memory --write PATH [--issues N]   (only writes the LOG, for profiling)

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/capture_text.h"
#include "bench/child_run.h"

namespace {

namespace fs = std::filesystem;
using bench::Fresh;
using bench::Numbers;

class Generator : CaptureText {
  public:
    explicit Generator(uint64_t seed) : CaptureText(seed) {}

    void write(const fs::path& path, int issues) {
        std::ofstream out(path, std::ios::binary);
        std::string chunk;
        for (int n = 0; n < issues;) {
            chunk.clear();
            line(chunk, "ATDT 5551234");
            line(chunk, "CONNECT 2400");
            line(chunk, "");
            line(chunk, "User ID: 12345,6789");
            line(chunk, "! GO MMM-34");
            for (int i = 0; i < 50 && n < issues; ++i, ++n) appendIssue(chunk, n);
            line(chunk, "Enter choice !OFF");
            line(chunk, "NO CARRIER");
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        }
    }

  private:
    // Issue n's ticker: four letters, so distinct 8.3 file names up to 26^4.
    void appendIssue(std::string& out, int n) {
        const std::string ticker = Ticker(n);
        line(out, "Enter issue or ticker symbol !" + ticker);
        line(out, "");
        line(out, "Cusip: " + std::to_string(100000000 + below(900000000)) +
                      "  Exchange: N  Ticker: " + ticker);
        line(out, "Daily prices from 01/02/91 to 12/31/91");
        line(out, "");
        line(out, "  Date          Volume        High          Low         Close");
        line(out, "--------- ------------   ----------  ----------  ----------");
        long p = 400 + below(800);  // eighths
        const int days = 3 + below(6);
        for (int d = 0; d < days; ++d) {
            char date[16];
            std::snprintf(date, sizeof date, "%2d/%02d/91", 1 + d / 22 % 12, d % 22 + 1);
            p = std::clamp(p + below(17) - 8, 16L, 7000L);
            const long high = p + below(12), low = std::max(8L, p - below(12));
            std::string l = date;
            l.resize(9, ' ');
            l += Right(Grouped(1000 + below(3000000)), 12);
            l += "   " + Right(Fraction(high), 10) + "  " + Right(Fraction(low), 10) + "  " +
                 Right(Fraction(p), 10);
            line(out, l);
        }
        line(out, "Prices Adjusted for Splits and Stock Dividends");
        line(out, "");
    }
};

size_t CountFiles(const fs::path& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

long Median(std::vector<long> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (const int peakOf = bench::PeakOfArguments(argc, argv); peakOf >= 0) return peakOf;
    std::vector<long> counts = {1000, 10000, 100000};
    int runs = 3;
    std::string writeOnly;
#ifdef TALLY_BINARY_DIR
    std::string batch = std::string(TALLY_BINARY_DIR) + "/app/tally-batch";
#else
    std::string batch = "tally-batch";
#endif
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--issues") counts = Numbers(argv[i + 1]);
        if (a == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        if (a == "--batch") batch = argv[i + 1];
        if (a == "--write") writeOnly = argv[i + 1];
    }
    if (!writeOnly.empty()) {
        Generator(1991).write(writeOnly, static_cast<int>(counts.at(0)));
        return 0;
    }
    try {
        bench::Scratch scratch("tally-files");
        const fs::path tkrDir = scratch.path() / "tkr", prnDir = scratch.path() / "prn";
        const fs::path summary = scratch.path() / "summary.json";
        std::printf("folder %s, all threads, TKR and PRN output, JSON summary\n",
                    scratch.path().parent_path().c_str());
        for (const long n : counts) {
            Generator(1991).write(scratch.path() / ("N" + std::to_string(n) + ".LOG"),
                                  static_cast<int>(n));
        }
        std::map<long, std::vector<long>> peaks;
        std::map<long, size_t> files;
        // Interleaved: every count once per round.
        for (int r = 0; r < runs; ++r) {
            for (const long n : counts) {
                Fresh(tkrDir);
                Fresh(prnDir);
                const bench::RunResult run =
                    bench::Run({batch, "--prn=vhlc", "--summary=json", "--tkr-dir", tkrDir.string(),
                                "--prn-dir", prnDir.string(),
                                (scratch.path() / ("N" + std::to_string(n) + ".LOG")).string()},
                               summary.c_str());
                if (run.status != 0) throw std::runtime_error("tally-batch failed");
                files[n] = CountFiles(tkrDir) + CountFiles(prnDir);
                if (files[n] != static_cast<size_t>(2 * n)) {
                    throw std::runtime_error("expected " + std::to_string(2 * n) +
                                             " files, found " + std::to_string(files[n]));
                }
                peaks[n].push_back(run.peakKb);
            }
        }
        for (const long n : counts) {
            std::printf("  %6ld issues, %6zu files: peak %.2f MB\n", n, files[n],
                        double(Median(peaks[n])) / 1024.0);
        }
        const long first = counts.front(), last = counts.back();
        if (last != first) {
            const double growth = double(Median(peaks[last]) - Median(peaks[first])) * 1024.0 /
                                  double(files[last] - files[first]);
            std::printf("growth from %zu to %zu files: %.1f bytes per output file\n", files[first],
                        files[last], growth);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_batch_files_memory: %s\n", e.what());
        return 1;
    }
    return 0;
}
