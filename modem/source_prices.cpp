/*
 * Turns what a quote service returns into the lines of a printed price table. The function that
 * SourcePrices returns asks the fetcher for one symbol, maps the outcome to a kind of answer and,
 * when rows came, passes their prices to SourceTableLines. There a row is printed as it stands if
 * the column form holds its three prices exactly; otherwise they are brought to hundredths and the
 * row is tried once more. A row that still does not fit is left out, and closing lines count the
 * rounded prices and the days left out.
 */
#include "modem/source_prices.h"

#include <cctype>

#include "exchange/fetch_import.h"
#include "modem/calendar.h"
#include "modem/price_series.h"
#include "quotes/quote_date.h"
#include "quotes/tkr_writer.h"

namespace modem {

namespace {

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

fetch::Ymd FetchDate(int32_t day) {
    const Ymd d = DateOf(day);
    return {d.year, d.month, d.day};
}

// Brings a price of `places` decimals to two. Fewer places are padded: 1705 at one place becomes
// 17050. More are divided away, half up: 110371 at five places gives step 1000, quotient 110 and
// remainder 371, below 500, so 110; 1105 at three places leaves 5 of 10, so 111.
int64_t Hundredths(int64_t units, int places) {
    if (places <= 2) {
        for (int i = places; i < 2; ++i) units *= 10;
        return units;
    }
    int64_t step = 1;
    for (int i = 2; i < places; ++i) step *= 10;
    const int64_t down = units / step;
    return units % step >= (step + 1) / 2 ? down + 1 : down;
}

}  // namespace

SourceTable SourceTableLines(const std::string& source, const std::string& symbol,
                             Frequency frequency, const std::vector<quotes::PriceRow>& rows) {
    SourceTable table;
    const std::string ticker = Upper(symbol);
    table.lines = {
        "Cusip: n/a  " + ticker + "  Ticker: " + ticker,
        "Exchange: " + source + "     " + std::string(FrequencyName(frequency)) + " prices",
        "",
        "",
        "  Date          Volume        High          Low         Close",
        "--------- ------------   ----------  ----------  ----------",
    };
    for (const quotes::PriceRow& row : rows) {
        std::string line;
        if (quotes::PriceHeldExactly(row.high, row.places, quotes::TableForm::Column) &&
            quotes::PriceHeldExactly(row.low, row.places, quotes::TableForm::Column) &&
            quotes::PriceHeldExactly(row.close, row.places, quotes::TableForm::Column) &&
            quotes::ColumnPriceLine(row, line)) {
            table.lines.push_back(line);
            continue;
        }
        quotes::PriceRow rounded = row;
        // All three prices are rescaled, even one that would have fitted, because a row has a
        // single `places` for them all. Only the prices that did not fit are counted.
        for (int64_t* price : {&rounded.high, &rounded.low, &rounded.close}) {
            const int64_t before = *price;
            *price = Hundredths(*price, row.places);
            if (!quotes::PriceHeldExactly(before, row.places, quotes::TableForm::Column)) {
                ++table.rounded;
            }
        }
        rounded.places = 2;
        if (quotes::ColumnPriceLine(rounded, line)) {
            table.lines.push_back(line);
        } else {
            ++table.dropped;
        }
    }
    table.lines.push_back("");
    table.lines.push_back("Prices As Given by " + source);
    if (table.rounded != 0) {
        table.lines.push_back(std::to_string(table.rounded) + " price" +
                              (table.rounded == 1 ? "" : "s") + " rounded to hundredths");
    }
    if (table.dropped != 0) {
        table.lines.push_back(std::to_string(table.dropped) + " day" +
                              (table.dropped == 1 ? "" : "s") +
                              " left out: prices too large for the table");
    }
    return table;
}

PriceSource SourcePrices(const std::shared_ptr<fetch::Fetcher>& fetcher) {
    return [fetcher](const std::string& symbol, int32_t from, int32_t to, Frequency frequency) {
        IssueAnswer answer;
        const fetch::Frequency f = frequency == Frequency::Weekly    ? fetch::Frequency::Weekly
                                   : frequency == Frequency::Monthly ? fetch::Frequency::Monthly
                                                                     : fetch::Frequency::Daily;
        const fetch::Request request{symbol, FetchDate(from), FetchDate(to), f};
        const exchange::FetchedRows rows = exchange::FetchRows(*fetcher, request);
        switch (rows.fetched.outcome) {
            case fetch::Outcome::Ok:
                break;
            case fetch::Outcome::UnknownSymbol:
                answer.kind = IssueAnswer::UnknownSymbol;
                return answer;
            case fetch::Outcome::NoData:
                answer.kind = IssueAnswer::NoData;
                return answer;
            // Any other outcome is a failure, told in the fetcher's own words.
            default:
                answer.kind = IssueAnswer::Failed;
                answer.text = fetcher->message(request, rows.fetched);
                return answer;
        }
        std::vector<quotes::PriceRow> prices;
        prices.reserve(rows.rows.size());
        for (const exchange::CsvPriceRow& row : rows.rows) prices.push_back(row.prices);
        answer.kind = IssueAnswer::Table;
        // The counts are not passed on as numbers; the caller sees them only as the closing lines
        // of the table.
        answer.lines = SourceTableLines(fetcher->source().name, symbol, frequency, prices).lines;
        return answer;
    };
}

}  // namespace modem
