// A program on the headless machine over a temporary data folder (drive C:),
// with LOG, TKR and PRN folders configured, for scenario tests of the main
// screen.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/painter.h"
#include "host/dos_fs.h"
#include "host/exit.h"
#include "host/headless.h"
#include "host/machine.h"
#include "host/printer.h"
#include "shell/main_screen.h"
#include "shell/program.h"

namespace shell::testing {

class TempFolder {
  public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tally-shell-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

struct SessionOptions {
    host::Adapter adapter = host::Adapter::ColourEga;
};

class Session {
  public:
    explicit Session(SessionOptions options = {}) {
        for (const char* dir : {"LOG", "TKR", "PRN"})
            std::filesystem::create_directories(folder.path() / dir);
        host::HeadlessBackend::Options o;
        o.adapter = options.adapter;
        auto backendPtr = std::make_unique<host::HeadlessBackend>(o);
        backend = backendPtr.get();
        machine = std::make_unique<host::Machine>(
            std::move(backendPtr),
            std::make_unique<host::DosFs>(std::vector<host::DriveMapping>{{'C', folder.path()}}),
            host::MakeFilePrinter(folder.path() / "LPT1.TXT"));
        program = std::make_unique<Program>(*machine);
        Program& p = *program;
        p.startup.HomeDir = "C:\\";
        p.startup.ColourDisplay = options.adapter != host::Adapter::Mono;
        p.config.logPath = "C:\\LOG\\";
        p.config.tkrPath = "C:\\TKR\\";
        p.config.prnPath = "C:\\PRN\\";
        console::ShadowOn(p.painter, 0, 0x07);  // as start-up leaves it
    }

    // Creates empty files in a folder of the data folder ("LOG", "TKR", ...).
    void files(const std::string& dir, const std::vector<std::string>& names) {
        std::filesystem::create_directories(folder.path() / dir);
        for (const auto& n : names) std::ofstream(folder.path() / dir / n).put('x');
    }
    // `count` files NAME0001.EXT ... in the folder.
    void numberedFiles(const std::string& dir, int count, const std::string& ext) {
        std::vector<std::string> names;
        for (int i = 1; i <= count; ++i) names.push_back(Numbered(i, ext));
        files(dir, names);
    }
    static std::string Numbered(int i, const std::string& ext) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "F%04d.%s", i, ext.c_str());
        return buf;
    }

    // Runs the main screen from a fresh start until the program ends; returns
    // the exit code.
    int run() {
        try {
            RunMainScreen(*program);
        } catch (const host::EndProgram& end) {
            endMessage = end.message;
            return end.exitCode;
        }
    }

    // What the cursor is in, read from the screen as the user sees it: the
    // panel showing the cursor bar, or the option field showing the look of
    // a field being edited.
    std::string where() const {
        const host::TextScreen& s = machine->screen();
        auto bar = [&](int top, int bottom, int left, int right) {
            for (int r = top; r <= bottom; ++r)
                for (int c = left; c <= right; ++c)
                    if (s.attr(0, r - 1, c - 1) == 0x78) return true;
            return false;
        };
        if (bar(6, 19, 2, 29)) return "LOG";
        if (bar(6, 19, 31, 58)) return "TKR";
        if (bar(21, 23, 2, 58)) return "PRN";
        const uint8_t edit = static_cast<uint8_t>((program->mainScreen.EditBack & 7) << 4 |
                                                  program->mainScreen.EditFore);
        struct {
            const char* name;
            int row, col;
        } const cells[] = {{"TKR output", 4, 72},
                           {"PRN output", 6, 72},
                           {"Close", 11, 74},
                           {"HLC", 14, 74},
                           {"VHLC", 19, 74}};
        for (const auto& cell : cells) {
            const uint8_t ch = s.ch(0, cell.row - 1, cell.col - 1);
            const uint8_t at = s.attr(0, cell.row - 1, cell.col - 1);
            if (ch == 0xDB || ch == 0xB1 || (ch == 'X' && at == edit)) return cell.name;
        }
        return "?";
    }

    // Presses the keys one by one and notes where() before the first and
    // after each; then ends the program with Esc and y. Returns the places.
    std::vector<std::string> trace(std::initializer_list<std::string_view> keys) {
        std::vector<std::string> places;
        auto note = [this, &places] { places.push_back(where()); };
        backend->then(note);
        for (auto k : keys) backend->key(k).then(note);
        backend->keys({"esc", "y"});
        run();
        return places;
    }

    std::string text(int row, int col, int length) const {
        return host::TextAt(machine->screen(), 0, row, col, length);
    }
    uint8_t attr(int row, int col) const { return machine->screen().attr(0, row - 1, col - 1); }
    uint8_t ch(int row, int col) const { return machine->screen().ch(0, row - 1, col - 1); }

    FileList& list(PanelKind k) { return program->list(k); }

    TempFolder folder;
    host::HeadlessBackend* backend = nullptr;
    std::unique_ptr<host::Machine> machine;
    std::unique_ptr<Program> program;
    std::string endMessage;
};

// The AlertTone as the headless machine records it.
inline bool IsAlertTone(const std::vector<host::Sound>& sounds, size_t at) {
    return at + 1 < sounds.size() && sounds[at].kind == host::Sound::Tone &&
           sounds[at].hertz == 1200 && sounds[at + 1].kind == host::Sound::Tone &&
           sounds[at + 1].hertz == 1800;
}
inline int CountAlertTones(const std::vector<host::Sound>& sounds) {
    int n = 0;
    for (size_t i = 0; i < sounds.size(); ++i)
        if (IsAlertTone(sounds, i)) ++n;
    return n;
}

}  // namespace shell::testing
