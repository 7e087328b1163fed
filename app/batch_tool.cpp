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

enum class Summary { Text, Json };

struct BatchArgs {
    bool noTkr = false;
    int jobs = 0;  // threads reading the LOG files; 0: as many as the machine offers
    bool quiet = false;
    Summary summary = Summary::Text;
    std::optional<PrnLayout> layout;
    std::optional<fs::path> tkrDir;
    std::optional<fs::path> prnDir;
    std::optional<fs::path> dataFolder;
    std::vector<std::string> inputs;  // files and folders, as given
    // Today's formats.
    std::optional<fs::path> importCsv;
    std::optional<std::string> issue;
    std::optional<std::string> fullName;
    bool adjusted = false;
    bool round = false;
    std::optional<exchange::DateOrder> dateOrder;
    std::optional<fs::path> xlsxDir;
    std::optional<fs::path> csvDir;
    bool tidy = false;
    bool check = false;
    // Today's quote services.
    FetchArgs fetch;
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

constexpr std::string_view kDescription =
    R"(Reads captured MMM-34 sessions (LOG files) and TKR files as the program's
processing run (F10) does: every issue's price lines are appended to its TKR
file and, with --prn, written to its PRN listing.

The LOG files (names ending in .LOG, any case) are read first, in the order
given, with TKR output unless --no-tkr; a folder stands for its LOG files in
sorted order. Then the TKR files (ending in .TKR) are read, with TKR output
off: a TKR file never produces another TKR file.)";

constexpr std::string_view kFooter =
    R"(PRN layouts: close (Date, Close), hlc (Date, High, Low, Close),
vhlc (Date, Volume, High, Low, Close).

Without --tkr-dir or --prn-dir the folder comes from tkr.cfg in the data
folder (--data, else TALLY_DATA, else $XDG_DATA_HOME/tally, else
~/.local/share/tally) when there is one, else it is the current directory.
tkr.cfg is read as the program reads it: a file the program would refuse
ends the tool with exit code 1.

The last line on standard output is the score card:
  Issues N  Files N  Quotes N  Time N Seconds
or, with --summary=json, one JSON object with the same counts, the seconds,
the files written and the listings written. While it works, a progress bar
is drawn on standard error when that is a terminal. Ctrl-C (or SIGTERM,
SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ) stops the run the way Esc does: the output
of the issue being read is taken back (an existing TKR file cut back to what
it held, a new one and the listing gone).

Today's formats: --xlsx and --csv write, beside (or instead of) the PRN
listings, each issue's records as a workbook (Date as a date cell, Volume,
High, Low, Close) and as CSV with ISO dates; two-digit years are read as
2000-2049 for 00-49 and 1950-1999 for 50-99; prices are the values the TKR
lines hold (104 3/8 is 104.375). --import-csv FILE.csv --issue SYMBOL [--name
NAME] appends a download to the issue's TKR file in the TKR folder (- reads
it from standard input), a new file getting an issue header; dates the file
holds already are not added again; --import-csv DIR imports every *.csv in
it, each named by its file. The header row names the columns, any case, any
order: Date; Close, Close/Last, Last or Price; High and Low (without them the
close is both); Volume or Vol. (without it 0). Commas, semicolons or tabs;
decimal commas; currency signs, thousands separators, volumes like 82.49M.
Dates: ISO, YYYYMMDD, DD.MM.YYYY, MM/DD/YYYY or DD/MM/YYYY (a day above 12
decides for the file, else --date-order mdy|dmy|ymd), two-digit years as
above. Rows of null, - or empty prices are skipped and counted. --adjusted
takes Adj Close as the close, high and low scaled alike. A price a price line
cannot hold exactly (1.10371) refuses the file unless --round rounds it to
hundredths (counted). A row that cannot be used is named with its file and
line, and nothing of that file is imported. --tidy FILE.TKR... keeps every
repeated price line once and the old file as FILE.TKR.BAK; with --check it
only lists them.

Exit codes: 0 success; 1 a file could not be read or written or a folder of
LOG files listed (a message names it), or the TKR folder is in use by another
run; 2 a refused choice (no kind of output, TKR output from a TKR file) or a
usage error; 3 --tidy --check found repeated lines; 128 + N stopped by signal
N (130 for Ctrl-C). See tally-batch(1).)";

// A check that a value is one of a few words.
std::function<std::string(const std::string&)> OneOf(std::vector<std::string> words,
                                                     std::string what) {
    return [words = std::move(words), what = std::move(what)](const std::string& v) {
        if (std::find(words.begin(), words.end(), v) != words.end()) return std::string();
        std::string list;
        for (size_t i = 0; i < words.size(); ++i) {
            list += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
        }
        return "unknown " + what + " \"" + v + "\" (" + list + ")";
    };
}

// The command line's definitions: the parser and --help both come from here.
std::unique_ptr<CLI::App> MakeParser(BatchArgs& a) {
    auto cli = MakeCommandLine(kProgram, kDescription, kVersion);
    cli->footer(std::string(kFooter));
    cli->add_flag("-n,--no-tkr", a.noTkr, "Produce no TKR files");
    cli->add_option_function<std::string>(
           "-p,--prn",
           [&a](const std::string& v) {
               for (const LayoutName& l : kLayoutNames) {
                   if (l.name == v) a.layout = l.layout;
               }
           },
           "Produce PRN listings in LAYOUT: close, hlc or vhlc")
        ->type_name("LAYOUT")
        ->check(OneOf({"close", "hlc", "vhlc"}, "PRN layout"));
    cli->add_option("-t,--tkr-dir", a.tkrDir, "Folder of the TKR files")->type_name("DIR");
    cli->add_option("-P,--prn-dir", a.prnDir, "Folder of the PRN files")->type_name("DIR");
    cli->add_option("-d,--data", a.dataFolder, "Data folder whose tkr.cfg names the folders")
        ->type_name("DIR");
    cli->add_option("-j,--jobs", a.jobs,
                    "Threads for the LOG files: 1 reads and writes, 2 or more write the "
                    "files on a third of them, at least one, and read on the others "
                    "(default: the processors offered)")
        ->type_name("N")
        ->check(CLI::Range(1, 256));
    cli->add_flag("-q,--quiet", a.quiet, "No progress bar and no score card; messages only");
    cli->add_option_function<std::string>(
           "--summary",
           [&a](const std::string& v) { a.summary = v == "json" ? Summary::Json : Summary::Text; },
           "The last line on standard output: text (the score card) or json")
        ->type_name("FORM")
        ->check(OneOf({"text", "json"}, "summary form"));
    cli->add_option("--xlsx", a.xlsxDir, "Also write each issue's listing as DIR/ISSUE.xlsx")
        ->type_name("DIR");
    cli->add_option("--csv", a.csvDir,
                    "Also write each issue's listing as DIR/ISSUE.csv (-: the listing of one "
                    "issue to standard output, the score card to standard error)")
        ->type_name("DIR");
    cli->add_option("--import-csv", a.importCsv,
                    "Append a CSV download (or each in a folder) to its TKR file")
        ->type_name("FILE|DIR");
    cli->add_option("--issue", a.issue, "The issue (symbol) of the CSV download")
        ->type_name("SYMBOL");
    cli->add_option("--name", a.fullName, "The issue's full name for a new TKR file")
        ->type_name("NAME");
    cli->add_flag("--adjusted", a.adjusted,
                  "Take Adj Close as the close, high and low scaled by the same factor");
    cli->add_flag("--round", a.round,
                  "Round prices a price line cannot hold exactly to hundredths (counted)");
    cli->add_option_function<std::string>(
           "--date-order",
           [&a](const std::string& v) {
               a.dateOrder = v == "mdy"   ? exchange::DateOrder::Mdy
                             : v == "dmy" ? exchange::DateOrder::Dmy
                                          : exchange::DateOrder::Ymd;
           },
           "Slash and dotted dates of the download: mdy, dmy or ymd")
        ->type_name("ORDER")
        ->check(OneOf({"mdy", "dmy", "ymd"}, "date order"));
    cli->add_option("--fetch", a.fetch.symbols,
                    "Fetch each symbol's history from --source into its TKR file (ISSUE: the "
                    "file's issue, by default the symbol up to its first dot)")
        ->type_name("SYMBOL[=ISSUE]...");
    cli->add_option("--source", a.fetch.source, "The quote service to fetch from (stooq, ...)")
        ->type_name("NAME");
    cli->add_option("--source-url", a.fetch.sourceUrl,
                    "The source's URL template for this run ({symbol}, {from}, {to}, "
                    "{frequency}, {key})")
        ->type_name("TEMPLATE");
    cli->add_option("--sources", a.fetch.sourcesFile,
                    "The user's source definitions (default $XDG_CONFIG_HOME/tally/sources)")
        ->type_name("FILE");
    cli->add_option("--from", a.fetch.from,
                    "First date to fetch (default: the day after the history's last)")
        ->type_name("YYYY-MM-DD");
    cli->add_option("--to", a.fetch.to, "Last date to fetch (default: today)")
        ->type_name("YYYY-MM-DD");
    cli->add_option_function<std::string>(
           "--frequency", [&a](const std::string& v) { a.fetch.frequency = v[0]; },
           "Daily, weekly or monthly prices: d, w or m")
        ->type_name("d|w|m")
        ->check(OneOf({"d", "w", "m"}, "frequency"));
    cli->add_option("--timeout", a.fetch.timeout, "Seconds a request may take (default 60)")
        ->type_name("S")
        ->check(CLI::Range(0.1, 3600.0));
    cli->add_option("--retries", a.fetch.retries,
                    "Further tries after the service said it is busy (429, 503; default 3)")
        ->type_name("N")
        ->check(CLI::Range(0, 20));
    cli->add_flag("--no-cache", a.fetch.noCache,
                  "Ask the service even for a history fetched today");
    cli->add_flag("--tidy", a.tidy, "Remove the repeated price lines of TKR files");
    cli->add_flag("--check", a.check, "With --tidy: list them only (exit code 3 if any)");
    cli->add_option("FILE", a.inputs, "LOG or TKR file, or a folder of LOG files")
        ->type_name("FILE|FOLDER");
    for (CLI::Option* option : cli->get_options()) {
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }
    cli->get_option("FILE")->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    cli->get_option("--fetch")->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    return cli;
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
        used_[2] = true;  // C:
        for (const auto& [letter, root] : settings.drives) {
            const int index = std::toupper(static_cast<unsigned char>(letter)) - 'A';
            if (index >= 0 && index < 26) used_[index] = true;
        }
    }

    // A letter of its own; 0 when every letter is taken.
    char take() {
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
    return MakeParser(unused)->help();
}

namespace {

// Parse: the command line into `parsed`, its folders made absolute. An exit
// code when that is all there is to do (help, the version, a usage error).
std::optional<int> ParseBatchArgs(const std::vector<std::string>& args, std::ostream& out,
                                  std::ostream& err, const BatchEnvironment& env,
                                  BatchArgs& parsed) {
    {
        auto cli = MakeParser(parsed);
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
        nlohmann::ordered_json summary = {
            {"issues", state.IssueCount}, {"files", state.FileCount},
            {"quotes", state.QuoteCount}, {"seconds", seconds},
            {"written", hooks.written()}, {"listings", listingWriter.written()},
            {"interrupted", interrupted},
        };
        out << summary.dump() << '\n';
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
    auto& [settings, dos, paths, haveConfig, inputLetter] = drives;

    if (importing) {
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
            const int code =
                RunFetch(fetchArgs, importOptions, tkrFolder, today, out, err, stopped);
            return signalled() ? BatchSignalExit(signalled()) : code;
        }
        const int code = ImportCsv(*parsed.importCsv, parsed.issue, parsed.fullName.value_or(""),
                                   importOptions, tkrFolder, env.input, out, err, stopped);
        return signalled() ? BatchSignalExit(signalled()) : code;
    }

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
