// A temporary data folder as drive C:, with LOG, TKR and PRN directories,
// and hooks that record what the engine reports.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos_fs.h"
#include "quotes/proclogs.h"
#include "quotes/run_hooks.h"
#include "tests/support/temp_dir.h"

namespace quotes::testing {

inline void WriteFile(const std::filesystem::path& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Lines joined with a line end after each.
// Every text of up to `longest` characters drawn from `alphabet`, added to `texts`.
inline void AddEveryText(std::vector<std::string>& texts, std::string_view alphabet, int longest) {
    const int base = static_cast<int>(alphabet.size());
    for (int length = 0; length <= longest; ++length) {
        int count = 1;
        for (int i = 0; i < length; ++i) count *= base;
        for (int n = 0; n < count; ++n) {
            std::string text;
            for (int i = 0, v = n; i < length; ++i, v /= base) text += alphabet[v % base];
            texts.push_back(text);
        }
    }
}

inline std::string Lines(const std::vector<std::string>& lines, std::string_view end = "\r\n") {
    std::string text;
    for (const auto& l : lines) {
        text += l;
        text += end;
    }
    return text;
}

// A column-form price line: date in columns 1-9, volume right-aligned in
// 10-21, high in 25-34, low in 37-46 and close in 49-58.
inline std::string ColumnLine(std::string_view date, std::string_view volume, std::string_view high,
                              std::string_view low, std::string_view close) {
    auto right = [](std::string_view text, size_t width) {
        std::string s(width > text.size() ? width - text.size() : 0, ' ');
        return s + std::string(text);
    };
    std::string line(date);
    line.resize(9, ' ');
    line += right(volume, 12);
    line += "   ";
    line += right(high, 10);
    line += "  ";
    line += right(low, 10);
    line += "  ";
    line += right(close, 10);
    return line;
}

// A captured session: a greeting, the menu prompt, the issues' lines and a
// farewell.
inline std::string SessionLog(const std::vector<std::vector<std::string>>& issues) {
    std::vector<std::string> all = {"hello", "choice !"};
    for (const auto& issue : issues) all.insert(all.end(), issue.begin(), issue.end());
    all.push_back("bye");
    return Lines(all);
}

struct RecordingHooks : RunHooks {
    struct Error {
        std::string path;
        int16_t code;
        FileAction action;
    };
    int escAtCall = -1;  // the EscPressed call (1-based) that finds Esc
    int escCalls = 0;
    int beeps = 0;
    int flushes = 0;
    int64_t lastQuoteCount = 0;
    int64_t lastIssueCount = 0;
    std::vector<std::string> filesStarted;
    std::vector<std::string> written;  // FileWritten, in order
    std::vector<bool> finished;        // IssueFinished: discarded or not, in order
    std::vector<Error> errors;
    std::vector<std::string> driveErrors;
    // The files started, written and failed, in the order told.
    std::vector<std::string> fileEvents;
    DriveAnswer driveAnswer = DriveAnswer::Halt;

    void FileStarted(const RunState& s, std::string_view path) override {
        filesStarted.emplace_back(path);
        fileEvents.push_back("started " + std::string(path));
    }
    void IssueCountChanged(const RunState& s) override { lastIssueCount = s.IssueCount; }
    void QuoteCountChanged(const RunState& s) override { lastQuoteCount = s.QuoteCount; }
    bool EscPressed() override { return ++escCalls == escAtCall; }
    DriveAnswer DriveNotResponding(std::string_view path, int16_t code) override {
        driveErrors.emplace_back(path);
        return driveAnswer;
    }
    void Beep() override { ++beeps; }
    void FileWritten(std::string_view path) override {
        written.emplace_back(path);
        fileEvents.push_back("written " + std::string(path));
    }
    void IssueFinished(bool discarded) override { finished.push_back(discarded); }
    void FlushKeyboard() override { ++flushes; }
    void FileError(std::string_view path, int16_t code, FileAction action) override {
        errors.push_back({std::string(path), code, action});
        fileEvents.push_back("error " + std::string(path) + " " + std::to_string(code));
    }
};

class CaptureTest : public ::testing::Test {
  protected:
    CaptureTest() : fs_({{'C', tmp_.path()}}) {
        for (const char* dir : {"LOG", "TKR", "PRN"})
            std::filesystem::create_directory(tmp_.path() / dir);
        paths_.tkrPath = "C:\\TKR\\";
        paths_.prnPath = "C:\\PRN\\";
        options_.LogMarked = true;
    }

    std::filesystem::path host(std::string_view relative) const { return tmp_.path() / relative; }
    void writeLog(std::string_view name, std::string_view content) {
        WriteFile(host(std::string("LOG/") + std::string(name)), content);
    }
    std::string read(std::string_view relative) const { return ReadFile(host(relative)); }
    bool exists(std::string_view relative) const { return std::filesystem::exists(host(relative)); }

    // Reads C:\LOG\<name> as the processing run would.
    void process(std::string_view name, std::string_view dir = "C:\\LOG\\") {
        state_.EndState = InputState::Running;
        Engine engine{fs_, options_, paths_, state_, hooks_};
        ProcessCaptureFile(engine, std::string(dir) + std::string(name));
    }

    tally_test::TempDir tmp_;
    host::DosFs fs_;
    RunOptions options_;
    OutputPaths paths_;
    RunState state_;
    RecordingHooks hooks_;
};

}  // namespace quotes::testing
