#include "exchange/csv_prices.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <optional>

#include "exchange/replace_file.h"
#include "quotes/quote_date.h"
#include "services/text.h"

namespace exchange {

namespace {

enum Column { kDate, kHigh, kLow, kClose, kVolume, kColumns };

// The header names of the columns read; others (Open, Adj Close, ...) are
// passed over.
constexpr std::array<std::string_view, kColumns> kColumnNames = {"date", "high", "low", "close",
                                                                 "volume"};

// A field without the blanks and tabs around it.
std::string_view Trimmed(std::string_view text) { return services::Trim(text, " \t"); }

std::string HeaderKey(std::string_view name) {
    std::string key;
    for (char c : Trimmed(name))
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// The rows that libcsv finds, each with the line it begins on. The content
// is fed one line at a time, so the line a row ends on is known.
struct Rows {
    struct Row {
        std::vector<std::string> fields;
        size_t line = 0;
    };
    std::vector<Row> rows;
    std::vector<std::string> fields;
    size_t line = 0;     // the line being fed
    size_t started = 0;  // the line the current row began on, 0 before its first field

    static void Field(void* data, size_t size, void* self) {
        auto& r = *static_cast<Rows*>(self);
        if (r.started == 0) r.started = r.line;
        r.fields.emplace_back(static_cast<const char*>(data), size);
    }
    static void End(int, void* self) {
        auto& r = *static_cast<Rows*>(self);
        r.rows.push_back({std::move(r.fields), r.started == 0 ? r.line : r.started});
        r.fields.clear();
        r.started = 0;
    }
};

// The separator: the semicolon when the first line holds more of them than
// commas (outside quotes).
char Separator(std::string_view firstLine) {
    size_t commas = 0, semicolons = 0;
    bool quoted = false;
    for (char c : firstLine) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        commas += c == ',';
        semicolons += c == ';';
    }
    return semicolons > commas ? ';' : ',';
}

bool ParseVolume(std::string_view text, char point, uint64_t& volume) {
    int64_t hundredths = 0;
    // "1234" or "1234.0": a whole number.
    if (!ParseHundredths(text, point, hundredths) || hundredths % 100 != 0) return false;
    volume = static_cast<uint64_t>(hundredths / 100);
    return true;
}

}  // namespace

std::string CsvProblem::message() const {
    if (line == 0) return file + ": " + text;
    return file + ":" + std::to_string(line) + ": " + text;
}

bool ParseHundredths(std::string_view text, char point, int64_t& hundredths) {
    text = Trimmed(text);
    int64_t whole = 0;
    size_t i = 0, digits = 0;
    constexpr int64_t kMostWhole = 100'000'000'000;  // beyond any price or volume
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        whole = whole * 10 + (text[i] - '0');
        if (whole >= kMostWhole) return false;
    }
    int fraction = 0, fractionDigits = 0;
    bool roundUp = false;
    if (i < text.size() && text[i] == point) {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
            if (fractionDigits < 2) {
                fraction = fraction * 10 + (text[i] - '0');
            } else if (fractionDigits == 2) {
                roundUp = text[i] >= '5';
            }
            ++fractionDigits;
        }
    }
    if (digits == 0 || i != text.size()) return false;
    while (fractionDigits < 2) {
        fraction *= 10;
        ++fractionDigits;
    }
    hundredths = whole * 100 + fraction + (roundUp ? 1 : 0);
    return true;
}

bool ReadCsvPrices(std::string_view content, const std::string& fileName,
                   std::vector<CsvPriceRow>& out, CsvProblem& problem) {
    auto refuse = [&](size_t line, std::string text) {
        problem = {fileName, line, std::move(text)};
        return false;
    };
    if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
    const char separator = Separator(content.substr(0, content.find('\n')));
    const char point = separator == ';' ? ',' : '.';

    csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) return refuse(0, "out of memory");
    csv_set_delim(&parser, static_cast<unsigned char>(separator));
    Rows rows;
    bool parsed = true;
    while (!content.empty() && parsed) {
        const size_t end = content.find('\n');
        const std::string_view line =
            end == std::string_view::npos ? content : content.substr(0, end + 1);
        ++rows.line;
        parsed = csv_parse(&parser, line.data(), line.size(), Rows::Field, Rows::End, &rows) ==
                 line.size();
        content.remove_prefix(line.size());
    }
    if (parsed) parsed = csv_fini(&parser, Rows::Field, Rows::End, &rows) == 0;
    const std::string why = parsed ? "" : csv_strerror(csv_error(&parser));
    csv_free(&parser);
    if (!parsed) {
        return refuse(rows.line,
                      "cannot be read as CSV here (" + why +
                          "): a quote that is not closed, or text after a closing quote");
    }
    if (rows.rows.empty()) return refuse(0, "empty: no header row");

    // The header names the columns.
    const Rows::Row& header = rows.rows.front();
    std::array<std::optional<size_t>, kColumns> index;
    for (size_t f = 0; f < header.fields.size(); ++f) {
        const std::string key = HeaderKey(header.fields[f]);
        for (size_t c = 0; c < kColumns; ++c) {
            if (key != kColumnNames[c]) continue;
            if (index[c]) return refuse(header.line, "two columns named \"" + key + "\"");
            index[c] = f;
        }
    }
    std::string missing;
    for (size_t c = 0; c < kColumns; ++c) {
        if (!index[c]) missing += (missing.empty() ? "" : ", ") + std::string(kColumnNames[c]);
    }
    if (!missing.empty()) {
        return refuse(header.line,
                      "the header row has no column " + missing +
                          " (it needs Date, High, Low, Close and Volume, in any order)");
    }

    std::vector<CsvPriceRow> read;
    for (size_t r = 1; r < rows.rows.size(); ++r) {
        const Rows::Row& row = rows.rows[r];
        if (row.fields.size() == 1 && Trimmed(row.fields[0]).empty()) continue;  // a blank line
        if (row.fields.size() != header.fields.size()) {
            return refuse(row.line, std::to_string(row.fields.size()) +
                                        " fields where the header row has " +
                                        std::to_string(header.fields.size()));
        }
        auto field = [&](Column c) { return Trimmed(row.fields[*index[c]]); };
        CsvPriceRow price;
        price.line = row.line;
        const std::string_view date = field(kDate);
        if (!quotes::IsoDateDay(date, price.prices.day)) {
            return refuse(row.line, "the date \"" + std::string(date) +
                                        "\" is not a date of the form YYYY-MM-DD");
        }
        const quotes::CalendarDate calendar = quotes::CalendarOf(price.prices.day);
        if (calendar.year < quotes::kFirstWindowYear || calendar.year > quotes::kLastWindowYear) {
            return refuse(row.line, "the date " + std::string(date) +
                                        " lies outside 1950-2049, which a price line's "
                                        "two-digit year cannot tell");
        }
        const std::pair<Column, int64_t*> prices[] = {
            {kHigh, &price.prices.high}, {kLow, &price.prices.low}, {kClose, &price.prices.close}};
        for (const auto& [column, value] : prices) {
            const std::string_view text = field(column);
            const std::string name(kColumnNames[column]);
            if (text.empty()) return refuse(row.line, "no " + name + " price");
            if (!ParseHundredths(text, point, *value)) {
                return refuse(row.line, "the " + name + " price \"" + std::string(text) +
                                            "\" is not a number");
            }
            if (*value > quotes::kLargestPrice) {
                return refuse(row.line, "the " + name + " price " + std::string(text) +
                                            " is above 99999.99, more than a price record holds");
            }
        }
        const std::string_view volume = field(kVolume);
        if (volume.empty()) return refuse(row.line, "no volume");
        if (!ParseVolume(volume, point, price.prices.volume)) {
            return refuse(row.line,
                          "the volume \"" + std::string(volume) + "\" is not a whole number");
        }
        if (price.prices.volume > quotes::kLargestVolume) {
            return refuse(row.line, "the volume " + std::string(volume) +
                                        " has more than the nine digits a price line holds");
        }
        read.push_back(price);
    }

    std::stable_sort(read.begin(), read.end(), [](const CsvPriceRow& a, const CsvPriceRow& b) {
        return a.prices.day < b.prices.day;
    });
    out.clear();
    for (const CsvPriceRow& row : read) {
        if (!out.empty() && out.back().prices.day == row.prices.day) {
            const quotes::PriceRow& a = out.back().prices;
            const quotes::PriceRow& b = row.prices;
            if (a.volume == b.volume && a.high == b.high && a.low == b.low && a.close == b.close) {
                continue;
            }
            return refuse(row.line, "the date " + quotes::IsoDate(b.day) +
                                        " is given again with other prices (first on line " +
                                        std::to_string(out.back().line) + ")");
        }
        out.push_back(row);
    }
    return true;
}

bool ReadCsvPriceFile(const std::filesystem::path& file, std::vector<CsvPriceRow>& rows,
                      CsvProblem& problem) {
    std::string content, error;
    if (!ReadWholeFile(file, content, error)) {
        problem = {file.string(), 0, error.substr(file.string().size() + 2)};
        return false;
    }
    return ReadCsvPrices(content, file.string(), rows, problem);
}

}  // namespace exchange
