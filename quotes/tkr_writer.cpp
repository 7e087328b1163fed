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

void AppendRight(std::string& line, std::string_view text, size_t width) {
    if (text.size() < width) line.append(width - text.size(), ' ');
    line.append(text);
}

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

bool Usable(const PriceRow& row, std::string& date) {
    if (row.volume > kLargestVolume) return false;
    for (int64_t price : {row.high, row.low, row.close}) {
        if (price < 0 || price > kLargestPrice) return false;
    }
    return QuoteDateText(row.day, date);
}

bool HasControl(std::string_view text) {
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
    if (hundredths < 0) return false;
    text = std::to_string(hundredths / 100);
    if (const int64_t part = hundredths % 100; part != 0) {
        const int64_t divisor = std::gcd(part, int64_t{100});
        text += ' ';
        text += std::to_string(part / divisor);
        text += '/';
        text += std::to_string(100 / divisor);
    }
    return text.size() <= kPriceColumns;
}

bool ColumnPriceLine(const PriceRow& row, std::string& line) {
    std::string date, high, low, close;
    if (!Usable(row, date)) return false;
    if (!ColumnPriceText(row.high, high) || !ColumnPriceText(row.low, low) ||
        !ColumnPriceText(row.close, close)) {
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

bool DecimalPriceLine(const PriceRow& row, std::string& line) {
    std::string date;
    if (!Usable(row, date)) return false;
    line.clear();
    AppendRight(line, date, 8);
    line += ' ';
    AppendRight(line, std::to_string(row.volume), 12);
    line += "   ";
    AppendRight(line, DecimalPrice(row.high), kPriceColumns);
    line += "  ";
    AppendRight(line, DecimalPrice(row.low), kPriceColumns);
    line += "  ";
    AppendRight(line, DecimalPrice(row.close), kPriceColumns);
    return true;
}

bool PriceLineFor(const PriceRow& row, TableForm& form, std::string& line) {
    if (form == TableForm::Column && ColumnPriceLine(row, line)) return true;
    if (!DecimalPriceLine(row, line)) return false;
    form = TableForm::Decimal;
    return true;
}

}  // namespace quotes
