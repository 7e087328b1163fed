// Cost of the file calls the quote engine makes at every issue header, and
// how it grows with the number of files in the folders.
//
// At every header the engine asks whether the TKR file exists (a
// directory search for its exact name), opens it for appending and creates
// its PRN file. This runs that sequence through DosFs on folders of 10, 300
// and 3000 files (some under lower-case or long names, so the folders hold
// aliases), and, as the baseline measured in the same run, the same calls
// made straight on the host paths (stat, open with O_APPEND, open with
// O_TRUNC). Also timed: a search for a name that is not there and a lookup
// of a name stored in lower case, both of which cannot be answered by a
// single stat of the upper-case name.
//
// Reported per folder size: microseconds per header through DosFs and
// straight, their ratio, and the growth from the smallest folder to the
// largest. Goals: DosFs within 3 times the straight calls, and no growth
// with the folder size (a growth ratio near 1).
//
//   bench_dos_fs_lookup [--headers N]
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/dos_fs.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string Ticker(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "T%05d", n);
    return name;
}

// Fills a folder with `files` names: most in capitals, every tenth in lower
// case, every fiftieth a long name that is listed under an alias.
void Fill(const fs::path& dir, int files, const char* ext) {
    fs::create_directories(dir);
    for (int i = 0; i < files; ++i) {
        std::string name = Ticker(i) + ext;
        if (i % 50 == 7) {
            name = "long issue name " + std::to_string(i) + ext;
        } else if (i % 10 == 3) {
            for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        }
        std::ofstream(dir / name) << "x\r\n";
    }
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The names a header uses, cycling over the upper-case files of the folder.
int Pick(int header, int files) {
    int i = (header * 7) % files;
    while (i % 50 == 7 || i % 10 == 3) i = (i + 1) % files;
    return i;
}

struct Timing {
    double dosFs = 0, straight = 0, missing = 0, lowerCase = 0;
};

Timing Measure(int files, int headers) {
    tally_test::TempDir folder;
    const fs::path tkr = folder.path() / "tkr", prn = folder.path() / "prn";
    Fill(tkr, files, ".TKR");
    Fill(prn, files, ".PRN");
    host::DosFs dos({{'T', tkr}, {'P', prn}}, 'T');
    Timing t;
    int16_t sink = 0;

    auto dosHeaders = [&] {
        const auto start = std::chrono::steady_clock::now();
        for (int h = 0; h < headers; ++h) {
            const std::string name = Ticker(Pick(h, files));
            std::unique_ptr<host::DosFs::Search> search;
            host::DirEntry e;
            sink = int16_t(sink + dos.findFirst(search, "T:\\" + name + ".TKR", 0x3F, e));
            host::File f;
            sink = int16_t(sink + dos.open("T:\\" + name + ".TKR", host::OpenMode::Append, f));
            sink = int16_t(sink + f.close());
            sink =
                int16_t(sink + dos.open("P:\\" + name + ".PRN", host::OpenMode::CreateTruncate, f));
        }
        return Seconds(start);
    };
    auto straightHeaders = [&] {
        const auto start = std::chrono::steady_clock::now();
        for (int h = 0; h < headers; ++h) {
            const std::string name = Ticker(Pick(h, files));
            const std::string tkrPath = (tkr / (name + ".TKR")).string();
            struct stat st;
            sink = int16_t(sink + ::stat(tkrPath.c_str(), &st));
            int fd = ::open(tkrPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            ::close(fd);
            const std::string p = (prn / (name + ".PRN")).string();
            fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ::close(fd);
        }
        return Seconds(start);
    };
    auto missing = [&] {
        const auto start = std::chrono::steady_clock::now();
        for (int h = 0; h < headers; ++h) {
            std::unique_ptr<host::DosFs::Search> search;
            host::DirEntry e;
            sink = int16_t(sink + dos.findFirst(search, "T:\\NOTTHERE.TKR", 0x3F, e));
        }
        return Seconds(start);
    };
    auto lowerCase = [&] {
        const auto start = std::chrono::steady_clock::now();
        for (int h = 0; h < headers; ++h) {
            fs::path p;
            const std::string name = "T:\\" + Ticker(3 + 10 * (h % (files / 10))) + ".TKR";
            sink = int16_t(sink + dos.resolve(name, p));
        }
        return Seconds(start);
    };
    // Warm up, then take the best of five alternating rounds.
    dosHeaders();
    straightHeaders();
    t.dosFs = t.straight = t.missing = t.lowerCase = 1e9;
    for (int round = 0; round < 5; ++round) {
        t.dosFs = std::min(t.dosFs, dosHeaders());
        t.straight = std::min(t.straight, straightHeaders());
        t.missing = std::min(t.missing, missing());
        t.lowerCase = std::min(t.lowerCase, lowerCase());
    }
    if (sink == 12345) std::printf(" ");  // keeps the calls
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    int headers = 2000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--headers") == 0) headers = std::max(1, std::atoi(argv[i + 1]));
    }
    const int sizes[] = {10, 300, 3000};
    std::vector<Timing> all;
    std::printf("files  DosFs us/header  straight us/header  ratio  missing us  lower-case us\n");
    for (int files : sizes) {
        Timing t = Measure(files, headers);
        all.push_back(t);
        std::printf("%5d  %15.2f  %18.2f  %5.2f  %10.2f  %13.2f\n", files, 1e6 * t.dosFs / headers,
                    1e6 * t.straight / headers, t.dosFs / t.straight, 1e6 * t.missing / headers,
                    1e6 * t.lowerCase / headers);
    }
    const Timing& small = all.front();
    const Timing& large = all.back();
    std::printf(
        "growth %d -> %d files: header %.2f, missing %.2f, lower-case %.2f (goal: near 1)\n",
        sizes[0], sizes[2], large.dosFs / small.dosFs, large.missing / small.missing,
        large.lowerCase / small.lowerCase);
    std::printf("ratio to straight calls, %d files: %.2f (goal: 3.00 or less)\n", sizes[2],
                large.dosFs / large.straight);
    return 0;
}
