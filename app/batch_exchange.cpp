/*
 * Runs CSV imports and TKR tidying, and writes a workbook or CSV listing for each finished issue.
 * ImportCsv and Tidy hand the file work to the exchange functions, then turn the result records
 * into messages and an exit code. ListingWriter works by callback instead: its collector is fed
 * issue by issue, and each completed history arrives in write, which notes the files written and
 * counts failures for the caller to ask for afterwards.
 */
#include "app/batch_exchange.h"

#include <algorithm>
#include <istream>
#include <iterator>
#include <ostream>

#include "exchange/import.h"
#include "exchange/listings.h"
#include "exchange/tidy.h"

namespace app {

namespace {

// The unqualified name works because app/batch_hooks.h is not included here: its app::kProgram
// would make uses in namespace app ambiguous.
constexpr std::string_view kProgram = "tally-batch";

// "lines 4, 9 and 12", at most five of them named.
std::string LineList(const std::vector<size_t>& lines) {
    constexpr size_t kNamed = 5;
    std::string text = lines.size() == 1 ? "line " : "lines ";
    const size_t named = std::min(lines.size(), kNamed);
    for (size_t i = 0; i < named; ++i) {
        if (i != 0) text += i + 1 == named && lines.size() <= kNamed ? " and " : ", ";
        text += std::to_string(lines[i]);
    }
    if (lines.size() > kNamed) text += " and " + std::to_string(lines.size() - kNamed) + " more";
    return text;
}

// Prints one line per imported file; the parts about skipped, scaled and rounded prices appear
// only when their count is not 0, so LineList never gets an empty list from here.
void Report(const exchange::ImportResult& r, std::ostream& out) {
    out << r.source.string() << ": " << r.added << " price line" << (r.added == 1 ? "" : "s")
        << " added to " << r.tkrFile.string() << (r.created ? " (a new file)" : "") << ", "
        << r.alreadyThere << " already there";
    if (const size_t n = r.withoutPrices.size(); n != 0) {
        out << "; " << n << " row" << (n == 1 ? "" : "s")
            << " skipped without prices (null, - or empty: " << LineList(r.withoutPrices) << ")";
    }
    if (r.scaled != 0) {
        out << "; " << r.scaled << " highs and lows scaled by the adjusted close, to hundredths";
    }
    if (r.rounded != 0) {
        out << "; " << r.rounded << " price" << (r.rounded == 1 ? "" : "s")
            << " rounded to hundredths, by at most " << r.mostRounded;
    }
    out << '\n';
}

}  // namespace

// The presence of `symbol`, not a look at the disk, decides between one file and a folder. Without
// a symbol even "-" is taken as a folder name.
int ImportCsv(const std::filesystem::path& source, const std::optional<std::string>& symbol,
              const std::string& fullName, const exchange::ImportOptions& options,
              const std::filesystem::path& tkrFolder, std::istream* input, std::ostream& out,
              std::ostream& err, const std::function<bool()>& stop) {
    std::vector<exchange::ImportResult> results;
    if (symbol && source == "-") {
        std::string content;
        if (input != nullptr) {
            content.assign(std::istreambuf_iterator<char>(*input),
                           std::istreambuf_iterator<char>());
        }
        // A null stream counts as unreadable, so it is not mistaken for an empty download.
        if (input == nullptr || input->bad()) {
            err << kProgram << ": standard input: cannot be read\n";
            return 1;
        }
        // The slot is added first because the import fills results.back(). Its return value can be
        // dropped: the loop below reads the outcome from the record.
        results.emplace_back();
        (void)exchange::ImportCsvContent(content, "standard input", tkrFolder, *symbol, fullName,
                                         options, results.back(), stop);
    } else if (symbol) {
        results.emplace_back();
        (void)exchange::ImportCsvFile(source, tkrFolder, *symbol, fullName, options, results.back(),
                                      stop);
    } else {
        (void)exchange::ImportCsvFolder(source, tkrFolder, options, results, stop);
    }
    int code = 0;
    for (const exchange::ImportResult& r : results) {
        // Tested before the error, since a stopped import prints its message but must not set code
        // 1; the caller supplies the signal's code.
        if (r.stopped) {
            err << kProgram << ": " << r.error << '\n';
        } else if (!r.error.empty()) {
            err << kProgram << ": " << r.error << '\n';
            code = 1;
        } else {
            Report(r, out);
        }
    }
    return code;
}

int Tidy(const std::vector<std::filesystem::path>& files, bool check, std::ostream& out,
         std::ostream& err, const std::function<bool()>& stop) {
    int code = 0;
    for (const std::filesystem::path& file : files) {
        // Asked before each file, so files already tidied stay tidied and later ones are not
        // touched.
        if (stop && stop()) break;
        exchange::TidyResult r;
        if (!exchange::TidyTkrFile(file, !check, r, stop)) {
            err << kProgram << ": " << r.error << '\n';
            // A failure overwrites an earlier 3, and the remaining files are still handled.
            code = 1;
            continue;
        }
        const size_t n = r.repeated.size();
        const std::string lines = std::to_string(n) + " repeated price line" + (n == 1 ? "" : "s");
        if (check) {
            for (const exchange::RepeatedLine& line : r.repeated) {
                out << file.string() << ":" << line.line << ": repeats line " << line.firstLine
                    << ": " << line.text << '\n';
            }
            out << file.string() << ": " << lines << " would be removed\n";
            // Only a code of 0 becomes 3, so failure outranks repeated lines. Repeats, then an
            // unreadable file, then repeats again give 3, 1, 1.
            if (n != 0 && code == 0) code = kBatchTidyWouldRemove;
        } else if (n == 0) {
            out << file.string() << ": no repeated price line\n";
        } else {
            out << file.string() << ": " << lines << " removed; the old file is "
                << r.backup.string() << '\n';
        }
    }
    return code;
}

// The collector's callback holds `this`, so the writer must stay at the same address while the
// collector is in use.
ListingWriter::ListingWriter(std::optional<std::filesystem::path> xlsxDir,
                             std::optional<std::filesystem::path> csvDir, std::ostream& err,
                             std::ostream* out)
    : xlsxDir_(std::move(xlsxDir)),
      csvDir_(std::move(csvDir)),
      err_(err),
      out_(out),
      collector_([this](quotes::IssueHistory&& issue) { write(issue); }) {}

// The two formats are independent: a failed workbook does not prevent the CSV listing, and one
// issue can add 2 to failures_.
void ListingWriter::write(const quotes::IssueHistory& issue) {
    std::string error;
    if (xlsxDir_) {
        if (exchange::WriteWorkbook(issue, *xlsxDir_, error)) {
            written_.push_back(exchange::ListingFile(issue, *xlsxDir_, "xlsx").string());
        } else {
            err_ << kProgram << ": " << error << '\n';
            ++failures_;
        }
    }
    if (csvDir_ && *csvDir_ == "-") {
        // The counter rises for refused issues too: the first sees 0 and is written, the second
        // sees 1 and is refused. With no `out_` it is not touched and every issue is refused.
        if (out_ != nullptr && toOut_++ == 0) {
            *out_ << exchange::CsvListing(exchange::ListingRows(issue));
            written_.emplace_back("-");
        } else {
            err_ << kProgram << ": --csv -: the listing of " << issue.fileName
                 << " not written: standard output takes the listing of one issue\n";
            ++failures_;
        }
    } else if (csvDir_) {
        if (exchange::WriteCsvListing(issue, *csvDir_, error)) {
            written_.push_back(exchange::ListingFile(issue, *csvDir_, "csv").string());
        } else {
            err_ << kProgram << ": " << error << '\n';
            ++failures_;
        }
    }
}

}  // namespace app
