// The session's prices from a quote service of today (a `source` entry of
// the dialing directory): each symbol asked in the dialogue is fetched
// (fetch/, exchange/fetch_import.h) and its table printed in the column form,
// as the simulated service prints its own, so that the LOG the script
// captures reads like any other:
//
//   Cusip: n/a  SYMBOL  Ticker: SYMBOL
//   Exchange: stooq     Daily prices
//   (headings and the column rule)
//   10/01/26   1,098,760        171 1/4     167 1/4         170
//   ...
//   (an empty line)
//   Prices As Given by stooq
//
// A price the column form cannot hold exactly (1.10371) is rounded to
// hundredths, half up, and the table ends with a line that counts them.
// Weekly and monthly tables come from daily bars where the source has none.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fetch/fetcher.h"
#include "modem/quotes_service.h"
#include "quotes/tkr_writer.h"

namespace modem {

// The answers of `fetcher`'s source (kept alive by the function).
PriceSource SourcePrices(const std::shared_ptr<fetch::Fetcher>& fetcher);

// The table lines of one issue's rows (exposed for the tests).
struct SourceTable {
    std::vector<std::string> lines;
    size_t rounded = 0;  // prices rounded to hundredths
    size_t dropped = 0;  // rows the column form cannot hold at all
};
SourceTable SourceTableLines(const std::string& source, const std::string& symbol,
                             Frequency frequency, const std::vector<quotes::PriceRow>& rows);

}  // namespace modem
