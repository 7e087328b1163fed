#include "app/batch_tool.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>

#include "host/dos_fs.h"
#include "host/dos_name.h"
#include "procomm/config.h"
#include "quotes/process_run.h"
#include "quotes/proclogs.h"

namespace app {

namespace {

namespace fs = std::filesystem;

// The quote engine's run, as the tool drives it.
using quotes::DriveAnswer;
using quotes::FileAction;
using quotes::InputState;
using quotes::OutputPaths;
using quotes::PrnLayout;
using quotes::Refusal;
using quotes::RunHooks;
using quotes::RunOptions;
using quotes::RunState;

constexpr std::string_view kProgram = "tally-batch";

struct BatchArgs {
    bool help = false;
    bool noTkr = false;
    std::optional<PrnLayout> layout;
    std::optional<fs::path> tkrDir;
    std::optional<fs::path> prnDir;
    std::vector<fs::path> logFiles;
    std::vector<fs::path> tkrFiles;
};

struct LayoutName {
    std::string_view name;
    PrnLayout layout;
};

constexpr LayoutName kLayoutNames[] = {
    {"close", PrnLayout::Close},
    {"hlc", PrnLayout::HighLowClose},
    {"vhlc", PrnLayout::VolumeHighLowClose},
};

std::string Upper(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool EndsWith(std::string_view name, std::string_view extension) {
    return name.size() >= extension.size() &&
           Upper(name.substr(name.size() - extension.size())) == extension;
}

// Reads the arguments; false (with a message) when they cannot be used.
bool ParseArgs(const std::vector<std::string>& args, const fs::path& cwd, BatchArgs& parsed,
               std::string& message) {
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string_view option, std::string& out) {
            if (a.size() > option.size() && a.compare(0, option.size(), option) == 0 &&
                a[option.size()] == '=') {
                out = a.substr(option.size() + 1);
                return true;
            }
            if (a == option && i + 1 < args.size()) {
                out = args[++i];
                return true;
            }
            return false;
        };
        std::string v;
        if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            if (a == "--") {
                optionsEnded = true;
            } else if (a == "--help" || a == "-h") {
                parsed.help = true;
            } else if (a == "--no-tkr") {
                parsed.noTkr = true;
            } else if (value("--prn", v)) {
                auto it = std::find_if(std::begin(kLayoutNames), std::end(kLayoutNames),
                                       [&](const LayoutName& l) { return l.name == v; });
                if (it == std::end(kLayoutNames)) {
                    message = "unknown PRN layout \"" + v + "\" (close, hlc or vhlc)";
                    return false;
                }
                parsed.layout = it->layout;
            } else if (value("--tkr-dir", v)) {
                parsed.tkrDir = cwd / v;
            } else if (value("--prn-dir", v)) {
                parsed.prnDir = cwd / v;
            } else {
                message = "unknown option " + a + " (see --help)";
                return false;
            }
            continue;
        }
        const fs::path file = cwd / a;
        const std::string name = file.filename().string();
        if (EndsWith(name, ".LOG")) {
            parsed.logFiles.push_back(file);
        } else if (EndsWith(name, ".TKR")) {
            parsed.tkrFiles.push_back(file);
        } else {
            message = a + ": not a LOG or TKR file (the name must end in .LOG or .TKR)";
            return false;
        }
    }
    return true;
}

std::string Joined(const std::array<std::string_view, 2>& lines) {
    return std::string(lines[0]) + " " + std::string(lines[1]);
}

// Host folders on drive letters of their own, from Z downwards, past the
// letters the settings use.
class DriveLetters {
  public:
    DriveLetters(host::DosFs& dos, const host::Settings& settings) : dos_(dos) {
        used_[2] = true;  // C:
        for (const auto& [letter, root] : settings.drives) {
            const int index = std::toupper(static_cast<unsigned char>(letter)) - 'A';
            if (index >= 0 && index < 26) used_[index] = true;
        }
    }

    // The letter of a folder; 0 when every letter is taken.
    char letterFor(const fs::path& folder) {
        const std::string key = fs::absolute(folder).lexically_normal().string();
        if (auto it = mine_.find(key); it != mine_.end()) return it->second;
        for (int index = 25; index >= 3; --index) {
            if (used_[index]) continue;
            used_[index] = true;
            const char letter = static_cast<char>('A' + index);
            dos_.mapDrive(letter, fs::absolute(folder));
            mine_[key] = letter;
            return letter;
        }
        return 0;
    }

  private:
    host::DosFs& dos_;
    bool used_[26] = {};
    std::map<std::string, char> mine_;
};

// The DOS path of a host file on its folder's drive: its own name when that
// is an 8.3 name, else the alias its folder's listing shows for it.
std::string DosPathOf(host::DosFs& dos, char letter, const fs::path& file) {
    const std::string drive = std::string(1, letter) + ":\\";
    const std::string name = file.filename().string();
    if (host::IsShortName(name)) return drive + Upper(name);
    std::unique_ptr<host::DosFs::Search> search;
    host::DirEntry entry;
    std::error_code ec;
    for (int16_t code = dos.findFirst(search, drive + "*.*", 0x27, entry); code == 0;
         code = dos.findNext(search, entry)) {
        fs::path hostPath;
        if (dos.resolve(drive + entry.name, hostPath) == 0 && fs::equivalent(hostPath, file, ec)) {
            return drive + entry.name;
        }
    }
    return drive + Upper(name);  // not there: reading it reports the file
}

// Reads the home directory's tkr.cfg; false when there is none.
bool ReadConfigFile(host::DosFs& dos, const std::string& homeDir, std::string& text) {
    const std::string path = homeDir + std::string(procomm::kConfigFileName);
    host::File file;
    if (dos.open(path, host::OpenMode::Read, file) != 0) return false;
    char buffer[4096];
    int16_t code = 0;
    long n;
    while ((n = file.read(buffer, sizeof buffer, code)) > 0 && text.size() < (1u << 20)) {
        text.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

// Reports to standard error, and draws the progress bar there when it is a
// terminal.
class BatchHooks : public RunHooks {
  public:
    struct Input {
        fs::path hostPath;  // as given on the command line
        uint64_t size = 0;
    };

    BatchHooks(host::DosFs& dos, std::ostream& err, const BatchEnvironment& env,
               std::map<std::string, Input> inputs)
        : dos_(dos), err_(err), env_(env), inputs_(std::move(inputs)) {}

    void FileStarted(const RunState& state, std::string_view dosPath) override {
        current_ = std::string(dosPath);
        const auto it = inputs_.find(current_);
        size_ = it == inputs_.end() ? 0 : it->second.size;
        draw(state, true);
    }
    void IssueCountChanged(const RunState& state) override { draw(state, false); }
    void QuoteCountChanged(const RunState& state) override {
        // Looks at the clock only every few thousand lines.
        if ((state.QuoteCount & 4095) == 0) draw(state, false);
    }
    bool EscPressed() override { return env_.interrupted != nullptr && *env_.interrupted != 0; }
    DriveAnswer DriveNotResponding(std::string_view dosPath, int16_t code) override {
        message("drive not responding: " + hostName(dosPath) + " (error " + std::to_string(code) +
                ")");
        driveFailed_ = true;
        return DriveAnswer::Halt;
    }
    void Beep() override {}
    void FileError(std::string_view dosPath, int16_t code, FileAction action) override {
        static constexpr std::string_view kWhat[] = {"cannot read ", "cannot create ",
                                                     "cannot write ", "cannot delete "};
        std::string text = std::string(kWhat[static_cast<int>(action)]) + hostName(dosPath) +
                           " (error " + std::to_string(code) +
                           (code == host::dos::kDiskFull ? ": disk full)" : ")");
        message(text);
    }

    bool driveFailed() const { return driveFailed_; }
    void finish() { clearBar(); }

  private:
    // The name of a file as the user knows it: an input as given, an output
    // by its host path.
    std::string hostName(std::string_view dosPath) const {
        if (auto it = inputs_.find(std::string(dosPath)); it != inputs_.end()) {
            return it->second.hostPath.string();
        }
        fs::path hostPath;
        if (dos_.resolve(dosPath, hostPath, true) == 0) return hostPath.string();
        return std::string(dosPath);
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

    void draw(const RunState& state, bool now) {
        if (!env_.progressTerminal || !env_.monotonicSeconds) return;
        const double t = env_.monotonicSeconds();
        if (!now && t - lastDraw_ < 0.1) return;
        lastDraw_ = t;
        constexpr int kWidth = 30;
        const double part =
            size_ == 0 ? 0.0 : std::min(1.0, double(state.BytesRead) / double(size_));
        const int filled = static_cast<int>(part * kWidth);
        std::string bar = "\r[" + std::string(static_cast<size_t>(filled), '#') +
                          std::string(static_cast<size_t>(kWidth - filled), ' ') + "] " +
                          std::to_string(static_cast<int>(part * 100)) + "%  " + current_ +
                          "  Issues " + std::to_string(state.IssueCount) + "  Quotes " +
                          std::to_string(state.QuoteCount) + "\033[K";
        err_ << bar;
        err_.flush();
        barShown_ = true;
    }

    host::DosFs& dos_;
    std::ostream& err_;
    const BatchEnvironment& env_;
    std::map<std::string, Input> inputs_;
    std::string current_;
    uint64_t size_ = 0;
    double lastDraw_ = -1;
    bool barShown_ = false;
    bool driveFailed_ = false;
};

// An output folder given on the command line must be there.
bool FolderUsable(const std::optional<fs::path>& folder, std::ostream& err) {
    if (!folder) return true;
    std::error_code ec;
    if (fs::is_directory(*folder, ec)) return true;
    err << kProgram << ": " << folder->string() << ": no such folder\n";
    return false;
}

}  // namespace

std::string BatchUsage() {
    return R"(Usage: tally-batch [--no-tkr] [--prn=close|hlc|vhlc] [--tkr-dir DIR] [--prn-dir DIR] FILE...

Reads captured MMM-34 sessions (LOG files) and TKR files as the program's
processing run (F10) does: every issue's price lines are appended to its TKR
file and, with --prn, written to its PRN listing.

The LOG files (names ending in .LOG, any case) are read first, in the order
given, with TKR output unless --no-tkr; then the TKR files (ending in .TKR),
with TKR output off: a TKR file never produces another TKR file.

  --no-tkr        produce no TKR files
  --prn=LAYOUT    produce PRN listings in one of the layouts
                    close  Date, Close
                    hlc    Date, High, Low, Close
                    vhlc   Date, Volume, High, Low, Close
  --tkr-dir DIR   folder of the TKR files
  --prn-dir DIR   folder of the PRN files
  --help          this text

Without --tkr-dir or --prn-dir the folder comes from tkr.cfg in the data
folder (TALLY_DATA, else the current directory) when there is one, else it is
the current directory. tkr.cfg is read as the program reads it: a file the
program would refuse ends the tool with exit code 1.

The last line on standard output is the score card:
  Issues N  Files N  Quotes N  Time N Seconds
While it works, a progress bar is drawn on standard error when that is a
terminal. Ctrl-C stops the run the way Esc does: the output of the issue
being read is discarded.

Exit codes: 0 success; 1 a file could not be read or written (a message names
it); 2 a refused choice (no kind of output, TKR output from a TKR file) or a
usage error; 130 stopped by Ctrl-C.
)";
}

int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             const BatchEnvironment& env) {
    BatchArgs parsed;
    std::string problem;
    if (!ParseArgs(args, env.currentDirectory, parsed, problem)) {
        err << kProgram << ": " << problem << '\n';
        return kBatchRefused;
    }
    if (parsed.help) {
        out << BatchUsage();
        return kBatchOk;
    }

    RunOptions options;
    options.OutputTkr = !parsed.noTkr;
    options.OutputPrn = parsed.layout.has_value();
    options.LayoutClose = parsed.layout == PrnLayout::Close;
    options.LayoutHighLowClose = parsed.layout == PrnLayout::HighLowClose;
    options.LayoutVolumeHighLowClose = parsed.layout == PrnLayout::VolumeHighLowClose;
    options.LogMarked = !parsed.logFiles.empty();
    options.TkrMarked = !parsed.tkrFiles.empty();
    if (Refusal refusal = quotes::CheckOutputOptions(options); refusal != Refusal::None) {
        err << kProgram << ": " << Joined(quotes::RefusalText(refusal)) << '\n';
        return kBatchRefused;
    }
    if (parsed.logFiles.empty() && parsed.tkrFiles.empty()) {
        err << kProgram << ": " << Joined(quotes::kNothingToProcess) << '\n';
        return kBatchRefused;
    }
    if (!FolderUsable(parsed.tkrDir, err) || !FolderUsable(parsed.prnDir, err)) {
        return kBatchFileError;
    }

    host::Settings settings = env.settings;
    if (settings.dataFolder.empty()) settings.dataFolder = env.currentDirectory;
    std::unique_ptr<host::DosFs> dos = host::MakeDosFs(settings);
    DriveLetters letters(*dos, settings);
    auto folderPath = [&](const fs::path& folder, std::string& dosPath) {
        const char letter = letters.letterFor(folder);
        if (letter == 0) return false;
        dosPath = std::string(1, letter) + ":\\";
        return true;
    };

    // Output folders: as given, else from tkr.cfg (read as the program reads
    // it, so a file the program refuses is refused here too), else the
    // current directory.
    OutputPaths paths;
    std::string configText;
    const std::string homeDir = settings.homeDir.empty() ? "C:\\" : settings.homeDir;
    const bool haveConfig =
        (!parsed.tkrDir || !parsed.prnDir) && ReadConfigFile(*dos, homeDir, configText);
    if (haveConfig) {
        procomm::Config config;
        bool badNumber = false;
        if (!procomm::ParseConfig(configText, config, badNumber) || badNumber) {
            err << kProgram << ": Configuration file contains incorrect information.\n";
            return kBatchFileError;
        }
        paths.tkrPath = config.tkrPath;
        paths.prnPath = config.prnPath;
    }
    bool lettersLeft = true;
    if (parsed.tkrDir) {
        lettersLeft &= folderPath(*parsed.tkrDir, paths.tkrPath);
    } else if (!haveConfig) {
        lettersLeft &= folderPath(env.currentDirectory, paths.tkrPath);
    }
    if (parsed.prnDir) {
        lettersLeft &= folderPath(*parsed.prnDir, paths.prnPath);
    } else if (!haveConfig) {
        lettersLeft &= folderPath(env.currentDirectory, paths.prnPath);
    }

    // Input files, each on its folder's drive.
    std::map<std::string, BatchHooks::Input> inputs;
    auto inputPaths = [&](const std::vector<fs::path>& files, std::vector<std::string>& dosPaths) {
        for (const fs::path& file : files) {
            std::string drive;
            if (!folderPath(file.parent_path(), drive)) {
                lettersLeft = false;
                return;
            }
            const std::string dosPath = DosPathOf(*dos, drive[0], file);
            std::error_code ec;
            const auto size = fs::file_size(file, ec);
            inputs[dosPath] = {file.lexically_normal(), ec ? 0 : size};
            dosPaths.push_back(dosPath);
        }
    };
    std::vector<std::string> logPaths, tkrPaths;
    inputPaths(parsed.logFiles, logPaths);
    inputPaths(parsed.tkrFiles, tkrPaths);
    if (!lettersLeft) {
        err << kProgram << ": too many folders: there are not enough drive letters for them\n";
        return kBatchRefused;
    }

    BatchHooks hooks(*dos, err, env, std::move(inputs));
    RunState state;
    const double start = env.secondsSinceMidnight ? env.secondsSinceMidnight() : 0.0;
    quotes::ProcessFiles(*dos, options, paths, logPaths, tkrPaths, state, hooks);
    const double end = env.secondsSinceMidnight ? env.secondsSinceMidnight() : 0.0;
    hooks.finish();

    const bool interrupted = state.EndState == InputState::Interrupted;
    if (interrupted) err << kProgram << ": interrupted; the issue being read was discarded\n";
    out << quotes::ScoreCardLine(state, quotes::ElapsedSeconds(start, end)) << '\n';
    out.flush();
    if (interrupted) return kBatchInterrupted;
    if (state.FileErrors > 0 || hooks.driveFailed()) return kBatchFileError;
    return kBatchOk;
}

}  // namespace app
