// libFuzzer target for the CSV price download reader: any text. A download
// it takes must hold only rows a TKR file can keep: dates in the two-digit
// window, oldest first and each once, prices and volumes within what a price
// record holds, and every row must make a price line. A refusal must say
// where and why.
#include "exchange/csv_prices.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quotes/quote_date.h"
#include "quotes/tkr_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<exchange::CsvPriceRow> rows;
    exchange::CsvProblem problem;
    if (!exchange::ReadCsvPrices(text, "IN.CSV", rows, problem)) {
        if (problem.text.empty() || problem.message().find("IN.CSV") == std::string::npos) {
            __builtin_trap();
        }
        return 0;
    }
    int32_t previous = INT32_MIN;
    quotes::TableForm form = quotes::TableForm::Column;
    for (const exchange::CsvPriceRow& row : rows) {
        const quotes::PriceRow& p = row.prices;
        if (p.day <= previous) __builtin_trap();  // sorted, each date once
        previous = p.day;
        const int year = quotes::CalendarOf(p.day).year;
        if (year < quotes::kFirstWindowYear || year > quotes::kLastWindowYear) __builtin_trap();
        if (p.volume > quotes::kLargestVolume) __builtin_trap();
        for (int64_t price : {p.high, p.low, p.close}) {
            if (price < 0 || price > quotes::kLargestPrice) __builtin_trap();
        }
        std::string line;
        if (!quotes::PriceLineFor(p, form, line) || line.empty()) __builtin_trap();
    }
    return 0;
}
