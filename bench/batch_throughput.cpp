// Throughput and memory of tally-batch.
//
// Generates LOG files that look like captured sessions (chatter, many issues,
// both table forms, holidays) in a temporary folder, then reports in one run:
//   - the time of `tally-batch --prn=vhlc` on a ~50 MB LOG against copying the
//     same file with cp (the input/output floor), as a ratio;
//   - the peak memory of tally-batch for a ~50 MB and a ~500 MB LOG.
// Goals: within 3 times the copy; peak memory under 16 MB whatever the size.
// The temporary folder is deleted afterwards.
//
//   bench_batch_throughput [--size-mb N] [--large-mb N] [--runs N] [--batch PATH]
//   bench_batch_throughput --write PATH [--size-mb N] [--tables long]
//       (only writes a LOG, for profiling; "long" gives the few very long
//       tables of the second measurement)
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/capture_text.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The defaults describe a program that never reported back: status stays -1 unless the child exits
// by itself, so callers can treat 0 as the only success. peakKb is in kilobytes, as Linux fills
// ru_maxrss.
struct RunResult {
    double seconds = 0;
    long peakKb = 0;
    int status = -1;
};

// Runs a program with its arguments, standard output and error to /dev/null;
// wall time and the child's peak resident memory.
RunResult Run(const std::vector<std::string>& argv) {
    // execv wants an array of mutable char pointers ending in a null. The pointers lead into
    // argv's own strings, so argv must stay unchanged until the child has called execv.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The clock starts before fork, so the time covers starting the process and its teardown as
    // well as its work. This applies to cp and tally-batch alike, which keeps the ratio fair.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        FILE* null = std::fopen("/dev/null", "w");
        if (null != nullptr) {
            dup2(fileno(null), STDOUT_FILENO);
            dup2(fileno(null), STDERR_FILENO);
        }
        execv(args[0], args.data());
        // Reached only when execv fails. _exit skips the stdio cleanup, which would otherwise
        // flush the child's copy of the parent's pending output a second time. 127 is the shell's
        // code for a command not found.
        _exit(127);
    }
    RunResult r;
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child. getrusage with RUSAGE_CHILDREN would give the
    // largest peak among all children so far, so a small run after a large one would show the
    // wrong figure.
    wait4(pid, &status, 0, &usage);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peakKb = usage.ru_maxrss;
    // A child ended by a signal has no exit code; -1 cannot be mistaken for one, since those run
    // from 0 to 255.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// ---------------------------------------------------------------------------
// A made-up capture

class Generator : CaptureText {
  public:
    // Tables of `minDays` to `maxDays` price lines.
    explicit Generator(uint64_t seed, int minDays = 150, int maxDays = 400)
        : CaptureText(seed), minDays_(minDays), maxDays_(maxDays) {}

    // Counts issue headers over all write calls of this generator, not just the last one.
    long headers() const { return headers_; }

    // Writes sessions until the file holds at least `bytes`.
    void write(const fs::path& path, uint64_t bytes) {
        // Binary mode keeps the CR LF line ends as they are built. An existing file is replaced.
        std::ofstream out(path, std::ios::binary);
        std::string chunk;
        uint64_t written = 0;
        int session = 0;
        // The size is tested only between sessions, so the last session is always complete and the
        // file overshoots by less than one session. The chunk is cleared and reused, so memory
        // depends on the session length and not on the file size.
        while (written < bytes) {
            chunk.clear();
            appendSession(chunk, session++);
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            written += chunk.size();
        }
    }

  private:
    // 2005 becomes "20.05"; the two-digit padding keeps the zero. The value must not be negative,
    // or the remainder would carry a second minus sign. The price floor in appendDecimalTable
    // ensures that.
    static std::string Decimal(long cents) {
        char text[32];
        std::snprintf(text, sizeof text, "%ld.%02ld", cents / 100, cents % 100);
        return text;
    }

    void appendSession(std::string& out, int session) {
        line(out, "ATDT 5551234");
        line(out, "CONNECT 2400");
        line(out, "");
        line(out, "User ID: 12345,6789");
        line(out, "Password:");
        line(out, "CompuServe Information Service");
        line(out, "09:31 EST Monday 07-Jan-91");
        line(out, "");
        line(out, "! GO MMM-34");
        // 8 to 15 issues a session. Numbers are drawn from 0 to 299 with repeats, so the same
        // ticker can return within a session and in later ones.
        const int issues = 8 + below(8);
        for (int i = 0; i < issues; ++i) appendIssue(out, below(300));
        line(out, "Enter choice !OFF");
        line(out, "Thank you for using CompuServe!");
        // The remainder keeps the minute to one digit, 09:40 to 09:49, however many sessions are
        // written.
        line(out, "Off at 09:4" + std::to_string(session % 10) + " EST");
        line(out, "NO CARRIER");
    }

    void appendIssue(std::string& out, int issue) {
        ++headers_;
        const std::string ticker = Ticker(issue);
        line(out, "Enter issue or ticker symbol !" + ticker);
        line(out, "");
        // The largest issue number, 299, adds 2367781, so the number keeps nine digits and differs
        // for each issue.
        line(out, "Cusip: " + std::to_string(100000000 + issue * 7919) +
                      "  Exchange: N  Ticker: " + ticker);
        line(out, "Daily prices from 01/02/91 to 12/31/91");
        line(out, "");
        // The + 1 makes maxDays_ reachable: with the defaults, 150 + below(251) gives 150 to 400.
        // maxDays_ must not be less than minDays_, because below needs a positive argument.
        const int days = minDays_ + below(maxDays_ - minDays_ + 1);
        if (below(2) == 0) {
            appendColumnTable(out, days);
        } else {
            appendDecimalTable(out, days);
        }
        line(out, "");
    }

    void appendColumnTable(std::string& out, int days) {
        line(out, "  Date          Volume        High          Low         Close");
        line(out, "--------- ------------   ----------  ----------  ----------");
        // Starts between 50 and 149 7/8.
        long price = 400 + below(800);  // eighths
        for (int d = 0; d < days; ++d) {
            // Each month has 22 days, numbered from 1: d = 21 gives " 1/22/91", d = 22 gives "
            // 2/01/91" and d = 200 gives "10/03/91". After 264 days the dates start again at
            // January of the same year, so long tables repeat them.
            const std::string date =
                Right(std::to_string(1 + d / 22 % 12) + "/" + (d % 22 + 1 < 10 ? "0" : "") +
                          std::to_string(d % 22 + 1) + "/91",
                      8);
            // About one line in sixty is a holiday. It leaves the price alone, so the next trading
            // day moves on from the last one.
            if (below(60) == 0) {
                line(out, date + "      HOLIDAY");
                continue;
            }
            // Moves by at most 8 eighths either way and never falls below 16, which is 2 dollars.
            // The low is at most 11 eighths under the price, so it stays at 5 or more and Fraction
            // never gets a negative value.
            price = std::max(16L, price + below(17) - 8);
            const long high = price + below(12), low = price - below(12);
            std::string l = date;
            // Pads the eight-character date to nine columns before the right-aligned volume is
            // added.
            l.resize(9, ' ');
            l += Right(Grouped(1000 + below(3000000)), 12);
            l += "   " + Right(Fraction(high), 10) + "  " + Right(Fraction(low), 10) + "  " +
                 Right(Fraction(price), 10);
            line(out, l);
        }
        line(out, "Prices Adjusted for Splits and Stock Dividends");
    }

    void appendDecimalTable(std::string& out, int days) {
        line(out, "  Date       Volume      High       Low     Close");
        line(out, "--------- ----------  --------  --------  --------");
        // Starts between 20.00 and 109.99.
        long price = 2000 + below(9000);  // cents
        for (int d = 0; d < days; ++d) {
            char date[16];
            // Same 22-day calendar as the column form, but the month is padded with a zero: d = 22
            // gives "02/01/91".
            std::snprintf(date, sizeof date, "%02d/%02d/91", 1 + d / 22 % 12, d % 22 + 1);
            if (below(60) == 0) {
                line(out, std::string(date) + "  HOLIDAY");
                continue;
            }
            // Moves by at most 20 cents either way, with a floor of 1.00. The low is at most 59
            // cents under the price, so it never drops below 0.41.
            price = std::max(100L, price + below(41) - 20);
            const long high = price + below(60), low = price - below(60);
            line(out, std::string(date) + "  " + Right(std::to_string(1000 + below(900000)), 9) +
                          "  " + Right(Decimal(high), 8) + "  " + Right(Decimal(low), 8) + "  " +
                          Right(Decimal(price), 8));
        }
    }

    int minDays_, maxDays_;
    long headers_ = 0;
};

// The same amount of text in a few very long tables: the cost per price
// line, with hardly any cost per issue.
Generator LongTables() { return Generator(7, 40000, 60000); }

// ---------------------------------------------------------------------------

void Fresh(const fs::path& dir) {
    // With the error code, a failed removal does not throw; a folder that does not exist yet is no
    // error at all. create_directories has no such argument and throws when it fails.
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
}

// Empties both output folders first, so that a run does not meet the files of the one before. Run
// starts its own clock, so this clearing is not timed. The output stays in place until the next
// call.
RunResult RunBatch(const std::string& batch, const tally_test::TempDir& f, const fs::path& log) {
    Fresh(f.path() / "tkr");
    Fresh(f.path() / "prn");
    return Run({batch, "--prn=vhlc", "--tkr-dir", (f.path() / "tkr").string(), "--prn-dir",
                (f.path() / "prn").string(), log.string()});
}

// Takes a copy, so the caller's order is kept. An even count gives the upper of the two middle
// values: 1, 2, 3, 4 gives 3. The list must not be empty.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    long sizeMb = 50, largeMb = 500;
    int runs = 3;
#ifdef TALLY_BINARY_DIR
    std::string batch = std::string(TALLY_BINARY_DIR) + "/app/tally-batch";
#else
    std::string batch = "tally-batch";
#endif
    std::string writeOnly;
    bool longTables = false;
    // Options come in pairs of name and value. A last option without a value is ignored, and an
    // unknown name is skipped together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--write") writeOnly = argv[i + 1];
        if (a == "--size-mb") sizeMb = std::atol(argv[i + 1]);
        if (a == "--large-mb") largeMb = std::atol(argv[i + 1]);
        // At least one run, also when the text is not a number, because Median needs an element.
        if (a == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        if (a == "--batch") batch = argv[i + 1];
        if (a == "--tables") longTables = std::string(argv[i + 1]) == "long";
    }
    if (!writeOnly.empty()) {
        // The same seeds as the measurements below, so for the same size the written LOG matches
        // the one that is timed.
        Generator generator = longTables ? LongTables() : Generator(1991);
        generator.write(writeOnly, static_cast<uint64_t>(sizeMb) << 20);
        return 0;
    }
    // A bare name is looked for in the current folder and not along PATH, which agrees with execv
    // in Run.
    if (!fs::exists(batch)) {
        std::fprintf(stderr, "tally-batch not found at %s (give --batch PATH)\n", batch.c_str());
        return 1;
    }
    tally_test::TempDir folder;
    const fs::path log = folder.path() / "BENCH.LOG";
    Generator generator(1991);
    generator.write(log, static_cast<uint64_t>(sizeMb) << 20);
    const long issues = generator.headers();
    const double mb = static_cast<double>(fs::file_size(log)) / (1 << 20);

    // Warm the page cache, then alternate so both see the same conditions.
    Run({"/bin/cp", log.string(), (folder.path() / "COPY.LOG").string()});
    std::vector<double> copyTimes, batchTimes;
    long peak50 = 0;
    for (int i = 0; i < runs; ++i) {
        // Makes cp create a new file in each round instead of overwriting the old copy.
        fs::remove(folder.path() / "COPY.LOG");
        const RunResult copy =
            Run({"/bin/cp", log.string(), (folder.path() / "COPY.LOG").string()});
        copyTimes.push_back(copy.seconds);
        const RunResult r = RunBatch(batch, folder, log);
        if (r.status != 0) {
            std::fprintf(stderr, "tally-batch failed with status %d\n", r.status);
            return 1;
        }
        batchTimes.push_back(r.seconds);
        // Memory keeps the worst run, while the times use the median.
        peak50 = std::max(peak50, r.peakKb);
    }
    fs::remove(folder.path() / "COPY.LOG");
    const double copy = Median(copyTimes), run = Median(batchTimes);
    // Sums what the last timed run left behind, so it must come before the next RunBatch empties
    // the folders.
    const uint64_t tkrBytes = [&] {
        uint64_t n = 0;
        for (const auto& e : fs::directory_iterator(folder.path() / "tkr")) n += e.file_size();
        return n;
    }();
    const uint64_t prnBytes = [&] {
        uint64_t n = 0;
        for (const auto& e : fs::directory_iterator(folder.path() / "prn")) n += e.file_size();
        return n;
    }();

    std::printf("input                 %.1f MB LOG\n", mb);
    std::printf("output                %.1f MB TKR, %.1f MB PRN\n", tkrBytes / 1048576.0,
                prnBytes / 1048576.0);
    std::printf("cp                    %.3f s (median of %d)\n", copy, runs);
    std::printf("tally-batch --prn=vhlc %.3f s (median of %d), %.0f MB/s\n", run, runs, mb / run);
    std::printf("ratio to cp           %.2f (goal: 3.00 or less)\n", run / copy);
    std::printf("issues                %ld issue headers\n", issues);
    std::printf("peak memory, %4.0f MB  %.1f MB\n", mb, peak50 / 1024.0);

    // The same amount in a few very long tables: the cost per price line,
    // with hardly any cost per issue.
    {
        const fs::path longLog = folder.path() / "LONG.LOG";
        LongTables().write(longLog, static_cast<uint64_t>(sizeMb) << 20);
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) times.push_back(RunBatch(batch, folder, longLog).seconds);
        // The divisor is the median cp time of the ordinary LOG; the long one is not copied.
        const double t = Median(times);
        std::printf("same, long tables     %.3f s (median of %d), ratio to cp %.2f\n", t, runs,
                    t / copy);
        fs::remove(longLog);
    }

    // --large-mb 0 leaves this part out. The old output and LOG are deleted first, to free disk
    // space before the large file is written.
    if (largeMb > 0) {
        Fresh(folder.path() / "tkr");
        Fresh(folder.path() / "prn");
        fs::remove(log);
        const fs::path large = folder.path() / "LARGE.LOG";
        Generator(2024).write(large, static_cast<uint64_t>(largeMb) << 20);
        const double largeSize = static_cast<double>(fs::file_size(large)) / (1 << 20);
        const RunResult r = RunBatch(batch, folder, large);
        if (r.status != 0) {
            std::fprintf(stderr, "tally-batch failed with status %d\n", r.status);
            return 1;
        }
        std::printf("peak memory, %4.0f MB  %.1f MB (%.3f s)\n", largeSize, r.peakKb / 1024.0,
                    r.seconds);
        // From here on peak50 holds the highest peak of both sizes, so the goal below is judged on
        // the two together.
        peak50 = std::max(peak50, r.peakKb);
    }
    // The peak is in kilobytes, so the limit is 16384, and exactly that counts as missed. The
    // result is only printed: the exit code is 0 either way.
    std::printf("memory goal           %s (under 16 MB)\n", peak50 < 16 * 1024 ? "met" : "missed");
    return 0;
}
