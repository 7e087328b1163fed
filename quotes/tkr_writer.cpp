#include "quotes/tkr_writer.h"

#include <cstdio>
#include <numeric>

#include "quotes/quote_date.h"

namespace quotes {

namespace {

constexpr std::string_view kHeadings =
    "  Date          Volume        High          Low         Close";
constexpr std::string_view kRule = "--------- ------------   ----------  ----------  ----------";

// Width of each price field of the column form.
constexpr size_t kPriceColumns = 10;

// Text wider than the field is appended whole, not cut, and would shift every later column;
// callers bound their values first.
void AppendRight(std::string& line, std::string_view text, size_t width) {
    if (text.size() < width) line.append(width - text.size(), ' ');
    line.append(text);
}

// A comma goes before a digit when the count of digits left is a multiple of three: 1234500 has
// six left at index 1 and three at index 4, giving 1,234,500.
std::string Grouped(uint64_t value) {
    std::string digits = std::to_string(value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string DecimalPrice(int64_t hundredths) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld.%02lld", static_cast<long long>(hundredths / 100),
                  static_cast<long long>(hundredths % 100));
    return buffer;
}

int64_t PowerOfTen(int places) {
    int64_t p = 1;
    for (int i = 0; i < places; ++i) p *= 10;
    return p;
}

bool Usable(const PriceRow& row, std::string& date) {
    if (row.volume > kLargestVolume || row.places < 0 || row.places > kMostPlaces) return false;
    // The largest price in the row's units: kLargestPrice hundredths.
    const int64_t largest = row.places >= 2 ? kLargestPrice * PowerOfTen(row.places - 2)
                                            : kLargestPrice / PowerOfTen(2 - row.places);
    for (int64_t price : {row.high, row.low, row.close}) {
        if (price < 0 || price > largest) return false;
    }
    return QuoteDateText(row.day, date);
}

bool HasControl(std::string_view text) {
    // Unsigned, so that bytes above 127 do not turn negative and pass for control characters.
    for (unsigned char c : text) {
        if (c < 32 || c == 127) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> NewTkrHeaderLines(std::string_view symbol, std::string_view fullName) {
    std::string header = "Cusip: n/a  ";
    if (!fullName.empty()) {
        header.append(fullName);
        header += "  ";
    }
    header += "Ticker: ";
    header.append(symbol);
    return {"", "", header, "", std::string(kHeadings), std::string(kRule)};
}

std::string IssueNamingProblem(std::string_view symbol, std::string_view fullName) {
    if (symbol.empty()) return "the symbol is empty";
    if (symbol.find_first_of(" :") != std::string_view::npos || HasControl(symbol)) {
        return "the symbol \"" + std::string(symbol) +
               "\" holds a blank, a colon or a control "
               "character";
    }
    if (fullName.find(':') != std::string_view::npos || HasControl(fullName)) {
        return "the full name \"" + std::string(fullName) +
               "\" holds a colon or a control "
               "character";
    }
    return {};
}

bool ColumnPriceText(int64_t hundredths, std::string& text) {
    return ColumnPriceText(hundredths, 2, text);
}

bool ColumnPriceText(int64_t units, int places, std::string& text) {
    if (units < 0 || places < 0 || places > kMostPlaces) return false;
    const int64_t one = PowerOfTen(places);
    text = std::to_string(units / one);
    if (const int64_t part = units % one; part != 0) {
        const int64_t divisor = std::gcd(part, one);
        text += ' ';
        text += std::to_string(part / divisor);
        text += '/';
        text += std::to_string(one / divisor);
    }
    return text.size() <= kPriceColumns;
}

bool HundredthsOf(const PriceRow& row, PriceRow& hundredths) {
    if (row.places < 0 || row.places > kMostPlaces) return false;
    hundredths = row;
    hundredths.places = 2;
    if (row.places <= 2) {
        const int64_t scale = PowerOfTen(2 - row.places);
        for (int64_t* p : {&hundredths.high, &hundredths.low, &hundredths.close}) *p *= scale;
        return true;
    }
    const int64_t scale = PowerOfTen(row.places - 2);
    for (int64_t* p : {&hundredths.high, &hundredths.low, &hundredths.close}) {
        if (*p % scale != 0) return false;
        *p /= scale;
    }
    return true;
}

bool ColumnPriceLine(const PriceRow& row, std::string& line) {
    std::string date, high, low, close;
    if (!Usable(row, date)) return false;
    if (!ColumnPriceText(row.high, row.places, high) ||
        !ColumnPriceText(row.low, row.places, low) ||
        !ColumnPriceText(row.close, row.places, close)) {
        return false;
    }
    line.clear();
    AppendRight(line, date, 8);
    line += ' ';
    AppendRight(line, Grouped(row.volume), 12);
    line += "   ";
    AppendRight(line, high, kPriceColumns);
    line += "  ";
    AppendRight(line, low, kPriceColumns);
    line += "  ";
    AppendRight(line, close, kPriceColumns);
    return true;
}

namespace {

// Thousandths of a price that a decimal-form line holds exactly: two
// decimals, or three below 10000; -1 for any other.
int64_t DecimalThousandths(int64_t units, int places) {
    if (places <= 3) return units * PowerOfTen(3 - places);
    const int64_t scale = PowerOfTen(places - 3);
    return units % scale == 0 ? units / scale : -1;
}

bool DecimalHeld(int64_t units, int places) {
    const int64_t thousandths = DecimalThousandths(units, places);
    return thousandths >= 0 && (thousandths % 10 == 0 || thousandths < 10'000'000);
}

std::string DecimalPrice(int64_t units, int places) {
    const int64_t thousandths = DecimalThousandths(units, places);
    if (thousandths % 10 == 0) return DecimalPrice(thousandths / 10);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld.%03lld", static_cast<long long>(thousandths / 1000),
                  static_cast<long long>(thousandths % 1000));
    return buffer;
}

}  // namespace

bool PriceHeldExactly(int64_t units, int places, TableForm form) {
    if (units < 0 || places < 0 || places > kMostPlaces) return false;
    // A column-form table turns to the decimal form for a price it cannot hold.
    if (DecimalHeld(units, places)) return true;
    std::string text;
    return form == TableForm::Column && ColumnPriceText(units, places, text);
}

bool DecimalPriceLine(const PriceRow& row, std::string& line) {
    std::string date;
    if (!Usable(row, date)) return false;
    for (int64_t price : {row.high, row.low, row.close}) {
        if (!DecimalHeld(price, row.places)) return false;
    }
    line.clear();
    AppendRight(line, date, 8);
    line += ' ';
    AppendRight(line, std::to_string(row.volume), 12);
    line += "   ";
    AppendRight(line, DecimalPrice(row.high, row.places), kPriceColumns);
    line += "  ";
    AppendRight(line, DecimalPrice(row.low, row.places), kPriceColumns);
    line += "  ";
    AppendRight(line, DecimalPrice(row.close, row.places), kPriceColumns);
    return true;
}

bool PriceLineFor(const PriceRow& row, TableForm& form, std::string& line) {
    if (form == TableForm::Column && ColumnPriceLine(row, line)) return true;
    if (!DecimalPriceLine(row, line)) return false;
    // Set only once the decimal line is built, so a row out of range in both forms leaves the
    // table's form unchanged.
    form = TableForm::Decimal;
    return true;
}

}  // namespace quotes
