// PRN listings: one fixed-column line per usable price record, in one of
// three layouts, each with a mask for either table form.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "host/dos_fs.h"
#include "quotes/output_file.h"
#include "quotes/quote_record.h"

namespace quotes {

enum class PrnLayout {
    Close,               // Date, Close
    HighLowClose,        // Date, High, Low, Close
    VolumeHighLowClose,  // Date, Volume, High, Low, Close
};

// The mask of a layout for a table form, as "PRINT USING" would take it.
std::string_view PrnMask(PrnLayout layout, TableForm form);

// prnPath + the issue's file name + ".PRN".
std::string PrnFileName(std::string_view prnPath, std::string_view issueFile);

// Whether a record stays out of the listing: a holiday ("HOL" anywhere in the
// price line), or no trading (volume 0 with a high of 0 in the column form, a
// close of 0 in the decimal form).
bool LeftOutOfListing(const QuoteRecord& record, std::string_view line, TableForm form);
// The second of those: no trading on the record's day.
bool NoTrading(const QuoteRecord& record, TableForm form);

// Appends the listing line of a record (without its line end) by the mask.
void FormatPrnLine(std::string& out, PrnLayout layout, TableForm form, const QuoteRecord& record);

// Room for a listing line: the widest layout with every number overflowing
// (a number field is at most kNumberFieldRoom characters) and any date.
inline constexpr size_t kPrnLineRoom = 512;

// The same line written into `out`, which has room for kPrnLineRoom
// characters; returns its length.
size_t FormatPrnLine(char* out, PrnLayout layout, TableForm form, const QuoteRecord& record);

struct PrnLineFormat;

// A layout in one table form, looked up once for many lines, and the line
// written by it as FormatPrnLine writes it.
const PrnLineFormat& PrnFormat(PrnLayout layout, TableForm form);
size_t FormatPrnLine(char* out, const PrnLineFormat& format, const QuoteRecord& record);

// Where the fields of a layout's line lie while every number fits its
// field: the line with every field blank, and each field's first column
// (-1 for an item the layout leaves out). The blank line is copied whole,
// kListingBlankRoom characters, and the fields written into it.
inline constexpr size_t kListingBlankRoom = 64;
struct ListingColumns {
    const char* blank = nullptr;
    size_t length = 0;
    int date = -1, volume = -1;
    size_t dateWidth = 0, volumeWidth = 0;
    int price[3] = {-1, -1, -1};  // high, low, close
    int places = 0;               // before the point of every number field
};
// The columns of a format; null when its line is not of fixed columns.
const ListingColumns* ColumnsOf(const PrnLineFormat& format);

// The date of a record in double quotes at the start of its blank field of
// `width` characters; a date that fills the field loses its closing quote.
inline void FillListingDate(char* field, std::string_view date, size_t width) {
    field[0] = '"';
    const size_t n = date.size() < width - 1 ? date.size() : width - 1;
    std::memcpy(field + 1, date.data(), n);
    if (n + 1 < width) field[n + 1] = '"';
}

// The same line written part by part of the mask, the way FormatPrnLine
// writes a line with a number that overflows its field. FormatPrnLine
// writes other lines into fixed columns; this is what it is checked against.
void FormatPrnLineFieldByField(std::string& out, PrnLayout layout, TableForm form,
                               const QuoteRecord& record);

// One issue's listing, written under a temporary name and given its own
// name, replacing an earlier listing, when the issue's table is finished.
class PrnFile {
  public:
    PrnFile();
    PrnFile(const PrnFile&) = delete;
    PrnFile& operator=(const PrnFile&) = delete;
    // An issue still open is abandoned.
    ~PrnFile() { abandon(); }

    // At the issue header.
    [[nodiscard]] int16_t create(host::OutputFolders& out, std::string_view dosPath,
                                 PrnLayout layout);
    bool isOpen() const { return active_; }
    // The listing's own name.
    const std::string& path() const { return path_; }

    // Writes the record's line unless it is left out of the listing.
    void write(const QuoteRecord& record, std::string_view line, TableForm form);
    // A listing line made already, and a run of them with their line ends.
    void writeLine(std::string_view listing) { file_.writeLine(listing); }
    void text(std::string_view listing) { file_.write(listing); }
    // The file, for listing lines written straight into it.
    OutputFile& lines() { return file_; }

    // Writes out what is buffered and closes the file ahead of finish(): a
    // failure is kept for finish() to meet.
    void closeAhead() { (void)file_.close(); }
    // The table is finished: the listing replaces one of the same name.
    // Returns 0, or the first failure (the earlier listing then stays).
    [[nodiscard]] int16_t finish();
    // The issue failed: the new listing goes, an earlier one stays.
    void abandon();
    // After Esc: the new listing and an earlier one of the same name go.
    void discard();
    [[nodiscard]] int16_t failure() const { return file_.failure(); }

  private:
    host::OutputFolders* out_ = nullptr;
    OutputFile file_;
    std::string path_;
    std::string temporary_;
    bool active_ = false;
    // The layout's formats for the column and the decimal form.
    const PrnLineFormat* formats_[2];
};

}  // namespace quotes
