// A program on the headless machine over a temporary data folder (drive C:),
// with LOG, TKR and PRN folders configured, for scenario tests of the main
// screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/painter.h"
#include "host/dos_fs.h"
#include "host/exit.h"
#include "host/headless.h"
#include "host/machine.h"
#include "shell/main_screen.h"
#include "shell/program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_machine.h"

namespace shell::testing {

struct SessionOptions {
    host::Adapter adapter = host::Adapter::ColourEga;
};

// The data folder as the main screen tests want it: the folders LOG, TKR
// and PRN.
inline void MakeDataFolders(const tally_test::TempDir& folder) {
    for (const char* dir : {"LOG", "TKR", "PRN"}) folder.mkdir(dir);
}

// The program as start-up leaves it, with its home and the LOG, TKR and PRN
// paths on drive C:.
inline void SetUpProgram(Program& p, host::Adapter adapter) {
    p.startup.HomeDir = "C:\\";
    p.startup.ColourDisplay = adapter != host::Adapter::Mono;
    p.config.logPath = "C:\\LOG\\";
    p.config.tkrPath = "C:\\TKR\\";
    p.config.prnPath = "C:\\PRN\\";
    console::ShadowOn(p.painter, 0, 0x07);  // as start-up leaves it
}

class Session {
  public:
    explicit Session(SessionOptions options = {}) {
        MakeDataFolders(folder);
        host::HeadlessBackend::Options o;
        o.adapter = options.adapter;
        machine = tally_test::MakeHeadlessMachine(folder.path(), o);
        backend = &dynamic_cast<host::HeadlessBackend&>(machine->backend());
        program = std::make_unique<Program>(*machine);
        SetUpProgram(*program, options.adapter);
    }

    // Every scripted key and then() must have been used by the time the
    // session ends: a program that ended early (a key that quits, a key that
    // was swallowed) would otherwise skip the checks in the then() callbacks
    // and the test would pass without checking anything.
    ~Session() {
        if (leftoverAllowed_ || backend->scriptDone()) return;
        ADD_FAILURE() << "the program ended with " << backend->stepsLeft()
                      << " scripted steps not taken: " << backend->describeStepsLeft();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // For a test that leaves scripted steps on purpose (say why at the call).
    void allowUnusedScript() { leftoverAllowed_ = true; }

    // Creates empty files in a folder of the data folder ("LOG", "TKR", ...).
    void files(const std::string& dir, const std::vector<std::string>& names) {
        folder.mkdir(dir);
        for (const auto& n : names) folder.write(std::filesystem::path(dir) / n, "x");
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

    tally_test::TempDir folder;
    host::HeadlessBackend* backend = nullptr;
    std::unique_ptr<host::Machine> machine;
    std::unique_ptr<Program> program;
    std::string endMessage;

  private:
    bool leftoverAllowed_ = false;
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
