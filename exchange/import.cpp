#include "exchange/import.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

#include "exchange/csv_prices.h"
#include "host/dos_fs.h"
#include "host/folder_names.h"
#include "host/output_folder.h"
#include "host/replace_file.h"
#include "quotes/history.h"
#include "quotes/proclogs.h"
#include "quotes/quote_date.h"
#include "quotes/store_gate.h"
#include "quotes/tkr_file.h"
#include "quotes/tkr_journal.h"
#include "quotes/tkr_writer.h"
#include "services/text.h"

namespace exchange {

namespace fs = std::filesystem;

namespace {

std::string Upper(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool HasColumnRule(std::string_view content) {
    for (const services::TextLine& line : services::SplitLines(content)) {
        if (quotes::IsColumnRule(line.text)) return true;
    }
    return false;
}

// What an existing TKR file holds: the dates of its price lines and the form
// its table has reached.
struct Existing {
    std::set<int32_t> days;
    quotes::TableForm form = quotes::TableForm::Column;
};

bool ReadExisting(const fs::path& file, std::string_view content, const std::string& fileName,
                  Existing& existing, std::string& error) {
    std::vector<quotes::IssueHistory> issues;
    if (int16_t code = quotes::ReadHistoryFile(file, issues); code != 0) {
        error = file.string() + ": cannot be read (error " + std::to_string(code) + ")";
        return false;
    }
    // A file without quotes is still accepted when it has an issue header and a column rule, as a
    // table with no prices yet has.
    if (issues.empty() || (issues.front().quotes.empty() && !HasColumnRule(content))) {
        error = file.string() +
                ": does not read as a TKR file (it needs an issue header and a column rule)";
        return false;
    }
    if (issues.front().fileName != fileName) {
        error = file.string() + ": holds the issue " + issues.front().name + ", not " + fileName;
        return false;
    }
    for (const quotes::IssueHistory& issue : issues) {
        for (const quotes::HistoryQuote& quote : issue.quotes) {
            int32_t day = 0;
            if (quotes::QuoteDateDay(quote.record.date, day)) existing.days.insert(day);
            // Overwritten by each quote, so the form of the last one in the file stays and new
            // lines follow it. Without quotes it remains Column.
            existing.form = quote.form;
        }
    }
    return true;
}

// A host path for a message: the DOS path `dosPath` of the folder's drive.
std::string HostName(const host::DosFs& dos, const fs::path& folder, const std::string& dosPath) {
    fs::path host;
    if (dos.resolve(dosPath, host, true) == 0) return host.string();
    return folder.string();
}

// The TKR folder of an import as drive C:, taken through the store's gate,
// with the output folders and the journal the imports of one call share:
// what they appended is made durable once, at commit().
struct Store {
    explicit Store(const fs::path& tkrFolder)
        : folder(tkrFolder), dos({{'C', tkrFolder}}), gate(dos), out(dos) {}
    fs::path folder;
    host::DosFs dos;
    quotes::StoreGate gate;
    host::OutputFolders out;
    quotes::TkrJournal journal;
    bool taken = false;
    int16_t refusal = 0;  // of the take, once tried
    std::string refusedPath;

    // Takes the folder (once): a run that died there is rolled back first.
    // An error message when it cannot be taken.
    std::string take() {
        if (!taken) {
            taken = true;
            refusal = gate.take("C:\\", refusedPath);
        }
        if (refusal == 0) return {};
        return refusal == host::dos::kSharingViolation
                   ? folder.string() + ": another run is using the folder"
                   : HostName(dos, folder, refusedPath) + ": cannot be put back after a run " +
                         "that died (" + host::SystemErrorText(refusal) + ")";
    }
    // Makes what was written durable and lets the journal go; an error
    // message when that fails.
    std::string commit() {
        if (!taken || refusal != 0) return {};
        std::string failed;
        if (int16_t code = gate.sync(failed)) {
            return HostName(dos, folder, failed) + ": cannot be made durable (" +
                   host::SystemErrorText(code) + ")";
        }
        const std::string journalPath = "C:\\" + std::string(quotes::kJournalName);
        if (int16_t code = journal.close()) {
            return HostName(dos, folder, journalPath) + ": cannot be cleared (" +
                   host::SystemErrorText(code) + ")";
        }
        return {};
    }
};

// Appends the lines to the TKR file (a new one begins with `header`) through
// the folder's journal; the file is left as it was when anything fails or
// `stop` says so. The store's commit() makes them durable.
bool AppendLines(Store& store, const std::string& dosPath, const std::vector<std::string>* header,
                 const std::vector<std::string>& lines, const std::function<bool()>& stop,
                 ImportResult& result) {
    quotes::TkrFile file;
    auto failure = [&](const std::string& path, int16_t code, std::string_view what) {
        result.error = HostName(store.dos, store.folder, path) + ": " + std::string(what) + " (" +
                       host::SystemErrorText(code) + ")";
        return false;
    };
    if (int16_t code = file.open(store.out, dosPath, header != nullptr, store.journal)) {
        return failure(file.failedPath(), code, "cannot be written");
    }
    if (header != nullptr) {
        for (const std::string& line : *header) file.lines().writeLine(line);
    }
    for (const std::string& line : lines) {
        if (stop && stop()) {
            result.stopped = true;
            result.error = result.tkrFile.string() + ": left as it was (stopped)";
            result.added = 0;
            if (int16_t code = file.abandon()) {
                return failure(dosPath, code, "cannot be cut back (the next run does it)");
            }
            return false;
        }
        file.priceLine(line);
        if (file.failure() != 0) break;
    }
    if (int16_t code = file.finish()) return failure(dosPath, code, "cannot be written");
    return true;
}

int64_t PowerOfTen(int places) {
    int64_t p = 1;
    for (int i = 0; i < places; ++i) p *= 10;
    return p;
}

// A price of `units` of 10^-places as its decimal text ("104.375").
std::string DecimalText(int64_t units, int places) {
    const int64_t one = PowerOfTen(places);
    std::string text = std::to_string(units / one);
    if (places > 0) {
        std::string part = std::to_string(units % one);
        part.insert(0, static_cast<size_t>(places) - part.size(), '0');
        while (!part.empty() && part.back() == '0') part.pop_back();
        if (!part.empty()) text += "." + part;
    }
    return text;
}

// The line of a row. A price that a line cannot hold exactly refuses the
// row, unless `round`: then such prices are rounded to hundredths, half up,
// and counted, the largest change kept in units of 10^-kMostPlaces.
bool RowLine(const CsvPriceRow& row, const std::string& source, bool round, quotes::TableForm& form,
             std::string& line, ImportResult& result, int64_t& mostChange) {
    if (quotes::PriceLineFor(row.prices, form, line)) return true;
    const quotes::PriceRow& p = row.prices;
    // The close first: a file of closes alone has no high or low of its own.
    const std::pair<const char*, int64_t> prices[] = {
        {"close", p.close}, {"high", p.high}, {"low", p.low}};
    quotes::PriceRow rounded = p;
    int64_t* roundedPrices[] = {&rounded.close, &rounded.high, &rounded.low};
    const int64_t step = p.places > 2 ? PowerOfTen(p.places - 2) : 1;
    size_t changed = 0;
    for (size_t i = 0; i < 3; ++i) {
        const auto& [name, units] = prices[i];
        // The row did not make a line: it takes the decimal form, so each
        // price the decimal form cannot hold has to be rounded.
        if (quotes::PriceHeldExactly(units, p.places, quotes::TableForm::Decimal)) continue;
        if (!round) {
            result.error = source + ":" + std::to_string(row.line) + ": the " + name + " price " +
                           DecimalText(units, p.places) +
                           " has more decimals than a price line holds (hundredths, a third "
                           "decimal below 10000, or a fraction of ten columns such as 104 3/8); "
                           "--round rounds such prices to hundredths";
            return false;
        }
        const int64_t down = units / step * step;
        *roundedPrices[i] = units - down >= step / 2 ? down + step : down;
        const int64_t change =
            std::abs(*roundedPrices[i] - units) * PowerOfTen(quotes::kMostPlaces - p.places);
        mostChange = std::max(mostChange, change);
        ++changed;
    }
    if (changed != 0 && quotes::PriceLineFor(rounded, form, line)) {
        result.rounded += changed;
        return true;
    }
    result.error =
        source + ":" + std::to_string(row.line) + ": the row cannot be written as a price line";
    return false;
}

}  // namespace

bool ImportCsvFile(const fs::path& csvFile, const fs::path& tkrFolder, std::string_view symbol,
                   std::string_view fullName, ImportResult& result,
                   const std::function<bool()>& stop) {
    return ImportCsvFile(csvFile, tkrFolder, symbol, fullName, {}, result, stop);
}

bool ImportCsvFile(const fs::path& csvFile, const fs::path& tkrFolder, std::string_view symbol,
                   std::string_view fullName, const ImportOptions& options, ImportResult& result,
                   const std::function<bool()>& stop) {
    std::string text, error;
    if (!host::ReadWholeFile(csvFile, text, error)) {
        result = {};
        result.source = csvFile;
        result.error = error;
        return false;
    }
    return ImportCsvContent(text, csvFile.string(), tkrFolder, symbol, fullName, options, result,
                            stop);
}

namespace {

// The store of an import into `tkrFolder`.
fs::path StoreFolder(const fs::path& tkrFolder) {
    std::error_code ec;
    return fs::absolute(tkrFolder, ec);
}

// The rows of one download into the store's folder; the caller commits.
bool ImportRowsInto(Store& store, const std::vector<CsvPriceRow>& rows, const CsvReading& reading,
                    const std::string& source, std::string_view symbol, std::string_view fullName,
                    const ImportOptions& options, ImportResult& result,
                    const std::function<bool()>& stop) {
    const fs::path& tkrFolder = store.folder;
    result = {};
    result.source = source;
    const std::string issue = Upper(symbol);
    if (std::string why = quotes::IssueNamingProblem(issue, fullName); !why.empty()) {
        result.error = source + ": " + why;
        return false;
    }
    result.withoutPrices = reading.withoutPrices;
    result.scaled = reading.scaled;

    // The TKR folder taken through the gate before anything of it is read.
    std::error_code ec;
    if (!fs::is_directory(tkrFolder, ec)) {
        result.error = tkrFolder.string() + ": no such folder";
        return false;
    }
    if (std::string refused = store.take(); !refused.empty()) {
        result.error = refused;
        return false;
    }
    host::DosFs& dos = store.dos;

    // The TKR file as the processing run finds it: by the issue's file name,
    // whatever the case of the name on the disk.
    const std::vector<std::string> header = quotes::NewTkrHeaderLines(issue, fullName);
    const std::string fileName = quotes::IssueFileName(quotes::IssueName(header[2]));
    const std::string dosPath = "C:\\" + fileName + ".TKR";
    fs::path tkr;
    if (dos.resolve(dosPath, tkr, true) != 0) tkr = tkrFolder / (fileName + ".TKR");
    result.tkrFile = tkr;
    result.created = !fs::exists(fs::symlink_status(tkr, ec));

    Existing existing;
    if (!result.created) {
        if (fs::is_symlink(fs::symlink_status(tkr, ec))) {
            result.error = tkr.string() + ": " + std::string(host::kSymbolicLinkText);
            return false;
        }
        if (!fs::is_regular_file(tkr, ec)) {
            result.error = tkr.string() + ": is not a regular file";
            return false;
        }
        std::string held;
        if (!host::ReadWholeFile(tkr, held, result.error) ||
            !ReadExisting(tkr, held, fileName, existing, result.error)) {
            return false;
        }
    }

    std::vector<std::string> lines;
    int64_t mostChange = 0;
    for (const CsvPriceRow& row : rows) {
        if (row.prices.day < options.firstDay || row.prices.day > options.lastDay) {
            ++result.outsideRange;
            continue;
        }
        if (existing.days.count(row.prices.day) != 0) {
            ++result.alreadyThere;
            continue;
        }
        std::string line;
        if (!RowLine(row, source, options.round, existing.form, line, result, mostChange)) {
            return false;
        }
        lines.push_back(std::move(line));
    }
    if (result.rounded != 0) result.mostRounded = DecimalText(mostChange, quotes::kMostPlaces);
    result.added = lines.size();
    if (lines.empty() && !result.created) return true;
    return AppendLines(store, dosPath, result.created ? &header : nullptr, lines, stop, result);
}

// One download's text into the store's folder; the caller commits.
bool ImportInto(Store& store, std::string_view content, const std::string& source,
                std::string_view symbol, std::string_view fullName, const ImportOptions& options,
                ImportResult& result, const std::function<bool()>& stop) {
    result = {};
    result.source = source;
    if (std::string why = quotes::IssueNamingProblem(Upper(symbol), fullName); !why.empty()) {
        result.error = source + ": " + why;
        return false;
    }
    std::vector<CsvPriceRow> rows;
    CsvProblem problem;
    CsvReading reading;
    if (!ReadCsvPrices(content, source, options.csv, rows, reading, problem)) {
        result.error = problem.message();
        return false;
    }
    return ImportRowsInto(store, rows, reading, source, symbol, fullName, options, result, stop);
}

// Commits the store: an import that went in but is not durable fails.
bool Committed(Store& store, bool imported, ImportResult& result) {
    if (std::string failed = store.commit(); !failed.empty()) {
        if (imported) result.error = failed;
        return false;
    }
    return imported;
}

}  // namespace

bool ImportPriceRows(const std::vector<CsvPriceRow>& rows, const CsvReading& reading,
                     const std::string& source, const fs::path& tkrFolder, std::string_view symbol,
                     std::string_view fullName, const ImportOptions& options, ImportResult& result,
                     const std::function<bool()>& stop) {
    Store store(StoreFolder(tkrFolder));
    const bool imported =
        ImportRowsInto(store, rows, reading, source, symbol, fullName, options, result, stop);
    return Committed(store, imported, result);
}

bool ImportCsvContent(std::string_view content, const std::string& source,
                      const fs::path& tkrFolder, std::string_view symbol, std::string_view fullName,
                      const ImportOptions& options, ImportResult& result,
                      const std::function<bool()>& stop) {
    Store store(StoreFolder(tkrFolder));
    const bool imported =
        ImportInto(store, content, source, symbol, fullName, options, result, stop);
    return Committed(store, imported, result);
}

bool LastDayHeld(const fs::path& tkrFolder, std::string_view symbol, int32_t& day) {
    const std::vector<std::string> header = quotes::NewTkrHeaderLines(Upper(symbol), "");
    const std::string fileName = quotes::IssueFileName(quotes::IssueName(header[2]));
    std::error_code ec;
    host::DosFs dos({{'C', fs::absolute(tkrFolder, ec)}});
    fs::path tkr;
    if (dos.resolve("C:\\" + fileName + ".TKR", tkr, true) != 0 || !fs::is_regular_file(tkr, ec)) {
        return false;
    }
    std::vector<quotes::IssueHistory> issues;
    if (quotes::ReadHistoryFile(tkr, issues) != 0) return false;
    bool any = false;
    for (const quotes::IssueHistory& issue : issues) {
        for (const quotes::HistoryQuote& quote : issue.quotes) {
            int32_t d = 0;
            if (quotes::QuoteDateDay(quote.record.date, d) && (!any || d > day)) {
                day = d;
                any = true;
            }
        }
    }
    return any;
}

bool ImportCsvFolder(const fs::path& csvFolder, const fs::path& tkrFolder,
                     std::vector<ImportResult>& results, const std::function<bool()>& stop) {
    return ImportCsvFolder(csvFolder, tkrFolder, {}, results, stop);
}

bool ImportCsvFolder(const fs::path& csvFolder, const fs::path& tkrFolder,
                     const ImportOptions& options, std::vector<ImportResult>& results,
                     const std::function<bool()>& stop) {
    std::vector<host::FolderName> names;
    if (int err = host::ListFolderNames(csvFolder, names); err != 0) {
        ImportResult failed;
        failed.source = csvFolder;
        failed.error = csvFolder.string() + ": cannot be listed (" + host::HostErrorText(err) + ")";
        results.push_back(failed);
        return false;
    }
    std::vector<fs::path> files;
    for (const host::FolderName& entry : names) {
        const fs::path p = csvFolder / entry.name;
        if (entry.regularFile && Upper(p.extension().string()) == ".CSV") files.push_back(p);
    }
    std::sort(files.begin(), files.end());
    // One store for all: the folder taken once, what they wrote made
    // durable once.
    Store store(StoreFolder(tkrFolder));
    bool all = true;
    const size_t first = results.size();
    for (const fs::path& file : files) {
        if (stop && stop()) break;
        ImportResult result;
        std::string text;
        if (!host::ReadWholeFile(file, text, result.error)) {
            result.source = file;
            all = false;
        } else {
            all &= ImportInto(store, text, file.string(), file.stem().string(), {}, options, result,
                              stop);
        }
        results.push_back(std::move(result));
    }
    if (std::string failed = store.commit(); !failed.empty()) {
        // Not durable, and the journal stays: the next run takes the lines back.
        for (size_t i = first; i < results.size(); ++i) {
            if (results[i].error.empty()) results[i].error = failed;
        }
        return false;
    }
    return all;
}

}  // namespace exchange
