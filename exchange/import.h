// Imports a price download into an issue's TKR file: the rows of a CSV file
// are appended as price lines that the capture parser reads back as it reads
// captured ones (see quotes/tkr_writer.h for their form). A new file gets the
// header lines a capture would give it, naming the issue by its symbol.
//
// Dates the file holds already are not added again, so an import can be
// repeated. The import writes through the store's gate (quotes/store_gate.h),
// as a processing run does: the TKR folder locked (another writer holding it
// refuses the import), put back after a run that died, the lines appended
// through the folder's journal (a new file under a temporary name) and made
// durable before the import says it is done. Stopped or failing, it leaves
// the file as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/csv_prices.h"

namespace exchange {

struct ImportOptions {
    CsvOptions csv;
    // A price that a price line cannot hold exactly (more decimals than
    // the hundredths, and no fraction of ten columns such as 104 3/8) is
    // rounded to hundredths, half up, and counted; without it the file is
    // refused at the first such row.
    bool round = false;
    // Rows dated outside these days (inclusive) are dropped and counted.
    int32_t firstDay = INT32_MIN;
    int32_t lastDay = INT32_MAX;
};

struct ImportResult {
    std::filesystem::path source;       // the CSV file
    std::filesystem::path tkrFile;      // the TKR file written (or that would have been)
    bool created = false;               // the TKR file did not exist
    size_t added = 0;                   // price lines appended
    size_t alreadyThere = 0;            // rows whose date the file held already
    size_t outsideRange = 0;            // rows outside ImportOptions' days
    std::vector<size_t> withoutPrices;  // lines skipped: null, - or empty prices
    size_t scaled = 0;                  // highs and lows scaled by the adjusted close
    size_t rounded = 0;                 // prices rounded to hundredths (ImportOptions::round)
    std::string mostRounded;            // by at most this much ("0.000006")
    std::string error;                  // why nothing was written; empty on success
    bool stopped = false;               // stopped before its lines went in (a signal)
};

// Imports one CSV file for the issue `symbol` (upper-cased; it names the
// issue and so the file: its first eight characters, as for captured
// issues) into the TKR folder. `fullName` goes into a new file's issue
// header. False, with result.error naming the file and the line, when the
// CSV or the TKR file cannot be used; nothing is written then. `stop`,
// asked between rows, ends the import with the file as it was (a signal).
[[nodiscard]] bool ImportCsvFile(const std::filesystem::path& csvFile,
                                 const std::filesystem::path& tkrFolder, std::string_view symbol,
                                 std::string_view fullName, ImportResult& result,
                                 const std::function<bool()>& stop = {});
[[nodiscard]] bool ImportCsvFile(const std::filesystem::path& csvFile,
                                 const std::filesystem::path& tkrFolder, std::string_view symbol,
                                 std::string_view fullName, const ImportOptions& options,
                                 ImportResult& result, const std::function<bool()>& stop = {});

// The same for a download already read (standard input): `source` names it
// in the messages.
[[nodiscard]] bool ImportCsvContent(std::string_view content, const std::string& source,
                                    const std::filesystem::path& tkrFolder, std::string_view symbol,
                                    std::string_view fullName, const ImportOptions& options,
                                    ImportResult& result, const std::function<bool()>& stop = {});

// The same for rows already read (a download judged by the fetch layer).
[[nodiscard]] bool ImportPriceRows(const std::vector<CsvPriceRow>& rows, const CsvReading& reading,
                                   const std::string& source,
                                   const std::filesystem::path& tkrFolder, std::string_view symbol,
                                   std::string_view fullName, const ImportOptions& options,
                                   ImportResult& result, const std::function<bool()>& stop = {});

// The last date of the TKR file in the folder; false when it has
// none (no file, or no price line).
bool LastDayHeld(const std::filesystem::path& tkrFolder, std::string_view symbol, int32_t& day);

// Imports every *.csv file of a folder (any case, in name order), each as
// the issue its file name names (IBM.csv is IBM). One result per file;
// false when any failed (the others are imported all the same, unless
// `stop` says otherwise).
[[nodiscard]] bool ImportCsvFolder(const std::filesystem::path& csvFolder,
                                   const std::filesystem::path& tkrFolder,
                                   std::vector<ImportResult>& results,
                                   const std::function<bool()>& stop = {});
[[nodiscard]] bool ImportCsvFolder(const std::filesystem::path& csvFolder,
                                   const std::filesystem::path& tkrFolder,
                                   const ImportOptions& options, std::vector<ImportResult>& results,
                                   const std::function<bool()>& stop = {});

}  // namespace exchange
