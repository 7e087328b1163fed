// Bytes the terminal receives while the bar moves in a file panel, and while
// the file viewer moves its page by a line.
//
// The LOG panel holds 60 files. One Down key within a page should change
// only the two files' cells (goal: under 200 bytes on the terminal); a page
// change rewrites the page. The baseline, measured in the same run, is the
// first frame of the whole main screen. Reported per key: bytes, and their
// ratio to the full frame.
//
// The viewer shows a LOG of 60 lines of the service's kind on a terminal
// that scrolls a region of rows (as xterm and tmux do). Down and Up move the
// page by a line (goal: under 300 bytes each); the baseline is the first
// page.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/painter.h"
#include "console/ui.h"
#include "fileops/read.h"
#include "host/dos_fs.h"
#include "host/machine.h"
#include "host/printer.h"
#include "host/terminal.h"
#include "services/line_store.h"
#include "shell/dispatch.h"
#include "shell/main_screen.h"
#include "shell/picker.h"
#include "shell/program.h"

namespace {

namespace fs = std::filesystem;

// The terminal backend writing into a pipe whose bytes are counted, with
// keys from a script: the next key is handed over only after the program
// has shown the screen for the one before.
class MeteredTerminal : public host::Backend {
  public:
    MeteredTerminal() {
        if (::pipe(pipe_) != 0) std::abort();
        ::fcntl(pipe_[0], F_SETFL, O_NONBLOCK);
        host::TerminalOptions o;
        o.inFd = ::open("/dev/null", O_RDONLY);
        o.outFd = pipe_[1];
        o.takeOver = false;
        o.handleSignals = false;
        o.cursorShapes = false;
        o.scrollRegions = true;
        terminal_ = std::make_unique<host::TerminalBackend>(o);
    }
    ~MeteredTerminal() override {
        terminal_.reset();
        ::close(pipe_[0]);
        ::close(pipe_[1]);
    }

    void script(std::vector<host::Key> keys) { keys_.assign(keys.begin(), keys.end()); }
    // Bytes written before each key of the script was handed over.
    const std::vector<uint64_t>& marks() const { return marks_; }
    uint64_t total() {
        drain();
        return total_;
    }

    void present(const host::TextScreen& screen) override {
        terminal_->present(screen);
        drain();
        presented_ = true;
    }
    bool pump(host::Keyboard& kb, int) override {
        if (kb.empty() && presented_ && !keys_.empty()) {
            marks_.push_back(total_);
            kb.push(keys_.front());
            keys_.pop_front();
            presented_ = false;
            return true;
        }
        return false;
    }
    void sound(const host::Sound&) override {}
    host::Adapter adapter() const override { return host::Adapter::ColourEga; }
    double secondsSinceMidnight() override { return 9 * 3600.0; }
    double monotonicSeconds() override { return 0; }
    void sleepMillis(int) override {}

  private:
    void drain() {
        char buf[8192];
        for (;;) {
            const ssize_t n = ::read(pipe_[0], buf, sizeof buf);
            if (n <= 0) break;
            total_ += static_cast<uint64_t>(n);
        }
    }

    int pipe_[2] = {-1, -1};
    std::unique_ptr<host::TerminalBackend> terminal_;
    std::deque<host::Key> keys_;
    std::vector<uint64_t> marks_;
    uint64_t total_ = 0;
    bool presented_ = false;
};

struct DataFolder {
    DataFolder() {
        std::string pattern = (fs::temp_directory_path() / "tally-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
        for (const char* dir : {"LOG", "TKR", "PRN"}) fs::create_directories(path / dir);
        for (int i = 1; i <= 60; ++i)
            std::ofstream(path / "LOG" / ("F" + std::to_string(1000 + i) + ".LOG")).put('x');
    }
    ~DataFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

constexpr host::Key kDown{0x50, 0}, kPgDn{0x51, 0}, kTab{0x0F, 9}, kUp{0x48, 0}, kEsc{0x01, 0x1B};

void BM_PanelKeyBytes(benchmark::State& state) {
    DataFolder data;
    auto backend = std::make_unique<MeteredTerminal>();
    MeteredTerminal& term = *backend;
    host::Machine machine(
        std::move(backend),
        std::make_unique<host::DosFs>(std::vector<host::DriveMapping>{{'C', data.path}}),
        host::MakeFilePrinter(data.path / "LPT1.TXT"));
    shell::Program p(machine);
    p.startup.HomeDir = "C:\\";
    p.config.logPath = "C:\\LOG\\";
    p.config.tkrPath = "C:\\TKR\\";
    p.config.prnPath = "C:\\PRN\\";
    console::ShadowOn(p.painter, 0, 0x07);

    // Baseline: the first frame of the main screen with its panels.
    shell::RestartMainScreen(p);
    machine.present();
    const uint64_t fullFrame = term.total();

    shell::ExitKeys tabOnly;
    tabOnly.ascii.set(9);
    uint64_t down = 0, page = 0;
    for (auto _ : state) {
        const size_t first = term.marks().size();
        term.script({kDown, kPgDn, kTab});
        int16_t current = 1;
        shell::FileList& log = p.list(shell::PanelLog);
        log.marks[0] = log.count;
        shell::PickResult out;
        shell::PickList(p, shell::GeometryOf(shell::PanelLog), shell::AttributesFor(true), current,
                        tabOnly, log, out);
        machine.present();
        const auto& m = term.marks();
        down = m[first + 1] - m[first];
        page = m[first + 2] - m[first + 1];
        benchmark::DoNotOptimize(current);
    }
    state.counters["full_frame_bytes"] = static_cast<double>(fullFrame);
    state.counters["down_bytes"] = static_cast<double>(down);
    state.counters["page_change_bytes"] = static_cast<double>(page);
    state.counters["down_vs_full"] = static_cast<double>(down) / static_cast<double>(fullFrame);
    state.counters["page_vs_full"] = static_cast<double>(page) / static_cast<double>(fullFrame);
    state.counters["down_under_200"] = down < 200 ? 1 : 0;
}
BENCHMARK(BM_PanelKeyBytes)->Iterations(20);

void BM_ViewerLineBytes(benchmark::State& state) {
    DataFolder data;
    {
        std::ofstream log(data.path / "LOG" / "A.LOG", std::ios::binary);
        for (int i = 1; i <= 60; ++i) {
            log << (i % 3 ? " 1/" : "12/") << (10 + i % 18) << "/91   " << 10000 + i * 37
                << "      " << 20 + i % 9 << " 1/8      " << 19 + i % 9 << " 3/4      "
                << 20 + i % 9 << "\r\n";
        }
    }
    uint64_t first = 0, down = 0, up = 0;
    for (auto _ : state) {
        auto backend = std::make_unique<MeteredTerminal>();
        MeteredTerminal& term = *backend;
        host::Machine machine(
            std::move(backend),
            std::make_unique<host::DosFs>(std::vector<host::DriveMapping>{{'C', data.path}}),
            host::MakeFilePrinter(data.path / "LPT1.TXT"));
        console::Painter painter;
        console::TextColours colours;
        console::Ui ui(machine, painter, colours);
        services::LineStore stores;
        std::string pendingKey;
        int32_t budget = 0;
        fileops::ViewerContext v{ui, stores, true, false, pendingKey};
        term.script({kDown, kDown, kUp, kEsc});
        fileops::READ(v, "C:\\LOG\\A.LOG", budget);
        const auto& m = term.marks();
        first = m[0];
        down = m[1] - m[0];
        up = m[3] - m[2];
    }
    state.counters["first_page_bytes"] = static_cast<double>(first);
    state.counters["down_bytes"] = static_cast<double>(down);
    state.counters["up_bytes"] = static_cast<double>(up);
    state.counters["down_vs_page"] = static_cast<double>(down) / static_cast<double>(first);
    state.counters["down_up_under_300"] = down < 300 && up < 300 ? 1 : 0;
}
BENCHMARK(BM_ViewerLineBytes)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
