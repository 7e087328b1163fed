// tally-batch against the floor of its work, in one run, as ratios, on LOGs
// of two kinds:
//   - sessions of the simulated quotes service as the communications
//     program records them, served by the service's own code
//     (bench/service_capture.h): the echo and the prompts between tables,
//     daily tables of some years, a thousand issues asked for again and
//     again, so that their TKR files are appended to;
//   - the bench's own made-up sessions (many short tables, a few very long
//     ones, some in the decimal form).
// Each as one LOG and as the same sessions in many LOG files of whole
// sessions in one folder (the output checked byte for byte against the one
// LOG's), TKR output and the Date, Volume, High, Low, Close listing.
//
// The floor is that of the final files: every TKR and PRN file the run
// leaves, written once with its final bytes from memory by the calls the run
// makes for a new file (created under its temporary name, written a buffer
// of the engine at a time, closed, renamed into place; the folders opened
// once). Also shown: wc -lw of the LOG; and, for the bench's own sessions,
// the floor the earlier versions of this bench took (every write of the run
// in its order: the listings later replaced and the journal's writes
// counted).
//
// Each round runs everything once, the thread counts one after the other (in
// the reverse order every other round); times are medians over the rounds,
// peak memory the highest seen. The LOGs and the output go to a temporary
// folder on /dev/shm when there is one.
//
//   bench_batch_floor [--sizes 50,500] [--runs N] [--jobs 1,2,4,0] [--split KB]
//                     [--forms service,bench] [--batch PATH]
//   bench_batch_floor --write PATH [--service] [--sizes N]   (only writes the LOG)
//
// --jobs lists the thread counts (0: as many as the machine has, the tool's
// default). --runs: rounds (default 7 for the service's sessions, 3 for the
// bench's own). --split: the size in KB at which a LOG file of the many is
// full (default 200; 0: not).
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/capture_text.h"
#include "bench/child_run.h"
#include "bench/service_capture.h"

namespace {

namespace fs = std::filesystem;
using bench::Fresh;
using bench::Numbers;
using bench::Run;
using bench::RunResult;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// ---------------------------------------------------------------------------
// The bench's own sessions, and what the run does with each issue of them

// One issue of the LOG as the run writes it.
struct Occurrence {
    std::string name;           // the issue's file name (its ticker)
    uint64_t priceBytes = 0;    // its price lines with their line ends
    uint64_t listingLines = 0;  // price lines that reach the listing
    bool decimal = false;
};

class BenchCapture : CaptureText {
  public:
    explicit BenchCapture(uint64_t seed) : CaptureText(seed) {}
    const std::vector<Occurrence>& occurrences() const { return occurrences_; }

    std::string nextSession() {
        std::string out;
        line(out, "ATDT 5551234");
        line(out, "CONNECT 2400");
        line(out, "");
        line(out, "User ID: 12345,6789");
        line(out, "! GO MMM-34");
        const int issues = 8 + below(8);
        for (int i = 0; i < issues; ++i) appendIssue(out);
        line(out, "Enter choice !OFF");
        line(out, "NO CARRIER");
        return out;
    }

  private:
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

// Whole sessions into `path` until it holds `bytes`, and with `fileBytes`
// into LOG files in `dir` as well, a new one begun once the last holds
// `fileBytes`: each file holds whole sessions, so the issues and their output
// are those of the one LOG.
struct Written {
    int files = 0;
    size_t tables = 0;  // lines that begin with "Cusip: "
};

Written WriteLogs(const fs::path& path, uint64_t bytes, const fs::path& dir, uint64_t fileBytes,
                  const std::function<std::vector<std::string>()>& next) {
    std::ofstream out(path, std::ios::binary), part;
    Written w;
    int& files = w.files;
    uint64_t written = 0, inPart = 0;
    while (written < bytes) {
        for (const std::string& session : next()) {
            if (written >= bytes) break;
            if (fileBytes != 0 && (files == 0 || inPart >= fileBytes)) {
                char name[16];
                std::snprintf(name, sizeof name, "S%05d.LOG", files++);
                part.close();
                part.open(dir / name, std::ios::binary);
                inPart = 0;
            }
            out.write(session.data(), static_cast<std::streamsize>(session.size()));
            if (fileBytes != 0)
                part.write(session.data(), static_cast<std::streamsize>(session.size()));
            written += session.size();
            inPart += session.size();
            for (size_t at = 0; (at = session.find("Cusip: ", at)) != std::string::npos; ++at) {
                if (at == 0 || session[at - 1] == '\n') ++w.tables;
            }
        }
    }
    if (!out || (fileBytes != 0 && !part)) throw std::runtime_error("the LOG was not written");
    return w;
}

// How many issues the user of the service's sessions follows: a thousand
// for 500 MB (4,000 tables or so, each issue asked for four times).
int TickersFor(long mb) { return static_cast<int>(std::clamp(mb * 2, 20L, 5000L)); }

// The service's sessions, 64 at a time.
std::function<std::vector<std::string>()> ServiceSessions(ServiceCapture& capture) {
    return [&capture] { return capture.nextSessions(64); };
}

std::function<std::vector<std::string>()> BenchSessions(BenchCapture& capture) {
    return [&capture] { return std::vector<std::string>{capture.nextSession()}; };
}

// ---------------------------------------------------------------------------
// The floors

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

// The engine's output buffer (quotes/output_file.h): a file is written out
// this much at a time.
constexpr size_t kBufferBytes = 64 * 1024;

void WriteBuffered(int fd, const char* data, size_t n) {
    while (n > 0) {
        const size_t part = std::min(n, kBufferBytes);
        WriteAll(fd, data, part);
        data += part;
        n -= part;
    }
}

using Folder = std::map<std::string, std::string>;  // file name: contents

// A new file as the run makes one, in a folder opened once: created under its
// temporary name (the extension's last letter "$"), with no look at a name
// first (O_NOFOLLOW, O_EXCL and the no-replace rename make the checks a
// look would), written a buffer at a time, closed and renamed into place.
void WriteNew(int dir, const std::string& name, const std::string& bytes) {
    const std::string temporary = name.substr(0, name.size() - 1) + "$";
    const int fd = ::openat(dir, temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    Check(fd >= 0, "create " + temporary);
    WriteBuffered(fd, bytes.data(), bytes.size());
    ::close(fd);
    Check(::renameat2(dir, temporary.c_str(), dir, name.c_str(), RENAME_NOREPLACE) == 0,
          "rename " + temporary);
}

// The floor of the final files: each TKR file and its listing, once, with
// the bytes the run left.
double RunFinalFloor(const Folder& tkr, const Folder& prn, const fs::path& tkrDir,
                     const fs::path& prnDir) {
    const auto start = Clock::now();
    const int tkrFd = ::open(tkrDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int prnFd = ::open(prnDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Check(tkrFd >= 0 && prnFd >= 0, "open the folders");
    auto listing = prn.begin();
    for (const auto& [name, bytes] : tkr) {
        WriteNew(tkrFd, name, bytes);
        const std::string stem = name.substr(0, name.rfind('.'));
        for (; listing != prn.end() && listing->first.substr(0, listing->first.rfind('.')) <= stem;
             ++listing) {
            WriteNew(prnFd, listing->first, listing->second);
        }
    }
    for (; listing != prn.end(); ++listing) WriteNew(prnFd, listing->first, listing->second);
    ::close(tkrFd);
    ::close(prnFd);
    return Seconds(Clock::now() - start);
}

// The floor of the earlier versions of this bench, for the bench's own
// sessions: every write of the run in its order, each issue appending its
// price lines to its TKR file (the first one creating it, with the header
// lines) through the journal and writing its listing anew, renamed over the
// one before.
struct FloorWrite {
    bool listing;  // a PRN file (else a TKR file)
    std::string name;
    const char* data;
    size_t size;
    bool append;    // to a TKR file that existed before the issue
    bool replaces;  // a listing that takes the place of an earlier one
};

std::vector<FloorWrite> PlanEveryWrite(const std::vector<Occurrence>& occurrences,
                                       const Folder& tkr, const Folder& prn) {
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

double RunEveryWrite(const std::vector<FloorWrite>& writes, const fs::path& tkrDir,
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
            WriteBuffered(fd, w.data, w.size);
            ::close(fd);
            Check(::pwrite(journal, blank, sizeof blank, 0) > 0, "journal");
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

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Folder FolderContent(const fs::path& dir) {
    Folder files;
    for (const auto& e : fs::directory_iterator(dir)) {
        files[e.path().filename().string()] = Slurp(e.path());
    }
    return files;
}

uint64_t Bytes(const Folder& folder) {
    uint64_t n = 0;
    for (const auto& [name, bytes] : folder) n += bytes.size();
    return n;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::vector<std::string> Words(const std::string& list) {
    std::vector<std::string> out;
    std::stringstream s(list);
    for (std::string item; std::getline(s, item, ',');) out.push_back(item);
    return out;
}

std::string JobsName(long j) { return j == 0 ? "all" : std::to_string(j); }

struct Settings {
    std::string batch;
    std::vector<long> jobs;
    long splitKb = 200;
};

// One kind of LOG at one size: generated, run round after round, printed.
void Measure(const Settings& s, const fs::path& scratch, const std::string& form, long mb,
             int runs) {
    const fs::path log = scratch / "BENCH.LOG", logs = scratch / "logs";
    const fs::path tkrDir = scratch / "tkr", prnDir = scratch / "prn";
    const uint64_t bytes = static_cast<uint64_t>(mb) << 20;
    const uint64_t splitBytes = static_cast<uint64_t>(std::max(s.splitKb, 0L)) << 10;
    if (s.splitKb > 0) Fresh(logs);
    const bool service = form == "service";
    const auto made = Clock::now();
    ServiceCapture serviceCapture(1991 + static_cast<uint64_t>(mb), TickersFor(mb));
    BenchCapture benchCapture(1991 + static_cast<uint64_t>(mb));
    const Written written =
        WriteLogs(log, bytes, logs, splitBytes,
                  service ? ServiceSessions(serviceCapture) : BenchSessions(benchCapture));
    const double making = Seconds(Clock::now() - made);
    const double size = static_cast<double>(fs::file_size(log)) / (1 << 20);

    // wc in the C locale (counting bytes, not characters), tally-batch in the
    // user's.
    const std::vector<std::string> wcArgs = {"env", "LC_ALL=C", "wc", "-lw", log.string()};
    auto batchArgs = [&](long j, const fs::path& input) {
        std::vector<std::string> a = {s.batch,         "--prn=vhlc", "--tkr-dir",
                                      tkrDir.string(), "--prn-dir",  prnDir.string()};
        if (j != 0) a.push_back("--jobs=" + std::to_string(j));
        a.push_back(input.string());
        return a;
    };
    Run(wcArgs);  // the page cache warm

    // The output of the first run, that every other of the first round must
    // give byte for byte, and the floor writes.
    Folder tkr, prn;
    auto runBatch = [&](long j, const fs::path& input, bool check) {
        Fresh(tkrDir);
        Fresh(prnDir);
        const RunResult b = Run(batchArgs(j, input));
        if (b.status != 0) {
            throw std::runtime_error("tally-batch --jobs=" + JobsName(j) + " failed on " +
                                     input.string());
        }
        if (check) {
            if (tkr.empty()) {
                tkr = FolderContent(tkrDir);
                prn = FolderContent(prnDir);
            } else if (FolderContent(tkrDir) != tkr || FolderContent(prnDir) != prn) {
                throw std::runtime_error("tally-batch --jobs=" + JobsName(j) + " on " +
                                         input.string() + " gave other output than --jobs=" +
                                         JobsName(s.jobs.front()) + " on the one LOG");
            }
        }
        return b;
    };

    std::map<long, std::vector<double>> oneTimes, manyTimes;
    std::map<long, long> onePeak, manyPeak;
    std::vector<double> wcTimes, floorTimes, everyTimes, onePairs, manyPairs;
    for (int r = 0; r < runs; ++r) {
        wcTimes.push_back(Run(wcArgs).seconds);
        std::vector<long> order = s.jobs;
        if (r % 2 == 1) std::reverse(order.begin(), order.end());
        for (const long j : order) {
            const RunResult b = runBatch(j, log, r == 0);
            oneTimes[j].push_back(b.seconds);
            onePeak[j] = std::max(onePeak[j], b.peakKb);
        }
        for (const long j : s.splitKb > 0 ? order : std::vector<long>{}) {
            const RunResult b = runBatch(j, logs, r == 0);
            manyTimes[j].push_back(b.seconds);
            manyPeak[j] = std::max(manyPeak[j], b.peakKb);
        }
        Fresh(tkrDir);
        Fresh(prnDir);
        floorTimes.push_back(RunFinalFloor(tkr, prn, tkrDir, prnDir));
        if (r == 0 && (FolderContent(tkrDir) != tkr || FolderContent(prnDir) != prn)) {
            throw std::runtime_error("the floor did not give the run's files");
        }
        if (!service) {
            Fresh(tkrDir);
            Fresh(prnDir);
            everyTimes.push_back(RunEveryWrite(PlanEveryWrite(benchCapture.occurrences(), tkr, prn),
                                               tkrDir, prnDir));
        }
        auto pair = [&](std::map<long, std::vector<double>>& times, std::vector<double>& pairs) {
            if (times.count(1) != 0 && times.count(2) != 0 && !times[1].empty()) {
                pairs.push_back(times[2].back() / times[1].back());
            }
        };
        pair(oneTimes, onePairs);
        pair(manyTimes, manyPairs);
    }
    const double floor = Median(floorTimes), wc = Median(wcTimes);
    std::printf(
        "\n%s, LOG %.0f MB (made in %.1f s): %zu tables, %zu TKR and %zu PRN files "
        "(%.0f MB) left\n",
        service ? "Sessions of the simulated service (its own code)" : "The bench's own sessions",
        size, making, written.tables, tkr.size(), prn.size(),
        static_cast<double>(Bytes(tkr) + Bytes(prn)) / (1 << 20));
    std::printf("  medians of %d rounds; floor of the final files %.3f s, LC_ALL=C wc -lw %.3f s\n",
                runs, floor, wc);
    if (!service) {
        std::printf(
            "  (the earlier bench's floor, every write of the run with the listings "
            "replaced and the journal: %.3f s, %.2f times the final files')\n",
            Median(everyTimes), Median(everyTimes) / floor);
    }
    auto table = [&](const char* what, std::map<long, std::vector<double>>& times,
                     std::map<long, long>& peak) {
        std::printf("  %s\n", what);
        for (const long j : s.jobs) {
            const double t = Median(times[j]);
            std::printf(
                "    --jobs %-4s %7.3f s  %6.0f MB/s  %5.2f x floor  %5.2f x wc -lw  "
                "peak %6.1f MB\n",
                JobsName(j).c_str(), t, size / t, t / floor, t / wc, peak[j] / 1024.0);
        }
    };
    table("one LOG:", oneTimes, onePeak);
    if (!onePairs.empty()) {
        std::printf("    --jobs 2 / --jobs 1, round by round: median %.2f (%.2f to %.2f)\n",
                    Median(onePairs), *std::min_element(onePairs.begin(), onePairs.end()),
                    *std::max_element(onePairs.begin(), onePairs.end()));
    }
    if (s.splitKb > 0) {
        char what[96];
        std::snprintf(what, sizeof what,
                      "the same as %d LOG files of whole sessions (from %ld KB on a new one):",
                      written.files, s.splitKb);
        table(what, manyTimes, manyPeak);
        if (!manyPairs.empty()) {
            std::printf("    --jobs 2 / --jobs 1, round by round: median %.2f (%.2f to %.2f)\n",
                        Median(manyPairs), *std::min_element(manyPairs.begin(), manyPairs.end()),
                        *std::max_element(manyPairs.begin(), manyPairs.end()));
        }
    }
    std::fflush(stdout);
    fs::remove_all(logs);
    fs::remove_all(tkrDir);
    fs::remove_all(prnDir);
    fs::remove(log);
}

}  // namespace

int main(int argc, char** argv) {
    if (const int peakOf = bench::PeakOfArguments(argc, argv); peakOf >= 0) return peakOf;
    std::vector<long> sizes = {50, 500};
    std::vector<std::string> forms = {"service", "bench"};
    int runs = 0;
    bool serviceOnly = false;
    std::string writeOnly;
    Settings s;
    s.jobs = {1, 2, 4, 0};
#ifdef TALLY_BINARY_DIR
    s.batch = std::string(TALLY_BINARY_DIR) + "/app/tally-batch";
#else
    s.batch = "tally-batch";
#endif
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--service") {
            serviceOnly = true;
            continue;
        }
        if (i + 1 >= argc) break;
        const std::string v = argv[++i];
        if (a == "--sizes") sizes = Numbers(v);
        if (a == "--jobs") s.jobs = Numbers(v);
        if (a == "--runs") runs = std::max(1, std::atoi(v.c_str()));
        if (a == "--batch") s.batch = v;
        if (a == "--write") writeOnly = v;
        if (a == "--split") s.splitKb = std::atol(v.c_str());
        if (a == "--forms") forms = Words(v);
    }
    try {
        if (!writeOnly.empty()) {
            const long mb = sizes.at(0);
            ServiceCapture serviceCapture(1991 + static_cast<uint64_t>(mb), TickersFor(mb));
            BenchCapture benchCapture(1991 + static_cast<uint64_t>(mb));
            WriteLogs(writeOnly, static_cast<uint64_t>(mb) << 20, {}, 0,
                      serviceOnly ? ServiceSessions(serviceCapture) : BenchSessions(benchCapture));
            return 0;
        }
        bench::Scratch scratch("tally-floor");
        std::printf("output to %s; tally-batch %s\n", scratch.path().parent_path().c_str(),
                    s.batch.c_str());
        for (const std::string& form : forms) {
            if (form != "service" && form != "bench") {
                throw std::runtime_error("--forms takes service and bench, not " + form);
            }
            for (const long mb : sizes) {
                Measure(s, scratch.path(), form, mb, runs != 0 ? runs : form == "service" ? 7 : 3);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_batch_floor: %s\n", e.what());
        return 1;
    }
    return 0;
}
