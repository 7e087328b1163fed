// What tally-batch tells while it runs: messages on standard error, the
// progress bar there when it is a terminal, and the files written.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/batch_exchange.h"
#include "app/batch_tool.h"
#include "app/written_paths.h"
#include "host/dos_fs.h"
#include "quotes/run_hooks.h"

namespace app {

// The tool's name, in front of its messages.
inline constexpr std::string_view kProgram = "tally-batch";

// The host path of a DOS path on one of the tool's drives: where the file
// is, or would be when it is missing.
std::string HostPathOf(host::DosFs& dos, std::string_view dosPath);

// "512 bytes", "12.3 kB", "4.5 MB".
std::string ByteCount(uint64_t n);

// The last `width` columns of a path, "..." in front when it is cut; never
// cuts a UTF-8 sequence.
std::string PathTail(const std::string& path, size_t width);

// One input file: where it is, and its DOS path on the input drive.
struct Input {
    std::filesystem::path hostPath;
    bool tkr = false;  // a TKR file (read with TKR output off)
    uint64_t size = 0;
};

// Reports to standard error, collects the files written, and draws the
// progress bar there when it is a terminal: files done of all, bytes read
// of all, and the file being read.
class BatchHooks : public quotes::RunHooks {
  public:
    BatchHooks(host::DosFs& dos, std::ostream& err, const BatchEnvironment& env, bool bar,
               size_t files, uint64_t bytes)
        : dos_(dos), err_(err), env_(env), bar_(bar), totalFiles_(files), totalBytes_(bytes) {}

    // The tool's own start of an input file, before the engine's.
    void startInput(const Input& input, std::string dosPath) {
        if (started_) {
            ++filesDone_;
            bytesDone_ += size_;
        }
        started_ = true;
        current_ = input.hostPath.string();
        currentDos_ = std::move(dosPath);
        size_ = input.size;
    }

    // The inputs of the next run, in its order; each file the run starts
    // is the next of them.
    void startRun(const Input* inputs, std::vector<std::string> dosPaths) {
        run_ = inputs;
        runDos_ = std::move(dosPaths);
        runNext_ = 0;
    }

    // BytesRead still counts the file before until the new one is open.
    void FileStarted(const quotes::RunState&, std::string_view) override {
        if (runNext_ < runDos_.size()) {
            startInput(run_[runNext_], runDos_[runNext_]);
            ++runNext_;
        }
        draw(0);
    }
    void IssueCountChanged(const quotes::RunState& state) override { draw(state.BytesRead); }
    void QuoteCountChanged(const quotes::RunState& state) override {
        // Looks at the clock only every few thousand lines.
        if ((state.QuoteCount & 4095) == 0) draw(state.BytesRead);
    }
    bool EscPressed() override { return env_.interrupted != nullptr && *env_.interrupted != 0; }
    quotes::DriveAnswer DriveNotResponding(std::string_view dosPath, int16_t code) override {
        message("drive not responding: " + hostName(dosPath) + " (error " + std::to_string(code) +
                ": " + host::SystemErrorText(code) + ")");
        driveFailed_ = true;
        return quotes::DriveAnswer::Halt;
    }
    // Kept by DOS path, in the order first written; turned into host paths
    // only when the summary lists them (a run writes thousands).
    void FileWritten(std::string_view dosPath) override { written_.add(dosPath); }
    void IssueStarted(std::string_view name, std::string_view fileName) override {
        if (listings_) listings_->collector().IssueStarted(name, fileName);
    }
    void QuoteAccepted(const quotes::QuoteRecord& record, std::string_view line,
                       quotes::TableForm form) override {
        if (listings_) listings_->collector().QuoteAccepted(record, line, form);
    }
    bool WantsRecords() const override { return listings_ != nullptr; }
    void IssueFinished(bool discarded) override {
        if (listings_) listings_->collector().IssueFinished(discarded);
    }
    // Every issue read also goes to the workbooks and CSV listings.
    void listTo(ListingWriter& listings) { listings_ = &listings; }

    void FileError(std::string_view dosPath, int16_t code, quotes::FileAction action) override {
        static constexpr std::string_view kWhat[] = {"cannot read ", "cannot create ",
                                                     "cannot write ", "cannot delete ",
                                                     "another run is using the folder "};
        const bool output = action != quotes::FileAction::Read;
        message(std::string(kWhat[static_cast<int>(action)]) + hostName(dosPath) + " (error " +
                std::to_string(code) + ": " + dos_.failureText(dosPath, code, output) + ")");
    }

    bool driveFailed() const { return driveFailed_; }
    // Calls `f` with each file written, as a host path, in the order first
    // written; each path once.
    void forEachWritten(const std::function<void(const std::string&)>& f) const {
        WrittenPaths seen;
        written_.forEach([&](const std::string& dosPath) {
            const std::string path = HostPathOf(dos_, dosPath);
            if (seen.add(path)) f(path);
        });
    }
    void finish() { clearBar(); }

  private:
    // The name of a file as the user knows it: the input as given, an
    // output by its host path.
    std::string hostName(std::string_view dosPath) const {
        if (dosPath == currentDos_) return current_;
        return HostPathOf(dos_, dosPath);
    }

    void message(const std::string& text) {
        clearBar();
        err_ << kProgram << ": " << text << '\n';
        err_.flush();
    }

    void clearBar() {
        if (!barShown_) return;
        err_ << "\r\033[K";
        err_.flush();
        barShown_ = false;
    }

    // At most ten times a second.
    void draw(uint64_t bytesOfCurrent) {
        if (!bar_ || !env_.monotonicSeconds) return;
        const double t = env_.monotonicSeconds();
        if (lastDraw_ >= 0 && t - lastDraw_ < 0.1) return;
        lastDraw_ = t;
        constexpr int kWidth = 20;
        const uint64_t bytes = bytesDone_ + std::min<uint64_t>(bytesOfCurrent, size_);
        const double part = totalBytes_ == 0 ? double(filesDone_) / double(totalFiles_)
                                             : std::min(1.0, double(bytes) / double(totalBytes_));
        const int filled = static_cast<int>(part * kWidth);
        std::string line = "[" + std::string(static_cast<size_t>(filled), '#') +
                           std::string(static_cast<size_t>(kWidth - filled), ' ') + "] " +
                           std::to_string(filesDone_) + "/" + std::to_string(totalFiles_) +
                           " files  " + ByteCount(bytes) + " of " + ByteCount(totalBytes_) + "  ";
        const size_t columns = static_cast<size_t>(std::max(env_.terminalColumns, 40)) - 1;
        if (line.size() < columns) line += PathTail(current_, columns - line.size());
        err_ << '\r' << line << "\033[K";
        err_.flush();
        barShown_ = true;
    }

    host::DosFs& dos_;
    std::ostream& err_;
    const BatchEnvironment& env_;
    const bool bar_;
    const size_t totalFiles_;
    const uint64_t totalBytes_;
    size_t filesDone_ = 0;
    uint64_t bytesDone_ = 0;
    bool started_ = false;
    std::string current_, currentDos_;
    const Input* run_ = nullptr;
    std::vector<std::string> runDos_;
    size_t runNext_ = 0;
    uint64_t size_ = 0;
    double lastDraw_ = -1;
    bool barShown_ = false;
    bool driveFailed_ = false;
    WrittenPaths written_;  // DOS paths
    ListingWriter* listings_ = nullptr;
};

}  // namespace app
