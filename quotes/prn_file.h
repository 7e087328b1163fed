// PRN listings: one fixed-column line per usable price record, in one of
// three layouts, each with a mask for either table form.
#pragma once

#include <cstdint>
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

// Appends the listing line of a record (without its line end) by the mask.
void FormatPrnLine(std::string& out, PrnLayout layout, TableForm form, const QuoteRecord& record);

class PrnFile {
  public:
    // Creates the file, replacing one of the same name.
    int16_t create(host::DosFs& fs, std::string_view dosPath, PrnLayout layout);
    bool isOpen() const { return file_.isOpen(); }
    const std::string& path() const { return file_.path(); }

    // Writes the record's line unless it is left out of the listing.
    void write(const QuoteRecord& record, std::string_view line, TableForm form);

    int16_t close() { return file_.close(); }
    // After Esc: closed and deleted.
    void discard(host::DosFs& fs);
    int16_t failure() const { return file_.failure(); }

  private:
    OutputFile file_;
    PrnLayout layout_ = PrnLayout::Close;
    std::string line_;
};

}  // namespace quotes
