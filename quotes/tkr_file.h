// The TKR file: one issue's growing store of price lines, copied verbatim
// out of LOG files and ended with CR LF. Lines are only ever appended.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/dos_fs.h"
#include "quotes/output_file.h"
#include "quotes/tkr_journal.h"

namespace quotes {

// tkrPath + the issue's file name + ".TKR".
std::string TkrFileName(std::string_view tkrPath, std::string_view issueFile);

// Whether anything of that name exists (any kind of directory entry), by the
// file-existence service: 0 when it exists, else the code.
[[nodiscard]] int16_t EntryExists(host::DosFs& fs, std::string_view dosPath);

// One issue's TKR output, taken back whole when the issue does not finish.
// A new file is written under its temporary name and gets its own name at
// finish(); an existing file is appended to, its size recorded in the
// folder's journal before, and cut back to that size by abandon(). An
// existing file whose last line lacks its line end gets one before the
// first line appended (a line ended by CR alone gets its LF), so that no
// line is glued onto another.
class TkrFile {
  public:
    TkrFile() = default;
    TkrFile(const TkrFile&) = delete;
    TkrFile& operator=(const TkrFile&) = delete;
    // An issue still open is abandoned; a failed cut-back leaves its entry
    // in the journal for the next run.
    ~TkrFile() { (void)abandon(); }

    // At the issue header: `newFile` when nothing of that name existed. An
    // existing file is recorded in the journal. Returns 0 or the code.
    [[nodiscard]] int16_t open(host::OutputFolders& out, std::string_view dosPath, bool newFile,
                               TkrJournal& journal);
    bool isOpen() const { return active_; }
    // The TKR file's own name (also while it is written under its temporary).
    const std::string& path() const { return path_; }
    // The file a failed open() could not write: the TKR file, or the
    // folder's journal.
    const std::string& failedPath() const { return failedPath_; }

    // A new file's first header lines: the two lines read before the issue
    // header, the header itself and one empty line.
    void firstHeaderLines(std::string_view twoBefore, std::string_view before,
                          std::string_view header);
    // A new file's column headings and the column rule under them.
    void headingPair(std::string_view headings, std::string_view rule);
    // A new file that switched to the decimal form before any price line:
    // closed, deleted, opened again empty (or, while nothing of it has been
    // written out, emptied of what waits to be), and given the six lines
    // before the first decimal price line, oldest first. Returns 0, or the code of
    // the failed delete (with `deleteFailed` set) or of the failed open.
    [[nodiscard]] int16_t freshStart(const std::array<std::string_view, 6>& lines,
                                     bool& deleteFailed);
    void priceLine(std::string_view line) {
        priceLines_ = true;
        file_.writeLine(line);
    }
    // The file for price lines written straight into it, and the mark
    // that they went in.
    OutputFile& lines() {
        priceLines_ = true;
        return file_;
    }
    // Whether a price line of this issue has gone into the file.
    bool hasPriceLines() const { return priceLines_; }

    // Writes out what is buffered and closes the file ahead of finish(), for
    // a writer that waits its turn to finish: a failure is kept for finish()
    // to meet, and abandon() opens an appended file again to cut it back.
    void closeAhead() { (void)file_.close(); }
    // The issue's table is finished: a new file gets its name; the journal
    // entry of an existing one is done with, and released once the run has
    // made its files durable (TkrJournal::sync). Returns 0, or the first
    // failure; the file is then as it was before the issue (abandoned).
    [[nodiscard]] int16_t finish();
    // The issue did not finish (Esc, a failure): a new file is removed, an
    // existing one cut back to its size at the header. Returns 0, or the
    // code of the cut-back that failed: the journal entry then stays, and
    // the next run cuts the file back.
    [[nodiscard]] int16_t abandon();
    [[nodiscard]] int16_t failure() const { return file_.failure(); }

  private:
    host::OutputFolders* out_ = nullptr;
    TkrJournal* journal_ = nullptr;
    OutputFile file_;
    std::string path_;
    std::string temporary_;  // a new file's name while it is written
    std::string failedPath_;
    uint64_t sizeBefore_ = 0;
    int entry_ = 0;  // in the journal, for an existing file
    bool newFile_ = false;
    bool active_ = false;
    bool priceLines_ = false;
};

}  // namespace quotes
