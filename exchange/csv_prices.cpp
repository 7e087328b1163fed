/*
 * Turns the text of a CSV price table into price rows sorted by day, with integer prices, or
 * refuses it with a file, line and reason. ReadCsvPrices splits the text with libcsv, maps header
 * names to columns, then settles one decimal sign and one date order for the whole file before it
 * converts a row. The conversion goes through ParseDecimal and DayOfFields, so those two choices
 * must be made first. Rows gather in a local list, which is sorted and freed of repeated days
 * before it reaches the caller. ReadCsvPriceFile does the same for a file on disk.
 */
#include "exchange/csv_prices.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <optional>

#include "exchange/csv_rows.h"
#include "host/replace_file.h"
#include "quotes/quote_date.h"
#include "services/date.h"

namespace exchange {

namespace {

// The values index kColumnTitles and the per-row arrays, so the titles must keep this order.
// kColumns is the count and must stay last.
enum Column { kDate, kHigh, kLow, kClose, kAdjusted, kVolume, kColumns };

// The header names of each column read, lower case, without the asterisks
// some sites put behind a name (Close*, Adj Close**). Other columns (Open,
// Change %, ...) are passed over.
struct ColumnName {
    Column column;
    std::string_view name;
};
// The names are compared with the result of HeaderKey, so an entry with a capital or a closing
// asterisk would never match. A name may stand here only once: the search goes on after a match,
// and a second entry for the same column would be refused as a repeated column.
constexpr ColumnName kColumnNames[] = {
    {kDate, "date"},
    {kDate, "timestamp"},
    {kDate, "datetime"},
    {kHigh, "high"},
    {kLow, "low"},
    {kClose, "close"},
    {kClose, "close/last"},
    {kClose, "last"},
    {kClose, "price"},
    {kClose, "close price"},
    {kClose, "last price"},
    {kAdjusted, "adj close"},
    {kAdjusted, "adj. close"},
    {kAdjusted, "adjusted close"},
    {kAdjusted, "adj_close"},
    {kAdjusted, "adjclose"},
    {kAdjusted, "adjusted_close"},
    {kVolume, "volume"},
    {kVolume, "vol."},
    {kVolume, "vol"},
};
// Indexed by Column and used for the wording of refusals only, not for matching headers.
constexpr std::array<std::string_view, kColumns> kColumnTitles = {"date",  "high",      "low",
                                                                  "close", "adj close", "volume"};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A field without the blanks, tabs and no-break spaces around it.
std::string_view Trimmed(std::string_view text) {
    // Blanks and the UTF-8 no-break spaces.
    for (;;) {
        if (!text.empty() && IsBlank(text.front())) {
            text.remove_prefix(1);
        } else if (text.starts_with("\xC2\xA0")) {
            text.remove_prefix(2);
        } else if (text.starts_with("\xE2\x80\xAF")) {
            text.remove_prefix(3);
        } else {
            break;
        }
    }
    for (;;) {
        if (!text.empty() && IsBlank(text.back())) {
            text.remove_suffix(1);
        } else if (text.ends_with("\xC2\xA0")) {
            text.remove_suffix(2);
        } else if (text.ends_with("\xE2\x80\xAF")) {
            text.remove_suffix(3);
        } else {
            break;
        }
    }
    return text;
}

std::string Lower(std::string_view text) {
    std::string s;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which UTF-8 bytes have where char is signed.
    for (char c : text) s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Trims twice because a blank may stand before the asterisks: "Adj Close **" loses the asterisks,
// then the blank, and becomes "adj close".
std::string HeaderKey(std::string_view name) {
    name = Trimmed(name);
    while (!name.empty() && name.back() == '*') name.remove_suffix(1);
    return Lower(Trimmed(name));
}

// A field that stands for no value: empty, null, - or n/a.
bool NoValue(std::string_view text) {
    // Zero is a value here: a price of "0" goes on to the number parser.
    const std::string key = Lower(Trimmed(text));
    return key.empty() || key == "null" || key == "-" || key == "n/a" || key == "nan";
}

// A price without the currency sign before or after it.
std::string_view WithoutCurrency(std::string_view text) {
    text = Trimmed(text);
    // "US$" must come before "$": with "$" first, "12 US$" would become "12 US", which is no
    // number. One sign is removed at most.
    for (std::string_view sign : {"US$", "$", "\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA5"}) {
        if (text.starts_with(sign)) return Trimmed(text.substr(sign.size()));
        if (text.ends_with(sign)) return Trimmed(text.substr(0, text.size() - sign.size()));
    }
    return text;
}

// The separator: the one of comma, semicolon and tab that the first line
// holds most of (outside quotes); the comma when it holds none.
char Separator(std::string_view firstLine) {
    // A tie between commas and semicolons goes to the comma, and the tab must beat both. In
    // Date;"Close, last";Volume the quoted comma does not count, so the semicolon wins with 2 to
    // 0.
    size_t commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (char c : firstLine) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        commas += c == ',';
        semicolons += c == ';';
        tabs += c == '\t';
    }
    if (tabs > commas && tabs > semicolons) return '\t';
    return semicolons > commas ? ';' : ',';
}

// The decimal sign a price text shows: its last comma or full stop, when
// the digits after it are not a group of three (which could be thousands);
// 0 when it shows none.
char DecimalSignShown(std::string_view text) {
    // Traced: "1,234.56" has two digits after its last sign and gives the full stop. "1,234.567"
    // has three, but its first sign differs from the last, so the full stop is the decimal sign
    // again.
    const size_t at = text.find_last_of(".,");
    if (at == std::string_view::npos) return 0;
    size_t digits = 0;
    for (size_t i = at + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++digits;
    if (digits == 3) {
        const size_t first = text.find_first_of(".,");
        if (first == at) return 0;                                        // 1,234 or 1.234
        // A sign that occurs twice can only group thousands, so the other one must be the decimal
        // sign: "1,234,567" gives the full stop.
        if (text[first] == text[at]) return text[at] == ',' ? '.' : ',';  // 1,234,567
    }
    return text[at];
}

// int64_t holds powers up to 10^18. ParseVolume and ReadCsvPrices check the number of places
// before they ask for the power.
int64_t PowerOfTen(int places) {
    int64_t p = 1;
    for (int i = 0; i < places; ++i) p *= 10;
    return p;
}

// A volume: a whole number, perhaps with a suffix K, M or B.
bool ParseVolume(std::string_view text, char point, uint64_t& volume) {
    text = Trimmed(text);
    int64_t multiplier = 1;
    if (!text.empty()) {
        switch (text.back()) {
            case 'k':
            case 'K':
                multiplier = 1'000;
                break;
            case 'm':
            case 'M':
                multiplier = 1'000'000;
                break;
            case 'b':
            case 'B':
                multiplier = 1'000'000'000;
                break;
            default:
                break;
        }
        if (multiplier != 1) text.remove_suffix(1);
    }
    int64_t units = 0;
    int places = 0;
    if (!ParseDecimal(text, point, units, places)) return false;
    constexpr int64_t kMost = 1'000'000'000'000;  // beyond any volume a line holds
    // With at most 9 places part stays below 10^9, and the multiplier is at most 10^9, so their
    // product fits int64_t.
    if (places > 9) return false;
    const int64_t one = PowerOfTen(places);
    // Compares by division so that nothing can overflow. A volume this large is capped and still
    // counts as parsed, which leaves the verdict to the caller's comparison with kLargestVolume.
    if (units / one >= kMost / multiplier) {
        volume = static_cast<uint64_t>(kMost);
        return true;
    }
    // units * multiplier / 10^places, a whole number.
    const int64_t whole = units / one, part = units % one;
    const int64_t partScaled = part * multiplier;  // below 10^18
    // A remainder means that the volume is no whole number: "1.2345K" is 1234.5 and is refused
    // rather than rounded.
    if (partScaled % one != 0) return false;
    volume = static_cast<uint64_t>(whole * multiplier + partScaled / one);
    return true;
}

// The fields of a date that is not ISO, as written.
struct DateFields {
    // kIso stands for a four-digit year in front, whichever separator follows. kOrdered (with - or
    // /) and kDotted leave open which field is the day, the month or the year.
    enum Kind { kNone, kIso, kCompact, kOrdered, kDotted } kind = kNone;
    int value[3] = {0, 0, 0};
    // The width of each field as written, which tells a two-digit year from a four-digit one.
    size_t digits[3] = {0, 0, 0};
};

// Reads up to three fields of digits separated by `separator`.
bool ReadFields(std::string_view text, char separator, DateFields& f) {
    size_t n = 0;
    size_t i = 0;
    while (n < 3) {
        size_t digits = 0;
        int value = 0;
        // Stopping after five digits keeps the value within int. A longer run fails at the
        // separator test or at the final length test, since its next digit is neither a separator
        // nor the end.
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 5; ++i, ++digits) {
            value = value * 10 + (text[i] - '0');
        }
        if (digits == 0) return false;
        f.value[n] = value;
        f.digits[n] = digits;
        ++n;
        if (n == 3) break;
        if (i >= text.size() || text[i] != separator) return false;
        ++i;
    }
    return i == text.size();
}

DateFields DateFieldsOf(std::string_view text) {
    text = Trimmed(text);
    // A time after the date (2024-01-02 00:00:00, 2024-01-02T16:00:00Z) is
    // passed over.
    if (const size_t cut = text.find_first_of(" T"); cut != std::string_view::npos) {
        text = text.substr(0, cut);
    }
    // Returned with kind kNone when no form fits; DayOfFields turns that into a refusal.
    DateFields f;
    if (text.size() == 8 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        f.kind = DateFields::kCompact;
        // std::stoi cannot throw here, because the text has just been found to be eight digits.
        f.value[0] = std::stoi(std::string(text.substr(0, 4)));
        f.value[1] = std::stoi(std::string(text.substr(4, 2)));
        f.value[2] = std::stoi(std::string(text.substr(6, 2)));
        f.digits[0] = 4;
        f.digits[1] = f.digits[2] = 2;
        return f;
    }
    for (char separator : {'-', '/', '.'}) {
        DateFields g;
        if (!ReadFields(text, separator, g)) continue;
        // Fields of one or two digits, the year of two or four.
        auto yearDigits = [](size_t d) { return d == 2 || d == 4; };
        if (g.digits[0] == 4) {
            // The text did split at this separator, so wrong field widths settle that it is no
            // date and the other separators are not tried.
            if (g.digits[1] > 2 || g.digits[2] > 2) return f;
            g.kind = DateFields::kIso;
        } else {
            if (g.digits[0] > 2 || g.digits[1] > 2 || !yearDigits(g.digits[2])) return f;
            g.kind = separator == '.' ? DateFields::kDotted : DateFields::kOrdered;
        }
        return g;
    }
    return f;
}

int FullYear(int value, size_t digits) {
    return digits == 2 ? services::CenturyYear(value) : value;
}

// The day of a date's fields in the order given; false when there is no such day.
bool DayOfFields(const DateFields& f, DateOrder order, int32_t& day) {
    quotes::CalendarDate date;
    switch (f.kind) {
        case DateFields::kNone:
            return false;
        case DateFields::kIso:
        case DateFields::kCompact:
            date = {f.value[0], f.value[1], f.value[2]};
            break;
        case DateFields::kOrdered:
        case DateFields::kDotted:
            if (order == DateOrder::Mdy) {
                date = {FullYear(f.value[2], f.digits[2]), f.value[0], f.value[1]};
            } else if (order == DateOrder::Dmy) {
                date = {FullYear(f.value[2], f.digits[2]), f.value[1], f.value[0]};
            } else {
                // Year first: the first field is the year, of two digits here.
                if (f.digits[0] != 2 || f.digits[2] > 2) return false;
                date = {FullYear(f.value[0], f.digits[0]), f.value[1], f.value[2]};
            }
            break;
    }
    return quotes::DayOf(date, day);
}

constexpr std::string_view kDateForms =
    "YYYY-MM-DD, MM/DD/YYYY, DD/MM/YYYY, DD.MM.YYYY or YYYYMMDD";

std::string OrderName(DateOrder order) {
    switch (order) {
        case DateOrder::Mdy:
            return "month first (--date-order mdy)";
        case DateOrder::Dmy:
            return "day first (--date-order dmy)";
        case DateOrder::Ymd:
            return "year first (--date-order ymd)";
        case DateOrder::Unset:
            break;
    }
    return "";
}

// Units of `places` as units of `wanted` (at least as many places).
int64_t Scaled(int64_t units, int places, int wanted) {
    return units * PowerOfTen(wanted - places);
}

}  // namespace

std::string CsvProblem::message() const {
    if (line == 0) return file + ": " + text;
    return file + ":" + std::to_string(line) + ": " + text;
}

// With a full stop as point, "1,234.50" is read as 123450 units with 2 places and leaves as 12345
// with 1 place. No sign is accepted, so negative numbers fail. ".5" and "5." both pass, as one
// digit on either side is enough. The outputs are overwritten even when the result is false.
bool ParseDecimal(std::string_view text, char point, int64_t& units, int& places) {
    text = Trimmed(text);
    const char group = point == '.' ? ',' : '.';
    units = 0;
    places = 0;
    size_t i = 0, digits = 0, significant = 0;
    // The digits before the point, perhaps grouped by thousands.
    size_t run = 0, groups = 0;
    char separator = 0;
    auto take = [&](char c) {
        // Leading zeros do not count as significant. The limit of 18 significant digits keeps
        // units below 10^18, within int64_t.
        if (units != 0 || c != '0') ++significant;
        units = units * 10 + (c - '0');
        ++digits;
    };
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (significant >= 18) return false;
            take(c);
            ++run;
            continue;
        }
        const bool grouping = c == group || c == '\'' || c == ' ';
        // The first separator met binds the rest of the number. Another character ends the whole
        // part, and unless it is the decimal sign the length test below refuses the text.
        if (!grouping || (separator != 0 && c != separator)) break;
        // A separator after one to three digits, then groups of three.
        if (run == 0 || run > 3 || (groups > 0 && run != 3)) return false;
        separator = c;
        ++groups;
        run = 0;
    }
    // The loop checks a group only when another separator follows, so the last group is checked
    // here: "1,23" fails.
    if (groups > 0 && run != 3) return false;
    if (i < text.size() && text[i] == point) {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (significant >= 18) return false;
            take(text[i]);
            ++places;
        }
    }
    if (digits == 0 || i != text.size()) return false;
    // Dropping closing zeros makes places the decimals really needed, so that 12.500 does not
    // count as three when the caller limits or compares them.
    while (places > 0 && units % 10 == 0) {
        units /= 10;
        --places;
    }
    return true;
}

bool ParseHundredths(std::string_view text, char point, int64_t& hundredths) {
    int64_t units = 0;
    int places = 0;
    if (!ParseDecimal(text, point, units, places)) return false;
    if (places <= 2) {
        hundredths = Scaled(units, places, 2);
        return true;
    }
    // Rounds half up: "12.345" gives 12345 units with 3 places, one is 10, and 1234 with remainder
    // 5 becomes 1235.
    const int64_t one = PowerOfTen(places - 2);
    hundredths = units / one + (units % one >= one / 2 ? 1 : 0);
    return true;
}

// Reads with the default options and drops the notes on skipped and scaled rows.
bool ReadCsvPrices(std::string_view content, const std::string& fileName,
                   std::vector<CsvPriceRow>& rows, CsvProblem& problem) {
    CsvReading reading;
    return ReadCsvPrices(content, fileName, {}, rows, reading, problem);
}

bool ReadCsvPrices(std::string_view content, const std::string& fileName, const CsvOptions& options,
                   std::vector<CsvPriceRow>& out, CsvReading& reading, CsvProblem& problem) {
    // Returns false so that a refusal is a single return statement at the place where it is found.
    auto refuse = [&](size_t line, std::string text) {
        problem = {fileName, line, std::move(text)};
        return false;
    };
    reading = {};
    // A UTF-8 byte order mark would otherwise stick to the first header name and keep it from
    // matching.
    if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
    const char separator = Separator(content.substr(0, content.find('\n')));

    csv_parser parser;
    // The strict flags make libcsv report stray quotes and a quote still open at the end, instead
    // of accepting them as text.
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) return refuse(0, "out of memory");
    csv_set_delim(&parser, static_cast<unsigned char>(separator));
    CsvRows rows;
    bool parsed = true;
    while (!content.empty() && parsed) {
        const size_t end = content.find('\n');
        const std::string_view line =
            end == std::string_view::npos ? content : content.substr(0, end + 1);
        // The text goes in line by line so that refusals can name the line. The count moves on
        // before the parse, because the callbacks run inside it; libcsv keeps its state between
        // calls, so a quoted field may span lines.
        ++rows.line;
        parsed = csv_parse(&parser, line.data(), line.size(), CsvRows::Field, CsvRows::End,
                           &rows) == line.size();
        content.remove_prefix(line.size());
    }
    // Completes a last row that has no line break behind it.
    if (parsed) parsed = csv_fini(&parser, CsvRows::Field, CsvRows::End, &rows) == 0;
    // The error is read out of the parser, so this must come before csv_free.
    const std::string why = parsed ? "" : csv_strerror(csv_error(&parser));
    csv_free(&parser);
    if (!parsed) {
        return refuse(rows.line,
                      "cannot be read as CSV here (" + why +
                          "): a quote that is not closed, or text after a closing quote");
    }
    if (rows.rows.empty()) return refuse(0, "empty: no header row");

    // The header names the columns.
    const CsvRows::Row& header = rows.rows.front();
    std::array<std::optional<size_t>, kColumns> index;
    for (size_t f = 0; f < header.fields.size(); ++f) {
        const std::string key = HeaderKey(header.fields[f]);
        for (const ColumnName& name : kColumnNames) {
            if (name.name != key) continue;
            const size_t c = name.column;
            // Two names of one column, such as Close and Last, would leave it open which one to
            // take.
            if (index[c]) {
                return refuse(header.line, "two columns of the " + std::string(kColumnTitles[c]) +
                                               " (\"" + std::string(header.fields[*index[c]]) +
                                               "\" and \"" + std::string(header.fields[f]) + "\")");
            }
            index[c] = f;
        }
    }
    if (!index[kDate] || !index[kClose]) {
        return refuse(header.line,
                      std::string("the header row has no column ") +
                          (!index[kDate] ? "date" : "close") +
                          " (it needs Date and Close, Close/Last, Last or Price; High, Low and "
                          "Volume as they come, in any order)");
    }
    // High and low come as a pair: the later steps test kHigh alone and then use both.
    if (index[kHigh].has_value() != index[kLow].has_value()) {
        return refuse(header.line, std::string("the header row has a column ") +
                                       (index[kHigh] ? "high but no low" : "low but no high"));
    }
    if (options.adjusted && !index[kAdjusted]) {
        return refuse(header.line,
                      "the header row has no column Adj Close, which --adjusted takes as the "
                      "close");
    }
    // The columns that must hold a number in a row. Adj Close is among them only when asked for,
    // so its content is otherwise never parsed. The order also decides which bad price is reported
    // first.
    std::vector<Column> priceColumns = {kClose};
    if (index[kHigh]) priceColumns.insert(priceColumns.begin(), {kHigh, kLow});
    if (options.adjusted) priceColumns.push_back(kAdjusted);

    // The rows that are no blank lines; each has as many fields as the header.
    std::vector<const CsvRows::Row*> data;
    for (size_t r = 1; r < rows.rows.size(); ++r) {
        const CsvRows::Row& row = rows.rows[r];
        // Comes before the field count, which would refuse the row. A one-field row can hold no
        // data, as the header has at least a date and a close.
        if (row.fields.size() == 1 && Trimmed(row.fields[0]).empty()) continue;  // a blank line
        if (row.fields.size() != header.fields.size()) {
            return refuse(row.line, std::to_string(row.fields.size()) +
                                        " fields where the header row has " +
                                        std::to_string(header.fields.size()));
        }
        data.push_back(&row);
    }
    // Only for columns the header has: the index is read without a test.
    auto field = [&](const CsvRows::Row& row, Column c) { return Trimmed(row.fields[*index[c]]); };

    // The decimal sign, as the prices show it.
    char point = 0;
    for (const CsvRows::Row* row : data) {
        for (Column c : priceColumns) {
            // The first price that shows a sign decides for the file. Prices like "1,234" show
            // none and the search goes on; a later price that contradicts the choice fails in
            // ParseDecimal or is read with that sign as grouping.
            if (const char shown = DecimalSignShown(WithoutCurrency(field(*row, c)))) {
                point = shown;
                break;
            }
        }
        if (point != 0) break;
    }
    // No price tells, so the separator does: files separated by semicolons commonly write the
    // decimal comma.
    if (point == 0) point = separator == ';' ? ',' : '.';

    // The order of the dates that are not ISO: given, else by a day above 12.
    DateOrder order = options.order;
    std::vector<DateFields> dates;
    dates.reserve(data.size());
    size_t monthFirst = 0, dayFirst = 0, open = 0;  // the line that shows it
    for (const CsvRows::Row* row : data) {
        // One entry for each data row, added before the continue below, so that dates[r] belongs
        // to data[r].
        dates.push_back(DateFieldsOf(field(*row, kDate)));
        const DateFields& f = dates.back();
        if (f.kind != DateFields::kOrdered || options.order != DateOrder::Unset) continue;
        // 01/31/2024 proves month first and 31/01/2024 day first. Zero can mean "not seen" because
        // line numbers start at 1.
        if (f.value[1] > 12 && monthFirst == 0) monthFirst = row->line;
        if (f.value[0] > 12 && dayFirst == 0) dayFirst = row->line;
        if (open == 0) open = row->line;
    }
    if (order == DateOrder::Unset && open != 0) {
        if (monthFirst != 0 && dayFirst != 0) {
            // Both are first sightings, so the later line is where the contradiction appears.
            return refuse(std::max(monthFirst, dayFirst),
                          "the dates are month first on line " + std::to_string(monthFirst) +
                              " and day first on line " + std::to_string(dayFirst) +
                              ": give --date-order mdy|dmy|ymd");
        }
        if (monthFirst == 0 && dayFirst == 0) {
            const CsvRows::Row* first = data[0];
            for (size_t r = 0; r < data.size(); ++r) {
                if (dates[r].kind == DateFields::kOrdered) {
                    first = data[r];
                    break;
                }
            }
            return refuse(open, "the date \"" + std::string(field(*first, kDate)) +
                                    "\" can be month first or day first, and no day above 12 "
                                    "in the file tells which: give --date-order mdy|dmy|ymd");
        }
        order = monthFirst != 0 ? DateOrder::Mdy : DateOrder::Dmy;
    }

    std::vector<CsvPriceRow> read;
    for (size_t r = 0; r < data.size(); ++r) {
        const CsvRows::Row& row = *data[r];
        CsvPriceRow price;
        price.line = row.line;
        const std::string_view date = field(row, kDate);
        const DateFields& f = dates[r];
        // Dotted dates did not take part in the search above; without a given order they are day
        // first, so 01.02.2024 is 1 February.
        const DateOrder used = f.kind == DateFields::kDotted && options.order == DateOrder::Unset
                                   ? DateOrder::Dmy
                                   : order;
        if (!DayOfFields(f, used, price.prices.day)) {
            if (f.kind == DateFields::kOrdered || f.kind == DateFields::kDotted) {
                return refuse(row.line, "the date \"" + std::string(date) +
                                            "\" is no date when read " + OrderName(used));
            }
            return refuse(row.line, "the date \"" + std::string(date) + "\" is not a date (" +
                                        std::string(kDateForms) + ")");
        }
        const quotes::CalendarDate calendar = quotes::CalendarOf(price.prices.day);
        if (calendar.year < quotes::kFirstWindowYear || calendar.year > quotes::kLastWindowYear) {
            return refuse(row.line, "the date " + std::string(date) +
                                        " lies outside 1950-2049, which a price line's "
                                        "two-digit year cannot tell");
        }

        // The prices, exactly; a row without them is skipped.
        bool missing = false;
        // The date has been checked by now, so a bad date is refused even in a row without prices.
        for (Column c : priceColumns) missing |= NoValue(field(row, c));
        if (missing) {
            reading.withoutPrices.push_back(row.line);
            continue;
        }
        int64_t units[kColumns] = {};
        int places[kColumns] = {};
        // Prices are stored with at least two decimals, and with more when a price of the row
        // needs them.
        int most = 2;
        for (Column c : priceColumns) {
            const std::string_view text = WithoutCurrency(field(row, c));
            const std::string name(kColumnTitles[c]);
            if (!ParseDecimal(text, point, units[c], places[c])) {
                return refuse(row.line, "the " + name + " price \"" + std::string(field(row, c)) +
                                            "\" is not a number");
            }
            if (places[c] > quotes::kMostPlaces) {
                return refuse(row.line, "the " + name + " price " + std::string(text) +
                                            " has more than " +
                                            std::to_string(quotes::kMostPlaces) + " decimals");
            }
            // kLargestPrice is in hundredths. The first test compares whole parts and so bounds
            // the units before Scaled multiplies them; the second compares exactly, which settles
            // prices whose whole part equals the limit's.
            if (units[c] / PowerOfTen(places[c]) > quotes::kLargestPrice / 100 ||
                Scaled(units[c], places[c], quotes::kMostPlaces) >
                    quotes::kLargestPrice * PowerOfTen(quotes::kMostPlaces - 2)) {
                return refuse(row.line, "the " + name + " price " + std::string(text) +
                                            " is above 99999.99, more than a price record holds");
            }
            most = std::max(most, places[c]);
        }
        // A close of 100 with an adjusted close of 50 turns a high of 110 into 110 * 50 / 100 =
        // 55.00. The close itself takes the adjusted value with its own decimals and is not
        // rounded.
        if (options.adjusted) {
            // Adj Close is the close; high and low scaled by Adj Close / Close,
            // to hundredths, half up.
            const long double factor = static_cast<long double>(units[kAdjusted]) /
                                       static_cast<long double>(PowerOfTen(places[kAdjusted]));
            const long double close = static_cast<long double>(units[kClose]) /
                                      static_cast<long double>(PowerOfTen(places[kClose]));
            if (index[kHigh]) {
                if (close == 0) {
                    return refuse(row.line, "the close is 0: no factor to scale high and low by");
                }
                for (Column c : {kHigh, kLow}) {
                    const long double value = static_cast<long double>(units[c]) /
                                              static_cast<long double>(PowerOfTen(places[c]));
                    const long double scaled = value * factor / close * 100.0L + 0.5L;
                    if (scaled > static_cast<long double>(quotes::kLargestPrice)) {
                        return refuse(row.line, "the " + std::string(kColumnTitles[c]) +
                                                    " price scaled by the adjusted close is "
                                                    "above 99999.99, more than a price record "
                                                    "holds");
                    }
                    units[c] = static_cast<int64_t>(scaled);
                    places[c] = 2;
                    // Counts single prices, so a row with high and low adds two.
                    reading.scaled += 1;
                }
            }
            units[kClose] = units[kAdjusted];
            places[kClose] = places[kAdjusted];
            // Counted afresh, since high and low now have two places and the decimals of the
            // replaced close no longer matter.
            most = 2;
            for (Column c : {kHigh, kLow, kClose}) most = std::max(most, places[c]);
        }
        // Must follow the adjustment, so that high and low copy the adjusted close.
        if (!index[kHigh]) {
            for (Column c : {kHigh, kLow}) {
                units[c] = units[kClose];
                places[c] = places[kClose];
            }
        }
        // One number of places serves the three prices: 12.5, 12 and 12.125 are stored as 12500,
        // 12000 and 12125 with 3 places.
        price.prices.places = most;
        price.prices.high = Scaled(units[kHigh], places[kHigh], most);
        price.prices.low = Scaled(units[kLow], places[kLow], most);
        price.prices.close = Scaled(units[kClose], places[kClose], most);

        if (index[kVolume]) {
            const std::string_view volume = field(row, kVolume);
            // A volume without a value is no error and leaves the field as it was when the row was
            // made.
            if (!NoValue(volume) && !ParseVolume(volume, point, price.prices.volume)) {
                return refuse(row.line,
                              "the volume \"" + std::string(volume) + "\" is not a whole number");
            }
            if (price.prices.volume > quotes::kLargestVolume) {
                return refuse(row.line, "the volume " + std::string(volume) +
                                            " has more than the nine digits a price line holds");
            }
        }
        read.push_back(price);
    }

    // The file may run newest first. Stability keeps rows of one day in file order, so the row
    // kept below is the one that came first in the file.
    std::stable_sort(read.begin(), read.end(), [](const CsvPriceRow& a, const CsvPriceRow& b) {
        return a.prices.day < b.prices.day;
    });
    // Refusals up to here leave the caller's rows untouched. A refusal in the loop below leaves
    // the days before it in the list, so only the return value tells whether the rows count.
    out.clear();
    auto same = [](const quotes::PriceRow& a, const quotes::PriceRow& b) {
        // Compares at the larger number of places, so 1250 with 2 places equals 12500 with 3.
        const int p = std::max(a.places, b.places);
        auto at = [p](const quotes::PriceRow& r, int64_t v) { return Scaled(v, r.places, p); };
        return a.volume == b.volume && at(a, a.high) == at(b, b.high) &&
               at(a, a.low) == at(b, b.low) && at(a, a.close) == at(b, b.close);
    };
    for (const CsvPriceRow& row : read) {
        if (!out.empty() && out.back().prices.day == row.prices.day) {
            // An exact repeat is dropped without notice. Looking at the last row is enough because
            // the list is sorted by day.
            if (same(out.back().prices, row.prices)) continue;
            return refuse(row.line, "the date " + quotes::IsoDate(row.prices.day) +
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
    if (!host::ReadWholeFile(file, content, error)) {
        // message() puts the file name in front itself, so the path and the two characters after
        // it are cut off here. ReadWholeFile's errors must begin that way; std::string::substr
        // throws when the text is shorter than the cut.
        problem = {file.string(), 0, error.substr(file.string().size() + 2)};
        return false;
    }
    return ReadCsvPrices(content, file.string(), rows, problem);
}

}  // namespace exchange
