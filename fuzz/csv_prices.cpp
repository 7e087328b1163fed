// libFuzzer target for the CSV price download reader: any text, read with
// each date order and with the adjusted close. A download it takes must hold
// only rows a TKR file can keep: dates in the two-digit window, oldest first
// and each once, prices and volumes within what a price record holds, and
// every row must make a price line, unless a price has more decimals than a
// line holds exactly (the import refuses those, or rounds them). A refusal
// must say where and why.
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
    // The first byte chooses the options.
    const uint8_t choice = size != 0 ? data[0] : 0;
    exchange::CsvOptions options;
    options.order = static_cast<exchange::DateOrder>(choice % 4);
    options.adjusted = (choice & 4) != 0;
    std::vector<exchange::CsvPriceRow> rows;
    exchange::CsvReading reading;
    exchange::CsvProblem problem;
    if (!exchange::ReadCsvPrices(text, "IN.CSV", options, rows, reading, problem)) {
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
        if (p.places < 2 || p.places > quotes::kMostPlaces) __builtin_trap();
        int64_t largest = quotes::kLargestPrice;
        for (int i = 2; i < p.places; ++i) largest *= 10;
        // Exact in one form: every price a fraction of ten columns (while the
        // table is in the column form), or every price one a decimal line holds.
        bool column = form == quotes::TableForm::Column, decimal = true;
        for (int64_t price : {p.high, p.low, p.close}) {
            if (price < 0 || price > largest) __builtin_trap();
            std::string text;
            column &= quotes::ColumnPriceText(price, p.places, text);
            decimal &= quotes::PriceHeldExactly(price, p.places, quotes::TableForm::Decimal);
        }
        const bool exact = column || decimal;
        std::string line;
        const bool written = quotes::PriceLineFor(p, form, line);
        if (written && line.empty()) __builtin_trap();
        if (!written && exact) __builtin_trap();
        // Rounded to hundredths, as --round does, every row makes a line.
        quotes::PriceRow rounded = p;
        int64_t step = 1;
        for (int i = 2; i < p.places; ++i) step *= 10;
        for (int64_t* price : {&rounded.high, &rounded.low, &rounded.close}) {
            *price = (*price + step / 2) / step;
        }
        rounded.places = 2;
        quotes::TableForm decimalForm = quotes::TableForm::Decimal;
        if (rounded.high <= quotes::kLargestPrice && rounded.low <= quotes::kLargestPrice &&
            rounded.close <= quotes::kLargestPrice &&
            !quotes::PriceLineFor(rounded, decimalForm, line)) {
            __builtin_trap();
        }
    }
    return 0;
}
