// Sessions and downloads for the exchange tests, and a look at a history as
// the parser reads it back.
#pragma once

#include <string>
#include <vector>

#include "exchange/listings.h"
#include "quotes/history.h"
#include "quotes/tests/quotes_fixture.h"

namespace exchange::testing {

using quotes::testing::ColumnLine;
using quotes::testing::Lines;

inline const std::string kHeadings =
    "  Date          Volume        High          Low         Close";
inline const std::string kRule = "--------- ------------   ----------  ----------  ----------";
inline const std::string kIbmHeader = "Cusip: 459200101  Intl Business Machines  Ticker: IBM";

// A captured session with an IBM table in the column form (1/02/91, 1/03/91).
inline std::string ColumnLog() {
    return Lines({"Welcome to the quotes service", "Enter choice !", kIbmHeader,
                  "Exchange: NYSE   Daily prices", "", kHeadings, kRule,
                  ColumnLine(" 1/02/91", "1,234,500", "113 1/2", "111 3/4", "112 7/8"),
                  ColumnLine(" 1/03/91", "987,000", "114", "113", "113 5/8"),
                  "Prices Adjusted for splits and dividends", "Enter choice !", "bye"});
}

// A captured session with an IBM table in the decimal form (1/07/91, 1/08/91).
inline std::string DecimalLog() {
    return Lines({"Enter choice !", kIbmHeader, "", kHeadings, kRule,
                  " 1/07/91        55000      115.25      114.50      115.00",
                  " 1/08/91        66000      116.00      115.10      115.90", "Enter choice !",
                  "bye"});
}

// A download for 1/04/91 and 1/09/91.
inline const std::string kDownload =
    "Date,Open,High,Low,Close,Adj Close,Volume\n"
    "1991-01-04,113.00,114.37,113.01,113.5,113.5,500000\n"
    "1991-01-09,116.00,117.125,116,116.5,116.5,77000\n";

inline const std::string kColumnLogRows[] = {"1/02/91|1234500|113.50|111.75|112.88",
                                             "1/03/91|987000|114.00|113.00|113.63"};
inline const std::string kDecimalLogRows[] = {"1/07/91|55000|115.25|114.50|115.00",
                                              "1/08/91|66000|116.00|115.10|115.90"};
inline const std::string kDownloadRows[] = {"1/04/91|500000|114.37|113.01|113.50",
                                            "1/09/91|77000|117.13|116.00|116.50"};

// Every record of a file as the parser reads it back: date|volume|high|low|close.
inline std::vector<std::string> ReadBack(const std::filesystem::path& file) {
    std::vector<quotes::IssueHistory> issues;
    EXPECT_EQ(quotes::ReadHistoryFile(file, issues), 0) << file;
    std::vector<std::string> rows;
    for (const auto& issue : issues) {
        for (const auto& q : issue.quotes) {
            std::string volume = q.record.volume;
            volume.erase(0, volume.find_first_not_of(' '));
            rows.push_back(q.record.date + "|" + volume + "|" + PriceText(q.record.high) + "|" +
                           PriceText(q.record.low) + "|" + PriceText(q.record.close));
        }
    }
    return rows;
}

template <typename... Lists>
std::vector<std::string> Joined(const Lists&... lists) {
    std::vector<std::string> all;
    (all.insert(all.end(), std::begin(lists), std::end(lists)), ...);
    return all;
}

}  // namespace exchange::testing
