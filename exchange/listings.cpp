#include "exchange/listings.h"

#include <xlsxwriter.h>

#include <cmath>

#include "exchange/replace_file.h"
#include "quotes/numbers.h"
#include "quotes/prn_file.h"
#include "quotes/quote_date.h"
#include "services/text.h"

namespace exchange {

namespace fs = std::filesystem;

namespace {

constexpr const char* kHeadings[] = {"Date", "Volume", "High", "Low", "Close"};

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

// The price as the listing shows it, as a number for a cell.
double PriceValue(float price) { return std::stod(PriceText(price)); }

}  // namespace

std::string PriceText(float price) {
    std::string digits = quotes::Hundredths(price);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    digits.insert(digits.size() - 2, 1, '.');
    return price < 0 && digits != "0.00" ? "-" + digits : digits;
}

std::vector<ListingRow> ListingRows(const quotes::IssueHistory& issue) {
    std::vector<ListingRow> rows;
    for (const quotes::HistoryQuote& q : issue.quotes) {
        if (quotes::LeftOutOfListing(q.record, q.line, q.form)) continue;
        ListingRow row;
        row.dateText = q.record.date;
        row.dated = quotes::QuoteDateDay(q.record.date, row.day);
        row.volumeText = std::string(services::Trim(q.record.volume));
        row.counted = WholeNumber(row.volumeText, row.volume);
        row.high = q.record.high;
        row.low = q.record.low;
        row.close = q.record.close;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string CsvListing(const std::vector<ListingRow>& rows) {
    std::string out = "Date,Volume,High,Low,Close\r\n";
    for (const ListingRow& row : rows) {
        out += CsvField(row.dated ? quotes::IsoDate(row.day) : row.dateText);
        out += ',';
        out += CsvField(row.counted ? std::to_string(row.volume) : row.volumeText);
        for (float price : {row.high, row.low, row.close}) {
            out += ',';
            out += PriceText(price);
        }
        out += "\r\n";
    }
    return out;
}

fs::path ListingFile(const quotes::IssueHistory& issue, const fs::path& folder,
                     std::string_view extension) {
    return folder / (issue.fileName + "." + std::string(extension));
}

bool WriteCsvListing(const quotes::IssueHistory& issue, const fs::path& folder,
                     std::string& error) {
    return ReplaceFileContent(ListingFile(issue, folder, "csv"), CsvListing(ListingRows(issue)),
                              error);
}

bool WriteWorkbook(const quotes::IssueHistory& issue, const fs::path& folder, std::string& error) {
    const fs::path target = ListingFile(issue, folder, "xlsx");
    ReplacementFile file;
    if (!file.open(target, error)) return false;
    const std::string temporary = file.handOver().string();

    lxw_workbook* book = workbook_new(temporary.c_str());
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
    format_set_num_format(price, "#,##0.00");

    for (lxw_col_t c = 0; c < 5; ++c) worksheet_write_string(sheet, 0, c, kHeadings[c], heading);
    worksheet_freeze_panes(sheet, 1, 0);
    worksheet_set_column(sheet, 0, 0, 12, date);
    worksheet_set_column(sheet, 1, 1, 14, volume);
    worksheet_set_column(sheet, 2, 4, 10, price);

    const std::vector<ListingRow> rows = ListingRows(issue);
    lxw_row_t r = 1;
    for (const ListingRow& row : rows) {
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
        worksheet_write_number(sheet, r, 2, PriceValue(row.high), price);
        worksheet_write_number(sheet, r, 3, PriceValue(row.low), price);
        worksheet_write_number(sheet, r, 4, PriceValue(row.close), price);
        ++r;
    }
    if (const lxw_error status = workbook_close(book); status != LXW_NO_ERROR) {
        error = target.string() + ": cannot be written (" + lxw_strerror(status) + ")";
        return false;
    }
    return file.commit(error);
}

}  // namespace exchange
