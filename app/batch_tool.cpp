#include "app/batch_tool.h"

#include <string.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string_view>
#include <unordered_set>

#include "app/batch_args.h"
#include "app/batch_exchange.h"
#include "app/batch_fetch.h"
#include "app/batch_hooks.h"
#include "app/cli.h"
#include "app/version.h"
#include "host/dos_fs.h"
#include "host/dos_name.h"
#include "host/folder_names.h"
#include "procomm/config.h"
#include "quotes/parallel_capture.h"
#include "quotes/process_run.h"
#include "quotes/proclogs.h"
#include "quotes/quote_date.h"
#include "quotes/store_gate.h"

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

std::string Upper(std::string_view text) {
    std::string s(text);
    // toupper is defined for unsigned char values and EOF, so a char with its high bit set must be
    // converted first; it could be negative otherwise.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The extension must be passed in upper case, since the name's end alone is converted: "day.log"
// matches ".LOG" but would not match ".log". The length test comes first because the subtraction
// in substr would wrap around for a shorter name.
bool EndsWith(std::string_view name, std::string_view extension) {
    return name.size() >= extension.size() &&
           Upper(name.substr(name.size() - extension.size())) == extension;
}

// Turns the inputs into the LOG and TKR files to read, folders into their
// LOG files. A name that is no input is refused (kBatchRefused); a folder
// that cannot be listed, even part-way, is a file error (kBatchFileError).
// Either comes with a message.
int CollectInputs(const std::vector<std::string>& inputs, const fs::path& cwd,
                  std::vector<fs::path>& logFiles, std::vector<fs::path>& tkrFiles,
                  std::string& message) {
    for (const std::string& a : inputs) {
        const fs::path path = cwd / a;
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            std::vector<host::FolderName> names;
            if (const int err = host::ListFolderNames(path, names); err != 0) {
                message =
                    path.string() + ": cannot list the folder (" + host::HostErrorText(err) + ")";
                return kBatchFileError;
            }
            std::vector<fs::path> found;
            for (const host::FolderName& entry : names) {
                if (entry.regularFile && EndsWith(entry.name, ".LOG")) {
                    found.push_back(path / entry.name);
                }
            }
            std::sort(found.begin(), found.end(), [](const fs::path& x, const fs::path& y) {
                return x.filename().string() < y.filename().string();
            });
            logFiles.insert(logFiles.end(), found.begin(), found.end());
            continue;
        }
        const std::string name = path.filename().string();
        if (EndsWith(name, ".LOG")) {
            logFiles.push_back(path);
        } else if (EndsWith(name, ".TKR")) {
            tkrFiles.push_back(path);
        } else {
            message = a + ": not a LOG or TKR file (the name must end in .LOG or .TKR)";
            return kBatchRefused;
        }
    }
    return kBatchOk;
}

std::string Joined(const std::array<std::string_view, 2>& lines) {
    return std::string(lines[0]) + " " + std::string(lines[1]);
}

// Free drive letters for the tool's folders, from Z downwards, past C: and
// the letters the settings use.
class DriveLetters {
  public:
    explicit DriveLetters(const host::Settings& settings) {
        // Indexes count from A = 0, so 2 is C.
        used_[2] = true;  // C:
        for (const auto& [letter, root] : settings.drives) {
            const int index = std::toupper(static_cast<unsigned char>(letter)) - 'A';
            // A settings key that is no letter from A to Z falls outside 0 to 25 and is passed
            // over; it would index outside the array otherwise.
            if (index >= 0 && index < 26) used_[index] = true;
        }
    }

    // A letter of its own; 0 when every letter is taken.
    char take() {
        // Stops at 3, which is D, so A and B are not handed out even when free. With Z taken by
        // the settings, the first call gives Y and the next X. A letter handed out is not given
        // back.
        for (int index = 25; index >= 3; --index) {
            if (used_[index]) continue;
            used_[index] = true;
            return static_cast<char>('A' + index);
        }
        return 0;
    }

  private:
    bool used_[26] = {};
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
        // The alias cannot be told from the long name alone, so each listed name is resolved to
        // its host file and compared by file identity, not by spelling. Passing ec makes a failed
        // comparison count as no match where it would throw otherwise.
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
    // Every open error counts as "no configuration", whatever its cause, and the caller then falls
    // back to the current directory.
    if (dos.open(path, host::OpenMode::Read, file) != 0) return false;
    char buffer[4096];
    int16_t code = 0;
    long n;
    // Ends when a read yields nothing, or once the text has reached 1 MiB, which is 256 full
    // buffers. This bounds the memory a huge file can take; the size is tested before appending,
    // so the text can pass the limit by less than one buffer.
    while ((n = file.read(buffer, sizeof buffer, code)) > 0 && text.size() < (1u << 20)) {
        text.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

// The options of today's formats that go together; a message when they do not.
std::string TodayOptionsProblem(const BatchArgs& a, const std::vector<fs::path>& logFiles,
                                const std::vector<fs::path>& tkrFiles) {
    const bool fetching = !a.fetch.symbols.empty();
    const bool fetchOptions = !a.fetch.source.empty() || a.fetch.sourceUrl || a.fetch.sourcesFile ||
                              a.fetch.from || a.fetch.to || a.fetch.frequency != 'd' ||
                              a.fetch.noCache;
    if (fetching && (a.importCsv || a.tidy || !logFiles.empty() || !tkrFiles.empty())) {
        return "--fetch takes no FILE, no --import-csv and no --tidy";
    }
    if (fetching && a.fetch.source.empty()) return "--fetch needs --source NAME";
    if (!fetching && fetchOptions) {
        return "--source, --source-url, --sources, --from, --to, --frequency and --no-cache go "
               "with --fetch";
    }
    if (fetching && (a.issue || a.fullName)) return "--fetch names each issue as SYMBOL=ISSUE";
    if (fetching) return {};
    if (a.importCsv && (a.tidy || !logFiles.empty() || !tkrFiles.empty())) {
        return "--import-csv takes no FILE and no --tidy";
    }
    if (a.importCsv) {
        std::error_code ec;
        const bool folder = *a.importCsv != "-" && fs::is_directory(*a.importCsv, ec);
        if (!folder && !a.issue) return "--import-csv FILE.csv needs --issue SYMBOL";
        if (folder && (a.issue || a.fullName)) {
            return "--import-csv DIR names each issue by its file: no --issue or --name";
        }
    } else if (a.issue || a.fullName) {
        return "--issue and --name go with --import-csv";
    } else if (a.adjusted || a.round || a.dateOrder) {
        return "--adjusted, --round and --date-order go with --import-csv";
    }
    if (a.fullName && !a.issue) return "--name goes with --issue";
    if (a.check && !a.tidy) return "--check goes with --tidy";
    if (a.tidy && (!logFiles.empty() || tkrFiles.empty())) return "--tidy takes TKR files only";
    if (a.tidy && (a.xlsxDir || a.csvDir || a.layout)) return "--tidy produces no listings";
    return {};
}

// An output folder given on the command line must be there.
bool FolderUsable(const std::optional<fs::path>& folder, std::ostream& err) {
    // An option not given passes, since its folder is chosen later by other means.
    if (!folder) return true;
    std::error_code ec;
    if (fs::is_directory(*folder, ec)) return true;
    err << kProgram << ": " << folder->string() << ": no such folder\n";
    return false;
}

// Whether a host folder is the run's TKR or PRN folder.
bool IsRunFolder(const host::DosFs& dos, const quotes::OutputPaths& paths, const fs::path& dir) {
    for (const std::string* dosDir : {&paths.tkrPath, &paths.prnPath}) {
        fs::path host;
        std::error_code ec;
        if (dos.resolve(*dosDir, host) == 0 && fs::equivalent(host, dir, ec)) return true;
    }
    return false;
}

}  // namespace

std::string BatchUsage() {
    BatchArgs unused;
    return MakeBatchParser(unused)->help();
}

namespace {

// Parse: the command line into `parsed`, its folders made absolute. An exit
// code when that is all there is to do (help, the version, a usage error).
std::optional<int> ParseBatchArgs(const std::vector<std::string>& args, std::ostream& out,
                                  std::ostream& err, const BatchEnvironment& env,
                                  BatchArgs& parsed) {
    {
        auto cli = MakeBatchParser(parsed);
        if (const std::optional<int> code = ParseCommandLine(*cli, args, out, err)) return *code;
    }
    auto absolute = [&](std::optional<fs::path>& folder) {
        if (folder) folder = (env.currentDirectory / *folder).lexically_normal();
    };
    absolute(parsed.tkrDir);
    absolute(parsed.prnDir);
    absolute(parsed.dataFolder);
    absolute(parsed.xlsxDir);
    if (parsed.csvDir != fs::path("-")) absolute(parsed.csvDir);        // - : standard output
    if (parsed.importCsv != fs::path("-")) absolute(parsed.importCsv);  // - : standard input
    absolute(parsed.fetch.sourcesFile);
    return std::nullopt;
}

// Plan: the LOG and TKR files of the inputs given; an exit code when they
// or the options of today's formats are refused.
std::optional<int> ChooseInputs(const BatchArgs& parsed, const BatchEnvironment& env,
                                std::ostream& err, std::vector<fs::path>& logFiles,
                                std::vector<fs::path>& tkrFiles) {
    if (std::string problem; const int code = CollectInputs(parsed.inputs, env.currentDirectory,
                                                            logFiles, tkrFiles, problem)) {
        err << kProgram << ": " << problem << '\n';
        return code;
    }
    if (std::string why = TodayOptionsProblem(parsed, logFiles, tkrFiles); !why.empty()) {
        err << kProgram << ": " << why << '\n';
        return kBatchRefused;
    }
    return std::nullopt;
}

// Plan: the engine's options for the files; an exit code when the run is
// refused or an output folder is missing.
std::optional<int> ChooseOptions(const BatchArgs& parsed, const std::vector<fs::path>& logFiles,
                                 const std::vector<fs::path>& tkrFiles, bool importing,
                                 bool listings, std::ostream& err, RunOptions& options) {
    options.OutputTkr = !parsed.noTkr;
    options.OutputPrn = parsed.layout.has_value();
    options.LayoutClose = parsed.layout == PrnLayout::Close;
    options.LayoutHighLowClose = parsed.layout == PrnLayout::HighLowClose;
    options.LayoutVolumeHighLowClose = parsed.layout == PrnLayout::VolumeHighLowClose;
    options.LogMarked = !logFiles.empty();
    options.TkrMarked = !tkrFiles.empty();
    options.Jobs = parsed.jobs != 0 ? parsed.jobs : quotes::MachineJobs();
    Refusal refusal = quotes::CheckOutputOptions(options);
    if (listings && refusal == Refusal::NoOutputKind) refusal = Refusal::None;  // listings only
    if (refusal != Refusal::None && !importing) {
        err << kProgram << ": " << Joined(quotes::RefusalText(refusal)) << '\n';
        return kBatchRefused;
    }
    if (logFiles.empty() && tkrFiles.empty() && !importing) {
        err << kProgram << ": " << Joined(quotes::kNothingToProcess) << '\n';
        return kBatchRefused;
    }
    if (!FolderUsable(parsed.tkrDir, err) || !FolderUsable(parsed.prnDir, err) ||
        !FolderUsable(parsed.xlsxDir, err) ||
        (parsed.csvDir != fs::path("-") && !FolderUsable(parsed.csvDir, err))) {
        return kBatchFileError;
    }
    return std::nullopt;
}

// The tool's DOS file system and where the run writes and reads.
struct BatchDrives {
    host::Settings settings;
    std::unique_ptr<host::DosFs> dos;
    OutputPaths paths;
    bool haveConfig = false;  // the output folders not given come from tkr.cfg
    char inputLetter = 0;     // the drive of the folder being read
};

// Plan: the drives, the output folders and the input drive; an exit code
// when tkr.cfg is refused or the drive letters run out.
std::optional<int> ChooseDrives(const BatchArgs& parsed, const BatchEnvironment& env,
                                std::ostream& err, BatchDrives& drives) {
    // References, not a structured binding: the lambdas below capture them.
    host::Settings& settings = drives.settings;
    std::unique_ptr<host::DosFs>& dos = drives.dos;
    OutputPaths& paths = drives.paths;
    bool& haveConfig = drives.haveConfig;
    char& inputLetter = drives.inputLetter;
    settings = env.settings;
    if (parsed.dataFolder) settings.dataFolder = *parsed.dataFolder;
    if (settings.dataFolder.empty()) settings.dataFolder = env.currentDirectory;
    dos = host::MakeDosFs(settings);
    DriveLetters letters(settings);
    auto folderPath = [&](const fs::path& folder, std::string& dosPath) {
        const char letter = letters.take();
        if (letter == 0) return false;
        dos->mapDrive(letter, fs::absolute(folder));
        dosPath = std::string(1, letter) + ":\\";
        return true;
    };

    // Output folders: as given, else from tkr.cfg (read as the program reads
    // it, so a file the program refuses is refused here too), else the
    // current directory.
    std::string configText;
    const std::string homeDir = settings.homeDir.empty() ? "C:\\" : settings.homeDir;
    haveConfig = (!parsed.tkrDir || !parsed.prnDir) && ReadConfigFile(*dos, homeDir, configText);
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
    if (parsed.tkrDir || !haveConfig) {
        lettersLeft &= folderPath(parsed.tkrDir.value_or(env.currentDirectory), paths.tkrPath);
    }
    if (parsed.prnDir || !haveConfig) {
        lettersLeft &= folderPath(parsed.prnDir.value_or(env.currentDirectory), paths.prnPath);
    }
    inputLetter = letters.take();
    if (!lettersLeft || inputLetter == 0) {
        err << kProgram << ": every drive letter is taken by TALLY_DRIVE_ settings\n";
        return kBatchRefused;
    }

    return std::nullopt;
}

// Run: a download imported (--import-csv) or fetched (--fetch) into the
// TKR folder the run would use.
int RunImport(const BatchArgs& parsed, const BatchEnvironment& env, const BatchDrives& drives,
              std::ostream& out, std::ostream& err, const std::function<bool()>& stopped) {
    const auto& dos = drives.dos;
    const OutputPaths& paths = drives.paths;
    const bool haveConfig = drives.haveConfig;
    auto signalled = [&]() -> int { return env.interrupted != nullptr ? *env.interrupted : 0; };
    // The TKR folder as the run would use it, as a host folder.
    fs::path tkrFolder = parsed.tkrDir.value_or(env.currentDirectory);
    if (!parsed.tkrDir && haveConfig) {
        std::string dir = paths.tkrPath;
        if (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
        if (dir.size() == 3) {
            tkrFolder = dos->driveRoot(dir[0]);
        } else if (dos->resolve(dir, tkrFolder) != 0) {
            err << kProgram << ": the TKR directory " << paths.tkrPath << " is not there\n";
            return kBatchFileError;
        }
    }
    exchange::ImportOptions importOptions;
    importOptions.csv.adjusted = parsed.adjusted;
    importOptions.csv.order = parsed.dateOrder.value_or(exchange::DateOrder::Unset);
    importOptions.round = parsed.round;
    if (!parsed.fetch.symbols.empty()) {
        FetchArgs fetchArgs = parsed.fetch;
        fetchArgs.json = parsed.summary == Summary::Json;
        fetchArgs.progress = env.progressTerminal && !parsed.quiet;
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        int32_t today = 0;
        (void)quotes::DayOf({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, today);
        const int code = RunFetch(fetchArgs, importOptions, tkrFolder, today, out, err, stopped);
        return signalled() ? BatchSignalExit(signalled()) : code;
    }
    const int code = ImportCsv(*parsed.importCsv, parsed.issue, parsed.fullName.value_or(""),
                               importOptions, tkrFolder, env.input, out, err, stopped);
    return signalled() ? BatchSignalExit(signalled()) : code;
}

// Run: the input files in their order, with their sizes and those of all.
std::vector<Input> InputsOf(const std::vector<fs::path>& logFiles,
                            const std::vector<fs::path>& tkrFiles, uint64_t& totalBytes) {
    std::vector<Input> inputs;
    for (const auto* files : {&logFiles, &tkrFiles}) {
        for (const fs::path& file : *files) {
            std::error_code ec;
            const uint64_t size = fs::file_size(file, ec);
            inputs.push_back({file.lexically_normal(), files == &tkrFiles, ec ? 0 : size});
            totalBytes += inputs.back().size;
        }
    }
    return inputs;
}

// Run: the inputs read one folder at a time on the input drive, into
// `state`.
void RunInputs(const BatchDrives& drives, const RunOptions& options,
               const std::vector<Input>& inputs, BatchHooks& hooks, RunState& state) {
    host::DosFs* const dos = drives.dos.get();
    const OutputPaths& paths = drives.paths;
    const char inputLetter = drives.inputLetter;
    int64_t fileCount = 0;
    // One folder at a time on the input drive: the files of a kind given
    // one after the other from one folder are read in one run, where the
    // small ones are read ahead of their turn.
    for (size_t first = 0; first < inputs.size();) {
        const fs::path folder = fs::absolute(inputs[first].hostPath.parent_path());
        dos->mapDrive(inputLetter, folder);
        std::vector<std::string> dosPaths;
        size_t end = first;
        for (; end < inputs.size() && inputs[end].tkr == inputs[first].tkr &&
               fs::absolute(inputs[end].hostPath.parent_path()) == folder;
             ++end) {
            dosPaths.push_back(DosPathOf(*dos, inputLetter, inputs[end].hostPath));
        }
        const bool tkr = inputs[first].tkr;
        const std::vector<std::string> none;
        hooks.startRun(&inputs[first], dosPaths);
        quotes::ProcessFiles(*dos, options, paths, tkr ? none : dosPaths, tkr ? dosPaths : none,
                             state, hooks);
        fileCount += state.FileCount;
        if (state.RunHalted) break;
        first = end;
    }
    state.FileCount = fileCount;
}

// Run: the folders of the workbooks and CSV listings taken; false (with a
// message) when one is refused.
bool TakeListingFolders(const BatchArgs& parsed, host::DosFs& dos, const OutputPaths& paths,
                        quotes::StoreGate& listingGate, std::ostream& err) {
    for (const auto* dir : {&parsed.xlsxDir, &parsed.csvDir}) {
        if (!*dir || **dir == "-" || IsRunFolder(dos, paths, **dir)) continue;
        std::string failed;
        if (int16_t code = listingGate.takeHostFolder(**dir, failed); code != 0) {
            err << kProgram << ": "
                << (code == host::dos::kSharingViolation
                        ? "another run is using the folder " + failed
                        : "cannot use the folder " + failed + " (" + host::SystemErrorText(code) +
                              ")")
                << '\n';
            return false;
        }
    }
    return true;
}

// Report: the score card or the summary, and the exit code.
int ReportRun(const BatchArgs& parsed, const BatchEnvironment& env, const RunState& state,
              int64_t seconds, const BatchHooks& hooks, const ListingWriter& listingWriter,
              std::ostream& out, std::ostream& err) {
    const int sig = env.interrupted != nullptr ? *env.interrupted : 0;
    const bool interrupted = state.EndState == InputState::Interrupted;
    if (sig != 0) {
        err << kProgram << ": stopped by signal " << sig << " (" << ::strsignal(sig)
            << "); the issue being read was taken back\n";
    }
    if (parsed.summary == Summary::Json) {
        // One object, as nlohmann's dump() gives it; the files written are
        // put out one by one (a run writes hundreds of thousands).
        const nlohmann::ordered_json counts = {
            {"issues", state.IssueCount},
            {"files", state.FileCount},
            {"quotes", state.QuoteCount},
            {"seconds", seconds},
        };
        std::string head = counts.dump();
        head.pop_back();  // its closing brace
        out << head << ",\"written\":[";
        bool first = true;
        // A host name that is not UTF-8 (a legacy name in code page 437
        // bytes) has its stray bytes replaced: JSON text cannot hold them,
        // and a line cut short would be worse.
        auto text = [](const nlohmann::json& j) {
            return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        };
        hooks.forEachWritten([&](const std::string& path) {
            out << (first ? "" : ",") << text(path);
            first = false;
        });
        out << "],\"listings\":" << text(listingWriter.written())
            << ",\"interrupted\":" << (interrupted ? "true" : "false") << "}\n";
    } else if (!parsed.quiet) {
        out << quotes::ScoreCardLine(state, seconds) << '\n';
    }
    out.flush();
    if (sig != 0) return BatchSignalExit(sig);
    if (state.FileErrors > 0 || hooks.driveFailed() || listingWriter.failures() > 0) {
        return kBatchFileError;
    }
    return kBatchOk;
}

}  // namespace

int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             const BatchEnvironment& env) {
    BatchArgs parsed;
    if (std::optional<int> code = ParseBatchArgs(args, out, err, env, parsed)) return *code;
    // The signal that stopped the tool (0: none), and the question the
    // import and the tidy ask between their steps.
    auto signalled = [&]() -> int { return env.interrupted != nullptr ? *env.interrupted : 0; };
    const std::function<bool()> stopped = [&] { return signalled() != 0; };

    std::vector<fs::path> logFiles, tkrFiles;
    if (std::optional<int> code = ChooseInputs(parsed, env, err, logFiles, tkrFiles)) return *code;
    if (parsed.tidy) {
        const int code = Tidy(tkrFiles, parsed.check, out, err, stopped);
        return signalled() ? BatchSignalExit(signalled()) : code;
    }
    const bool importing = parsed.importCsv.has_value() || !parsed.fetch.symbols.empty();
    const bool listings = parsed.xlsxDir || parsed.csvDir;

    RunOptions options;
    if (std::optional<int> code =
            ChooseOptions(parsed, logFiles, tkrFiles, importing, listings, err, options)) {
        return *code;
    }
    BatchDrives drives;
    if (std::optional<int> code = ChooseDrives(parsed, env, err, drives)) return *code;
    host::DosFs* const dos = drives.dos.get();
    const OutputPaths& paths = drives.paths;

    if (importing) return RunImport(parsed, env, drives, out, err, stopped);

    uint64_t totalBytes = 0;
    const std::vector<Input> inputs = InputsOf(logFiles, tkrFiles, totalBytes);

    BatchHooks hooks(*dos, err, env, env.progressTerminal && !parsed.quiet, inputs.size(),
                     totalBytes);
    // The folders of workbooks and CSV listings through the store's gate,
    // as the run takes its own (a TKR or PRN folder among them is the
    // run's to take): another writer there refuses the run.
    quotes::StoreGate listingGate(*dos);
    if (listings && !TakeListingFolders(parsed, *dos, paths, listingGate, err)) {
        return kBatchFileError;
    }
    // A listing on standard output has it to itself: the score card and the
    // summary go to standard error then.
    const bool csvToOut = parsed.csvDir == fs::path("-");
    ListingWriter listingWriter(parsed.xlsxDir, parsed.csvDir, err, &out);
    if (listings) hooks.listTo(listingWriter);
    RunState state;
    const double start = env.secondsSinceMidnight ? env.secondsSinceMidnight() : 0.0;
    RunInputs(drives, options, inputs, hooks, state);
    const double end = env.secondsSinceMidnight ? env.secondsSinceMidnight() : 0.0;
    hooks.finish();

    return ReportRun(parsed, env, state, quotes::ElapsedSeconds(start, end), hooks, listingWriter,
                     csvToOut ? err : out, err);
}

}  // namespace app
