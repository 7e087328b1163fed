// tally-batch against the floors of its work, in one run, as ratios:
//   - the write floor: a program that makes the run's files in the run's
//     order with the same bytes, the contents already in memory, through the
//     same file calls the run makes for them, kind for kind and one for one
//     (temporary names and renames for new files, the journal around appends
//     to existing ones; see RunFloor);
//   - cp of the input;
//   - wc -lw of the input.
// On a generated LOG of about 50 MB and one of about 500 MB, each with many
// short tables and a few very long ones, TKR output and the Date, Volume,
// High, Low, Close listing; plus the peak memory of tally-batch. The LOGs are
// generated into a temporary folder (on /dev/shm when there is one).
//
//   bench_batch_floor [--sizes 50,500] [--runs N] [--jobs 1,0] [--batch PATH]
//   bench_batch_floor --write PATH [--sizes N]   (only writes the LOG, for profiling)
//
// --jobs lists the thread counts to run tally-batch with (0: as many as the
// machine has, the tool's default). Times are the median of --runs runs.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#if __has_include("quotes/tkr_journal.h")
#include "bench/capture_text.h"
#include "quotes/tkr_journal.h"
#define TALLY_FLOOR_SAFE 1
#else
#define TALLY_FLOOR_SAFE 0
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct RunResult {
    double seconds = 0;
    long peakKb = 0;
    int status = -1;
};

// The peak memory of a child forked from this process would count the pages
// it shares with it (the LOG and the floor's contents) until it execs, so a
// program is started through this program started afresh (--peak-of), which
// runs it and tells its peak through descriptor 3.
constexpr int kPeakFd = 3;

int PeakOf(char** argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    dprintf(kPeakFd, "%ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Runs a program, standard output and error to /dev/null: wall time and the
// program's peak resident memory.
RunResult Run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    static char self[] = "/proc/self/exe", peakOf[] = "--peak-of";
    args.push_back(self);
    args.push_back(peakOf);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        dup2(fds[1], kPeakFd);
        execv(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    RunResult r;
    int status = 0;
    wait4(pid, &status, 0, nullptr);
    r.seconds = Seconds(Clock::now() - start);
    char text[32] = {};
    if (read(fds[0], text, sizeof text - 1) > 0) r.peakKb = std::atol(text);
    close(fds[0]);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// ---------------------------------------------------------------------------
// The LOG, and what the run does with each issue

// One issue of the LOG as the run writes it.
struct Occurrence {
    std::string name;           // the issue's file name (its ticker)
    uint64_t priceBytes = 0;    // its price lines with their line ends
    uint64_t listingLines = 0;  // price lines that reach the listing
    bool decimal = false;
};

class Generator : CaptureText {
  public:
    explicit Generator(uint64_t seed) : CaptureText(seed) {}
    const std::vector<Occurrence>& occurrences() const { return occurrences_; }

    // The sessions into `path`, and with `fileBytes` into LOG files in
    // `dir` as well, a new one begun once the last holds `fileBytes`: each
    // file holds whole sessions, so the issues and their output are those
    // of the one LOG.
    void write(const fs::path& path, uint64_t bytes, const fs::path& dir = {},
               uint64_t fileBytes = 0) {
        std::ofstream out(path, std::ios::binary), part;
        int files = 0;
        std::string chunk;
        uint64_t written = 0, inPart = 0;
        while (written < bytes) {
            if (fileBytes != 0 && (files == 0 || inPart >= fileBytes)) {
                char name[16];
                std::snprintf(name, sizeof name, "S%05d.LOG", files++);
                part.close();
                part.open(dir / name, std::ios::binary);
                inPart = 0;
            }
            chunk.clear();
            appendSession(chunk);
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            if (fileBytes != 0)
                part.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            written += chunk.size();
            inPart += chunk.size();
        }
    }

  private:
    void appendSession(std::string& out) {
        line(out, "ATDT 5551234");
        line(out, "CONNECT 2400");
        line(out, "");
        line(out, "User ID: 12345,6789");
        line(out, "! GO MMM-34");
        const int issues = 8 + below(8);
        for (int i = 0; i < issues; ++i) appendIssue(out);
        line(out, "Enter choice !OFF");
        line(out, "NO CARRIER");
    }

    void appendIssue(std::string& out) {
        Occurrence o;
        o.name = Ticker(below(3000));
        line(out, "Enter issue or ticker symbol !" + o.name);
        line(out, "");
        line(out, "Cusip: " + std::to_string(100000000 + below(900000000)) +
                      "  Exchange: N  Ticker: " + o.name);
        line(out, "Daily prices from 01/02/91 to 12/31/91");
        line(out, "");
        // Many short tables, a few very long ones.
        const int days = below(400) == 0 ? 30000 + below(30000) : 20 + below(300);
        o.decimal = below(3) == 0;
        if (o.decimal) {
            appendDecimalTable(out, days, o);
        } else {
            appendColumnTable(out, days, o);
        }
        occurrences_.push_back(o);
        line(out, "");
    }

    void price(std::string& out, const std::string& text, Occurrence& o, bool listed) {
        line(out, text);
        o.priceBytes += text.size() + 2;
        if (listed) ++o.listingLines;
    }

    void appendColumnTable(std::string& out, int days, Occurrence& o) {
        line(out, "  Date          Volume        High          Low         Close");
        line(out, "--------- ------------   ----------  ----------  ----------");
        long p = 400 + below(800);  // eighths
        for (int d = 0; d < days; ++d) {
            char date[16];
            std::snprintf(date, sizeof date, "%2d/%02d/91", 1 + d / 22 % 12, d % 22 + 1);
            if (below(60) == 0) {
                price(out, std::string(date) + "      HOLIDAY", o, false);
                continue;
            }
            p = std::clamp(p + below(17) - 8, 16L, 7000L);
            const long high = p + below(12), low = std::max(8L, p - below(12));
            std::string l = date;
            l.resize(9, ' ');
            l += Right(Grouped(1000 + below(3000000)), 12);
            l += "   " + Right(Fraction(high), 10) + "  " + Right(Fraction(low), 10) + "  " +
                 Right(Fraction(p), 10);
            price(out, l, o, true);
        }
        line(out, "Prices Adjusted for Splits and Stock Dividends");
    }

    // A decimal table has no end line of its own: the chatter after it (a
    // line of one digit and words that fit no layout) ends it.
    void appendDecimalTable(std::string& out, int days, Occurrence& o) {
        line(out, "  Date       Volume      High       Low     Close");
        line(out, "--------- ----------  --------  --------  --------");
        long p = 2000 + below(9000);  // cents
        char text[96];
        for (int d = 0; d < days; ++d) {
            char date[16];
            std::snprintf(date, sizeof date, "%02d/%02d/91", 1 + d / 22 % 12, d % 22 + 1);
            if (below(60) == 0) {
                price(out, std::string(date) + "  HOLIDAY", o, false);
                continue;
            }
            p = std::clamp(p + below(41) - 20, 100L, 900000L);
            const long high = p + below(60), low = std::max(50L, p - below(60));
            std::snprintf(text, sizeof text, "%s  %9d  %5ld.%02ld  %5ld.%02ld  %5ld.%02ld", date,
                          1000 + below(900000), high / 100, high % 100, low / 100, low % 100,
                          p / 100, p % 100);
            price(out, text, o, true);
        }
        line(out, "0 issues remaining");
    }

    std::vector<Occurrence> occurrences_;
};

// ---------------------------------------------------------------------------
// The write floor

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Check(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what + ": " + std::strerror(errno));
}

void WriteAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        Check(w > 0, "write");
        data += w;
        n -= static_cast<size_t>(w);
    }
}

// One file write of the run, with its bytes.
struct FloorWrite {
    bool listing;  // a PRN file (else a TKR file)
    std::string name;
    const char* data;
    size_t size;
    bool append;    // to a TKR file that existed before the issue
    bool replaces;  // a listing that takes the place of an earlier one
};

// The run's writes in its order, from the files it left: each issue appends
// its price lines to its TKR file (the first one creates it, with the
// header lines) and writes its listing anew (only the last one stays).
std::vector<FloorWrite> PlanFloor(const std::vector<Occurrence>& occurrences,
                                  const std::map<std::string, std::string>& tkr,
                                  const std::map<std::string, std::string>& prn) {
    std::map<std::string, uint64_t> later;  // price bytes after the first occurrence
    std::map<std::string, int> seen;
    for (const Occurrence& o : occurrences) {
        if (seen[o.name]++ > 0) later[o.name] += o.priceBytes;
    }
    std::map<std::string, uint64_t> offset;
    std::set<std::string> created;
    std::vector<FloorWrite> writes;
    for (const Occurrence& o : occurrences) {
        const std::string& t = tkr.at(o.name + ".TKR");
        const std::string& p = prn.at(o.name + ".PRN");
        uint64_t& at = offset[o.name];
        const bool first = created.insert(o.name).second;
        const uint64_t n = first ? t.size() - later[o.name] : o.priceBytes;
        writes.push_back({false, o.name + ".TKR", t.data() + at, n, !first, false});
        at += n;
        // Earlier listings of the issue are replaced; their bytes are as many
        // as their lines take, taken from the last one.
        const size_t width = (o.decimal ? 52 : 49) + 2;
        const size_t bytes = std::min<size_t>(p.size(), o.listingLines * width);
        writes.push_back({true, o.name + ".PRN", p.data(), bytes, false, !first});
    }
    return writes;
}

// The engine's output buffer: a file is written out this much at a time.
constexpr size_t kBufferBytes = 64 * 1024;

void WriteBuffered(int fd, const char* data, size_t n) {
    while (n > 0) {
        const size_t part = std::min(n, kBufferBytes);
        WriteAll(fd, data, part);
        data += part;
        n -= part;
    }
}

// The file calls the run makes for its output, one for one. Both folders are
// opened once, and every file is called by its name in them, with no look at
// a name first (O_NOFOLLOW, O_EXCL and the no-replace rename make the checks
// a look would). A new file: created under its temporary name, written a
// buffer at a time, closed and renamed into place. An existing TKR file
// (crash-safe output): opened for appending, its size taken from the open
// descriptor and written into the journal (opened once for the run and
// written over in place), the lines appended, the file closed and the
// journal's entry blanked. A listing that takes the place of an earlier one
// of the run is renamed over it, in one step. The run starts a new TKR file afresh
// when its table switches to the decimal form before any price line (a
// close, a removal and a create); the floor, with each file's final bytes
// in hand, never needs to.
double RunFloor(const std::vector<FloorWrite>& writes, const fs::path& tkrDir,
                const fs::path& prnDir) {
    const auto start = Clock::now();
    const int tkr = ::open(tkrDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int prn = ::open(prnDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Check(tkr >= 0 && prn >= 0, "open the folders");
    const char* const journalName = "TKRJRNL.$$$";
    int journal = -1;
    char blank[128];
    std::memset(blank, ' ', sizeof blank);
    for (const FloorWrite& w : writes) {
        const int dir = w.listing ? prn : tkr;
        if (w.append) {
            const int fd =
                ::openat(dir, w.name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
            Check(fd >= 0, "open " + w.name);
            struct stat st {};
            Check(::fstat(fd, &st) == 0, "fstat " + w.name);
            if (TALLY_FLOOR_SAFE) {
                if (journal < 0) {
                    journal = ::openat(tkr, journalName,
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
                    Check(journal >= 0, "open journal");
                }
                char entry[sizeof blank];
                std::memset(entry, ' ', sizeof entry);
                std::snprintf(entry, sizeof entry, "TALLY TKR JOURNAL\r\n%s\r\n%lld\r\nEND\r\n",
                              w.name.c_str(), static_cast<long long>(st.st_size));
                Check(::pwrite(journal, entry, sizeof entry, 0) > 0, "write journal");
            }
            WriteBuffered(fd, w.data, w.size);
            ::close(fd);
            if (TALLY_FLOOR_SAFE) Check(::pwrite(journal, blank, sizeof blank, 0) > 0, "journal");
            continue;
        }
        const std::string temporary = w.name.substr(0, w.name.size() - 1) + "$";
        const int fd = ::openat(dir, temporary.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        Check(fd >= 0, "create " + temporary);
        WriteBuffered(fd, w.data, w.size);
        ::close(fd);
        if (w.replaces) {
            Check(::renameat(dir, temporary.c_str(), dir, w.name.c_str()) == 0,
                  "rename " + temporary);
        } else {
            Check(::renameat2(dir, temporary.c_str(), dir, w.name.c_str(), RENAME_NOREPLACE) == 0,
                  "rename " + temporary);
        }
    }
    if (journal >= 0) {
        ::close(journal);
        ::unlinkat(tkr, journalName, 0);
    }
    ::close(tkr);
    ::close(prn);
    return Seconds(Clock::now() - start);
}

// ---------------------------------------------------------------------------

std::map<std::string, std::string> FolderContent(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        files[e.path().filename().string()] = Slurp(e.path());
    }
    return files;
}

void Fresh(const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::vector<long> Numbers(const std::string& list) {
    std::vector<long> out;
    std::stringstream s(list);
    for (std::string item; std::getline(s, item, ',');) out.push_back(std::atol(item.c_str()));
    return out;
}

// The generated folder, removed at the end.
class Scratch {
  public:
    Scratch() {
        const fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "tally-floor-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "--peak-of") == 0) return PeakOf(argv + 2);
    std::vector<long> sizes = {50, 500}, jobs = {1, 0};
    int runs = 3;
    long splitKb = 200;  // the LOG also as files of about this size (0: not)
    std::string writeOnly;
#ifdef TALLY_BINARY_DIR
    std::string batch = std::string(TALLY_BINARY_DIR) + "/app/tally-batch";
#else
    std::string batch = "tally-batch";
#endif
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--sizes") sizes = Numbers(argv[i + 1]);
        if (a == "--jobs") jobs = Numbers(argv[i + 1]);
        if (a == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        if (a == "--batch") batch = argv[i + 1];
        if (a == "--write") writeOnly = argv[i + 1];
        if (a == "--split") splitKb = std::atol(argv[i + 1]);
    }
    if (!writeOnly.empty()) {
        Generator(1991 + static_cast<uint64_t>(sizes.at(0)))
            .write(writeOnly, static_cast<uint64_t>(sizes.at(0)) << 20);
        return 0;
    }
    const bool hasJobs = [&] {
        const std::string help = fs::temp_directory_path() / "tally-floor-help.txt";
        const std::string command = "'" + batch + "' --help > '" + help + "' 2>&1";
        const bool found =
            std::system(command.c_str()) == 0 && Slurp(help).find("--jobs") != std::string::npos;
        fs::remove(help);
        return found;
    }();
    if (!hasJobs) jobs = {0};

    try {
        Scratch scratch;
        const fs::path tkrDir = scratch.path() / "tkr", prnDir = scratch.path() / "prn";
        std::printf(
            "folder %s, write floor with %s\n", scratch.path().parent_path().c_str(),
            TALLY_FLOOR_SAFE ? "temporaries, renames and the journal" : "temporaries and renames");
        for (const long mb : sizes) {
            const fs::path log = scratch.path() / "BENCH.LOG", logs = scratch.path() / "logs";
            Generator generator(1991 + static_cast<uint64_t>(mb));
            if (splitKb > 0) Fresh(logs);
            generator.write(log, static_cast<uint64_t>(mb) << 20, logs,
                            static_cast<uint64_t>(std::max(splitKb, 0L)) << 10);
            size_t splitFiles = 0;
            if (splitKb > 0) {
                for ([[maybe_unused]] const auto& f : fs::directory_iterator(logs)) ++splitFiles;
            }
            const double size = static_cast<double>(fs::file_size(log)) / (1 << 20);
            const std::vector<std::string> copyArgs = {"cp", log.string(),
                                                       (scratch.path() / "COPY.LOG").string()};
            const std::vector<std::string> wcArgs = {"wc", "-lw", log.string()};
            auto batchArgs = [&](long j, const fs::path& input) {
                std::vector<std::string> a = {batch,           "--prn=vhlc", "--tkr-dir",
                                              tkrDir.string(), "--prn-dir",  prnDir.string()};
                if (hasJobs && j != 0) a.push_back("--jobs=" + std::to_string(j));
                a.push_back(input.string());
                return a;
            };
            Run(wcArgs);  // the page cache warm

            std::map<long, std::vector<double>> batchTimes, splitTimes;
            std::map<long, long> peak, splitPeak;
            std::vector<double> copyTimes, wcTimes, floorTimes;
            for (int r = 0; r < runs; ++r) {
                fs::remove(scratch.path() / "COPY.LOG");
                copyTimes.push_back(Run(copyArgs).seconds);
                wcTimes.push_back(Run(wcArgs).seconds);
                for (const long j : jobs) {
                    Fresh(tkrDir);
                    Fresh(prnDir);
                    const RunResult b = Run(batchArgs(j, log));
                    if (b.status != 0) throw std::runtime_error("tally-batch failed");
                    batchTimes[j].push_back(b.seconds);
                    peak[j] = std::max(peak[j], b.peakKb);
                }
                const auto tkr = FolderContent(tkrDir), prn = FolderContent(prnDir);
                // The same sessions in many files: the same output.
                for (const long j : splitKb > 0 ? jobs : std::vector<long>{}) {
                    Fresh(tkrDir);
                    Fresh(prnDir);
                    const RunResult b = Run(batchArgs(j, logs));
                    if (b.status != 0) throw std::runtime_error("tally-batch failed on the files");
                    if (FolderContent(tkrDir) != tkr || FolderContent(prnDir) != prn) {
                        throw std::runtime_error("the files gave other output than the one LOG");
                    }
                    splitTimes[j].push_back(b.seconds);
                    splitPeak[j] = std::max(splitPeak[j], b.peakKb);
                }
                // The floor from this run's own output, into fresh folders.
                const auto writes = PlanFloor(generator.occurrences(), tkr, prn);
                Fresh(tkrDir);
                Fresh(prnDir);
                floorTimes.push_back(RunFloor(writes, tkrDir, prnDir));
                if (FolderContent(tkrDir) != tkr) {
                    throw std::runtime_error("the write floor did not give the run's TKR files");
                }
            }
            const double copy = Median(copyTimes), wc = Median(wcTimes), floor = Median(floorTimes);
            std::printf("\nLOG %.0f MB, %zu issues; medians of %d runs\n", size,
                        generator.occurrences().size(), runs);
            std::printf("  write floor   %.3f s\n  cp            %.3f s\n  wc -lw        %.3f s\n",
                        floor, copy, wc);
            for (const long j : jobs) {
                const double t = Median(batchTimes[j]);
                std::printf(
                    "  tally-batch --jobs=%ld: %.3f s, %.0f MB/s, peak %.1f MB; ratio to write "
                    "floor %.2f, to cp %.2f, to wc -lw %.2f\n",
                    j, t, size / t, peak[j] / 1024.0, t / floor, t / copy, t / wc);
            }
            if (splitKb > 0) {
                std::printf("  the same as %zu LOG files of about %ld KB in one folder:\n",
                            splitFiles, splitKb);
            }
            for (const long j : splitKb > 0 ? jobs : std::vector<long>{}) {
                const double t = Median(splitTimes[j]);
                std::printf(
                    "  tally-batch --jobs=%ld: %.3f s, %.0f MB/s, peak %.1f MB; ratio to write "
                    "floor %.2f\n",
                    j, t, size / t, splitPeak[j] / 1024.0, t / floor);
            }
            fs::remove_all(logs);
            fs::remove(log);
            fs::remove(scratch.path() / "COPY.LOG");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_batch_floor: %s\n", e.what());
        return 1;
    }
    return 0;
}
