/*
 * Turns a quote service's answer into price rows and hands them to the TKR import. A request is
 * fetched, its CSV parsed, the rows cut to the range asked and then merged into weekly or monthly
 * bars if wanted. A failure at any stage is recorded in the fetch outcome, so the import starts
 * only while that is still Ok.
 */
#include "exchange/fetch_import.h"

#include <algorithm>

#include "quotes/quote_date.h"

namespace exchange {

namespace {

// Brings units to more decimals: 1135 with 1 place becomes 11350 with 2. It never reduces them, so
// `to` must not be below `from`.
int64_t Scaled(int64_t units, int from, int to) {
    for (int i = from; i < to; ++i) units *= 10;
    return units;
}

// The start of the period a day lies in: its week's Monday or its month's
// first day.
int32_t PeriodStart(int32_t day, fetch::Frequency frequency) {
    if (frequency == fetch::Frequency::Monthly) {
        quotes::CalendarDate d = quotes::CalendarOf(day);
        d.day = 1;
        int32_t first = day;
        (void)quotes::DayOf(d, first);
        return first;
    }
    // Day numbers count from a Monday in steps of one: day % 7 == 0 falls on
    // the same weekday throughout; 2024-01-01 was a Monday.
    static const int32_t kMonday = [] {
        int32_t d = 0;
        (void)quotes::IsoDateDay("2024-01-01", d);
        return d;
    }();
    // The remainder of a negative number is negative in C++, hence the added 7: a Sunday one day
    // before the reference gives -1, then 6, and goes back to its own Monday.
    const int32_t offset = ((day - kMonday) % 7 + 7) % 7;
    return day - offset;
}

int32_t DayOfYmd(const fetch::Ymd& date) {
    int32_t day = 0;
    (void)quotes::DayOf({date.year, date.month, date.day}, day);
    return day;
}

}  // namespace

std::vector<CsvPriceRow> PeriodRows(const std::vector<CsvPriceRow>& daily,
                                    fetch::Frequency frequency) {
    if (frequency == fetch::Frequency::Daily) return daily;
    std::vector<CsvPriceRow> bars;
    // Each row is compared with the last bar only, so unsorted rows would split a period into
    // several bars.
    for (const CsvPriceRow& row : daily) {
        if (!bars.empty() && PeriodStart(bars.back().prices.day, frequency) ==
                                 PeriodStart(row.prices.day, frequency)) {
            quotes::PriceRow& bar = bars.back().prices;
            const quotes::PriceRow& p = row.prices;
            // The finer of the two scales loses no digit: a high of 1135 (1 place) against 11362
            // (2 places) compares as 11350 and 11362.
            const int places = std::max(bar.places, p.places);
            bar.high =
                std::max(Scaled(bar.high, bar.places, places), Scaled(p.high, p.places, places));
            bar.low =
                std::min(Scaled(bar.low, bar.places, places), Scaled(p.low, p.places, places));
            bar.close = Scaled(p.close, p.places, places);
            // Set only after high and low are rescaled, since both still need the old places.
            bar.places = places;
            bar.volume += p.volume;
            continue;
        }
        // The bar keeps this first row's day and line, so a later import error names that line.
        bars.push_back(row);
    }
    return bars;
}

FetchedRows FetchRows(fetch::Fetcher& fetcher, const fetch::Request& request,
                      const CsvOptions& csv) {
    FetchedRows out;
    fetch::Request asked = request;
    out.built = !fetch::Offers(fetcher.source(), request.frequency);
    if (out.built) asked.frequency = fetch::Frequency::Daily;
    out.fetched = fetcher.fetch(asked);
    if (out.fetched.outcome != fetch::Outcome::Ok) return out;
    const std::string name = fetcher.source().name + ": " + request.symbol;
    std::vector<CsvPriceRow> rows;
    CsvProblem problem;
    if (!ReadCsvPrices(out.fetched.csv, name, csv, rows, out.reading, problem)) {
        out.fetched.outcome = fetch::Outcome::Refused;
        out.fetched.reason = "the answer does not read as the layout's CSV: " + problem.message();
        out.error = out.fetched.reason;
        return out;
    }
    const int32_t first = request.from ? DayOfYmd(*request.from) : INT32_MIN;
    const int32_t last = request.to ? DayOfYmd(*request.to) : INT32_MAX;
    std::vector<CsvPriceRow> kept;
    // Cutting comes before merging, so a range starting on a Wednesday gives a first weekly bar
    // without Monday and Tuesday.
    for (const CsvPriceRow& row : rows) {
        if (row.prices.day >= first && row.prices.day <= last) kept.push_back(row);
    }
    out.rows = PeriodRows(kept, request.frequency);
    if (out.rows.empty()) {
        out.fetched.outcome = fetch::Outcome::NoData;
        out.fetched.reason = "no data in the range asked";
    }
    return out;
}

bool FetchIntoTkr(fetch::Fetcher& fetcher, const fetch::Request& request, const std::string& issue,
                  const std::filesystem::path& tkrFolder, const ImportOptions& options,
                  FetchImport& result, const std::function<bool()>& stop) {
    result = {};
    result.symbol = request.symbol;
    result.issue = issue;
    FetchedRows rows = FetchRows(fetcher, request, options.csv);
    result.built = rows.built;
    result.outcome = rows.fetched.outcome;
    if (rows.fetched.outcome != fetch::Outcome::Ok) {
        result.message = fetcher.message(request, rows.fetched);
        return false;
    }
    const std::string source = fetcher.source().name + ": " + request.symbol;
    if (!ImportPriceRows(rows.rows, rows.reading, source, tkrFolder, issue, "", options,
                         result.import, stop)) {
        // A stop asked for during the import also ends here as Refused; `import.stopped` tells the
        // two apart.
        result.outcome = fetch::Outcome::Refused;
        result.message = result.import.error;
        return false;
    }
    return true;
}

}  // namespace exchange
