// Price histories fetched from a quote service (fetch/) into TKR files: the
// answer read as a CSV download is read, the rows outside the range asked
// dropped, weekly and monthly bars made from daily ones where the source has
// none, and the rest imported through the store's gate with the rules of a
// download (exchange/import.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "exchange/csv_prices.h"
#include "exchange/import.h"
#include "fetch/fetcher.h"

namespace exchange {

// Bars of a week (Monday to Friday) or a calendar month made from daily
// rows sorted by date: dated by the period's first row, the last close, the
// highest high, the lowest low and the summed volume.
std::vector<CsvPriceRow> PeriodRows(const std::vector<CsvPriceRow>& daily,
                                    fetch::Frequency frequency);

// The rows of a source's history for a request: fetched (daily when the
// source lacks the frequency asked, then made into its bars) and read.
struct FetchedRows {
    fetch::FetchResult fetched;
    std::vector<CsvPriceRow> rows;  // within the request's range, oldest first
    CsvReading reading;
    bool built = false;  // weekly or monthly bars made here from daily ones
    std::string error;   // the answer could not be read as CSV (then not Ok)
};
FetchedRows FetchRows(fetch::Fetcher& fetcher, const fetch::Request& request,
                      const CsvOptions& csv = {});

struct FetchImport {
    std::string symbol, issue;
    fetch::Outcome outcome = fetch::Outcome::Refused;
    ImportResult import;
    std::string message;  // why not, "SOURCE: SYMBOL: reason"; empty on success
    bool built = false;
};

// Fetches one symbol and imports it as `issue` into the TKR folder. False
// (nothing written) when the source refused, the answer did not read, or the
// import refused a row.
bool FetchIntoTkr(fetch::Fetcher& fetcher, const fetch::Request& request, const std::string& issue,
                  const std::filesystem::path& tkrFolder, const ImportOptions& options,
                  FetchImport& result, const std::function<bool()>& stop = {});

}  // namespace exchange
