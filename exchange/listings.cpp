/*
 * Turns an issue's quotes into listing rows and writes them as CSV text or as a workbook with one
 * sheet. Each quote goes through RowOf, which drops the ones left out and keeps date and volume
 * both as text and, where they can be read, as numbers; the output code then chooses by the dated
 * and counted flags. Prices travel as decimal text from PriceValueText, so CSV and workbook start
 * from the same digits. The two file writers handle one row at a time and commit the replacement
 * file last, after all rows are written.
 */
#include "exchange/listings.h"

#include <xlsxwriter.h>

#include <charconv>
#include <cmath>

#include "host/replace_file.h"
#include "quotes/numbers.h"
#include "quotes/prn_file.h"
#include "quotes/quote_date.h"
#include "services/text.h"

namespace exchange {

namespace fs = std::filesystem;

namespace {

// The order matches the cell columns 0 to 4 in WriteWorkbook and the names in kCsvHeadings, so a
// change here has to be made in those places too.
constexpr const char* kHeadings[] = {"Date", "Volume", "High", "Low", "Close"};

// Accepts 1 to 18 digits and nothing else, so the value stays below 10^18 and cannot overflow. A
// volume such as "1,200" fails and is listed as text; value then holds only the part read so far.
bool WholeNumber(std::string_view text, uint64_t& value) {
    if (text.empty() || text.size() > 18) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

// A field as RFC 4180 has it: quoted when it holds a comma, a quote or a
// line end, with its quotes doubled.
std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Leaves i behind the last digit read, so that calls can be chained along a field. Having no digit
// at i fails, and so does a thirteenth digit.
bool ReadDigits(std::string_view text, size_t& i, uint64_t& value) {
    const size_t start = i;
    value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (i - start >= 12) return false;
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    return i != start;
}

// "whole" or "whole numerator/denominator" exactly as decimal text; false
// for any other field, or a fraction without a finite decimal form.
bool FractionDecimal(std::string_view field, std::string& text) {
    field = services::Trim(field);
    size_t i = 0;
    uint64_t whole = 0, numerator = 0, denominator = 1;
    if (!ReadDigits(field, i, whole)) return false;
    if (i != field.size()) {
        while (i < field.size() && field[i] == ' ') ++i;
        // A fraction needs a whole number before it: in "3/8" the 3 has been taken as the whole,
        // and no digit is found at the slash.
        if (!ReadDigits(field, i, numerator) || i >= field.size() || field[i] != '/') return false;
        ++i;
        // A zero denominator has to be refused here, because the loop below that divides by two
        // would never end on zero.
        if (!ReadDigits(field, i, denominator) || i != field.size() || denominator == 0) {
            return false;
        }
    }
    if (numerator > 999'999) return false;  // more than any field of ten columns
    // denominator = 2^twos * 5^fives, and no other factor.
    int twos = 0, fives = 0;
    uint64_t rest = denominator;
    while (rest % 2 == 0) rest /= 2, ++twos;
    while (rest % 5 == 0) rest /= 5, ++fives;
    const int places = std::max(twos, fives);
    // A denominator of 6 leaves a rest of 3 and has no finite decimal form. The limit of 12 places
    // keeps one within 10^12.
    if (rest != 1 || places > 12) return false;
    uint64_t one = 1;
    for (int p = 0; p < places; ++p) one *= 10;
    // For 104 3/8 there are 3 places, so one is 1000 and units is 3 * 125 = 375, which gives
    // 104.375. The division leaves no remainder, since one contains every factor of the
    // denominator.
    const uint64_t units = numerator * (one / denominator);  // below 10^18
    // An improper fraction carries into the whole: 9/8 is 1125 units, so 1 is added and 125
    // remain.
    whole += units / one;
    const uint64_t part = units % one;
    text = std::to_string(whole);
    if (part != 0) {
        std::string digits = std::to_string(part);
        // to_string drops leading zeros that count here: 1/16 has 4 places and 625 units, and must
        // read 0625.
        digits.insert(0, static_cast<size_t>(places) - digits.size(), '0');
        while (digits.back() == '0') digits.pop_back();
        text += "." + digits;
    }
    return true;
}

// The value text as a number for a cell.
double CellValue(const std::string& text) { return std::stod(text); }

}  // namespace

// The text of the field is taken only if it reads back as the record's own value in single
// precision, so a field that disagrees with the record is not listed.
std::string PriceValueText(std::string_view columnField, float value) {
    std::string text;
    if (!columnField.empty() && FractionDecimal(columnField, text) &&
        quotes::SingleValue(std::stod(text)) == value) {
        return text;
    }
    // 64 characters hold any finite float in fixed form: at most 39 digits before the point, or
    // fewer than 50 after it.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

std::string WithTwoDecimals(std::string text) {
    const size_t point = text.find('.');
    if (point == std::string::npos) return text + ".00";
    // The count includes the point itself: for "113.5" it is 2, so one zero is added. Longer
    // fractions stay as they are.
    if (text.size() - point < 3) text.append(3 - (text.size() - point), '0');
    return text;
}

std::string PriceText(float price) {
    std::string digits = quotes::Hundredths(price);
    // The point goes before the last two digits, so three are needed: 5 becomes 005 and then 0.05.
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    digits.insert(digits.size() - 2, 1, '.');
    return price < 0 && digits != "0.00" ? "-" + digits : digits;
}

namespace {

// The listing row of a quote; false for one the listings leave out.
bool RowOf(const quotes::HistoryQuote& q, ListingRow& row) {
    if (quotes::LeftOutOfListing(q.record, q.line, q.form)) return false;
    row.dateText = q.record.date;
    // Callers reuse one row for many quotes, so day and volume may be left over from an earlier
    // one when their flag is false. Check dated and counted before reading them.
    row.dated = quotes::QuoteDateDay(q.record.date, row.day);
    row.volumeText = std::string(services::Trim(q.record.volume));
    row.counted = WholeNumber(row.volumeText, row.volume);
    row.high = q.record.high;
    row.low = q.record.low;
    row.close = q.record.close;
    // A column-form line holds its prices in columns 25, 37 and 49.
    auto field = [&](size_t column) {
        // Any other form, or a line that ends before the column, gives an empty view, and
        // PriceValueText then works from the record's float.
        if (q.form != quotes::TableForm::Column || q.line.size() < column) {
            return std::string_view();
        }
        // Columns count from 1, so column 25 starts at index 24. substr cuts the field short by
        // itself if the line ends within it.
        return std::string_view(q.line).substr(column - 1, 10);
    };
    row.highValue = PriceValueText(field(25), row.high);
    row.lowValue = PriceValueText(field(37), row.low);
    row.closeValue = PriceValueText(field(49), row.close);
    return true;
}

constexpr std::string_view kCsvHeadings = "Date,Volume,High,Low,Close\r\n";

// Date and volume may be raw text from the record, hence CsvField: a volume "1,200" would
// otherwise split into two fields.
void AppendCsvLine(const ListingRow& row, std::string& out) {
    out += CsvField(row.dated ? quotes::IsoDate(row.day) : row.dateText);
    out += ',';
    out += CsvField(row.counted ? std::to_string(row.volume) : row.volumeText);
    for (const std::string* value : {&row.highValue, &row.lowValue, &row.closeValue}) {
        out += ',';
        out += WithTwoDecimals(*value);
    }
    out += "\r\n";
}

}  // namespace

std::vector<ListingRow> ListingRows(const quotes::IssueHistory& issue) {
    std::vector<ListingRow> rows;
    ListingRow row;
    for (const quotes::HistoryQuote& q : issue.quotes) {
        if (RowOf(q, row)) rows.push_back(row);
    }
    return rows;
}

// For rows from ListingRows this gives the same text that WriteCsvListing puts into the file, as
// both use AppendCsvLine.
std::string CsvListing(const std::vector<ListingRow>& rows) {
    std::string out(kCsvHeadings);
    for (const ListingRow& row : rows) AppendCsvLine(row, out);
    return out;
}

fs::path ListingFile(const quotes::IssueHistory& issue, const fs::path& folder,
                     std::string_view extension) {
    return folder / (issue.fileName + "." + std::string(extension));
}

bool WriteCsvListing(const quotes::IssueHistory& issue, const fs::path& folder,
                     std::string& error) {
    // Written a buffer's worth at a time, row by row: a long history is
    // never held twice over.
    host::ReplacementFile file;
    if (!file.open(ListingFile(issue, folder, "csv"), error)) return false;
    std::string buffer(kCsvHeadings);
    ListingRow row;
    for (const quotes::HistoryQuote& q : issue.quotes) {
        if (!RowOf(q, row)) continue;
        AppendCsvLine(row, buffer);
        // The buffer passes 64 KiB by less than one line before it goes out. The remainder, or
        // just the headings when no quote is listed, is written after the loop.
        if (buffer.size() >= 64 * 1024) {
            if (!file.write(buffer, error)) return false;
            buffer.clear();
        }
    }
    return file.write(buffer, error) && file.commit(error);
}

bool WriteWorkbook(const quotes::IssueHistory& issue, const fs::path& folder, std::string& error) {
    const fs::path target = ListingFile(issue, folder, "xlsx");
    host::ReplacementFile file;
    if (!file.open(target, error)) return false;
    // libxlsxwriter opens its output by name, so it gets the temporary file's name, and commit
    // follows once the library has closed it.
    const std::string temporary = file.handOver().string();

    // Rows go out as they are written, not held until the end.
    lxw_workbook_options bookOptions = {};
    // In this mode only the current row is kept in memory, so cells have to be written row by row
    // from the top.
    bookOptions.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(temporary.c_str(), &bookOptions);
    if (book == nullptr) {
        error = target.string() + ": cannot be created";
        return false;
    }
    // The issue's file name is a valid sheet name: at most eight characters,
    // none of those a sheet name may not hold.
    lxw_worksheet* sheet = workbook_add_worksheet(book, issue.fileName.c_str());
    lxw_format* heading = workbook_add_format(book);
    format_set_bold(heading);
    format_set_bottom(heading, LXW_BORDER_THIN);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format* volume = workbook_add_format(book);
    format_set_num_format(volume, "#,##0");
    lxw_format* price = workbook_add_format(book);
    format_set_num_format(price, "#,##0.00######");  // the decimals the value has

    for (lxw_col_t c = 0; c < 5; ++c) worksheet_write_string(sheet, 0, c, kHeadings[c], heading);
    worksheet_freeze_panes(sheet, 1, 0);
    worksheet_set_column(sheet, 0, 0, 12, date);
    worksheet_set_column(sheet, 1, 1, 14, volume);
    worksheet_set_column(sheet, 2, 4, 10, price);

    // Row 0 holds the headings. The counter moves on only after a listed quote, so those left out
    // leave no blank rows.
    lxw_row_t r = 1;
    ListingRow row;
    for (const quotes::HistoryQuote& q : issue.quotes) {
        if (!RowOf(q, row)) continue;
        if (row.dated) {
            worksheet_write_number(sheet, r, 0, quotes::SpreadsheetSerial(row.day), date);
        } else {
            worksheet_write_string(sheet, r, 0, row.dateText.c_str(), nullptr);
        }
        if (row.counted) {
            worksheet_write_number(sheet, r, 1, static_cast<double>(row.volume), volume);
        } else {
            worksheet_write_string(sheet, r, 1, row.volumeText.c_str(), nullptr);
        }
        // The cell gets the double nearest to the decimal text. Widening the float instead would
        // turn 113.1 into about 113.0999985.
        worksheet_write_number(sheet, r, 2, CellValue(row.highValue), price);
        worksheet_write_number(sheet, r, 3, CellValue(row.lowValue), price);
        worksheet_write_number(sheet, r, 4, CellValue(row.closeValue), price);
        ++r;
    }
    // Closing assembles the file and frees the book, so many write errors show up only here, and
    // book must not be used afterwards. It has to come before commit, or an unfinished workbook
    // would replace the old one.
    if (const lxw_error status = workbook_close(book); status != LXW_NO_ERROR) {
        error = target.string() + ": cannot be written (" + lxw_strerror(status) + ")";
        return false;
    }
    return file.commit(error);
}

}  // namespace exchange
