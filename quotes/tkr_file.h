// The TKR file: one issue's growing store of price lines, copied verbatim
// out of LOG files and ended with CR LF. Lines are only ever appended.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/dos_fs.h"
#include "quotes/output_file.h"

namespace quotes {

// tkrPath + the issue's file name + ".TKR".
std::string TkrFileName(std::string_view tkrPath, std::string_view issueFile);

// Whether anything of that name exists (any kind of directory entry), by the
// file-existence service: 0 when it exists, else the code.
int16_t EntryExists(host::DosFs& fs, std::string_view dosPath);

class TkrFile {
  public:
    // Opens for appending, creating the file when it does not exist.
    int16_t open(host::DosFs& fs, std::string_view dosPath);
    bool isOpen() const { return file_.isOpen(); }
    const std::string& path() const { return file_.path(); }

    // A new file's first header lines: the two lines read before the issue
    // header, the header itself and one empty line.
    void firstHeaderLines(std::string_view twoBefore, std::string_view before,
                          std::string_view header);
    // A new file's column headings and the column rule under them.
    void headingPair(std::string_view headings, std::string_view rule);
    // A new file that switched to the decimal form: closed, deleted, opened
    // again empty, and given the six lines before the first decimal price
    // line, oldest first. Returns 0, or the code of the failed delete (with
    // `deleteFailed` set) or of the failed open.
    int16_t freshStart(host::DosFs& fs, const std::array<std::string_view, 6>& lines,
                       bool& deleteFailed);
    void priceLine(std::string_view line) { file_.writeLine(line); }

    // Returns 0 or the first write failure.
    int16_t close() { return file_.close(); }
    // After Esc: closed, and deleted when it did not exist before the issue's
    // header was read.
    void discard(host::DosFs& fs, bool newFile);
    int16_t failure() const { return file_.failure(); }

  private:
    OutputFile file_;
};

}  // namespace quotes
