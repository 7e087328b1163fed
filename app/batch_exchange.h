// The batch tool's work in today's formats: importing CSV downloads into
// TKR files, workbooks and CSV listings beside the PRN listings, and tidying
// TKR histories.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "exchange/import.h"
#include "quotes/history.h"

namespace app {

// Exit code of --tidy --check when it finds repeated lines.
inline constexpr int kBatchTidyWouldRemove = 3;

// --import-csv: a CSV file for the issue `symbol` ("-": read from `input`),
// or a folder of them (each named by its file), into the TKR folder. Reports
// each file on `out` (the rows skipped and why, the prices rounded), each
// failure on `err`. Returns the exit code: 0, or 1 when a file could not be
// imported. `stop` (a signal came) ends it with the files as they were; the
// caller gives the signal's exit code.
int ImportCsv(const std::filesystem::path& source, const std::optional<std::string>& symbol,
              const std::string& fullName, const exchange::ImportOptions& options,
              const std::filesystem::path& tkrFolder, std::istream* input, std::ostream& out,
              std::ostream& err, const std::function<bool()>& stop = {});

// --tidy: every file tidied (or, with `check`, its repeated lines reported).
// Returns 0, 1 when a file could not be read or replaced, or
// kBatchTidyWouldRemove when checking found lines to remove. `stop` as for
// ImportCsv.
int Tidy(const std::vector<std::filesystem::path>& files, bool check, std::ostream& out,
         std::ostream& err, const std::function<bool()>& stop = {});

// --xlsx and --csv: each issue's listing files, written when its table is
// finished (an issue discarded after Esc writes none).
class ListingWriter {
  public:
    // A `csvDir` of "-" writes the CSV listing to `out` instead: of one issue
    // only (a second is refused, as a failure).
    ListingWriter(std::optional<std::filesystem::path> xlsxDir,
                  std::optional<std::filesystem::path> csvDir, std::ostream& err,
                  std::ostream* out = nullptr);

    quotes::HistoryCollector& collector() { return collector_; }
    int failures() const { return failures_; }
    // The host paths of the listing files written, in the order written.
    const std::vector<std::string>& written() const { return written_; }

  private:
    void write(const quotes::IssueHistory& issue);

    std::optional<std::filesystem::path> xlsxDir_, csvDir_;
    std::ostream& err_;
    std::ostream* out_;
    int toOut_ = 0;  // CSV listings written to `out_`
    quotes::HistoryCollector collector_;
    int failures_ = 0;
    std::vector<std::string> written_;
};

}  // namespace app
