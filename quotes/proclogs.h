// PROCLOGS: the LOG capture parser.
//
// Reads a captured MMM-34 session (or a TKR file, which has the same shape)
// and, issue by issue, copies the price lines of each table into the issue's
// TKR file and writes them as PRN lines. Tables come in the column form
// (113 1/2 in fixed columns) or the decimal form (113.50, read word by word);
// a table switches to the decimal form at its first price line holding a
// full stop.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/dos_fs.h"
#include "host/output_folder.h"
#include "quotes/prn_file.h"
#include "quotes/quote_record.h"
#include "quotes/run_hooks.h"
#include "quotes/tkr_file.h"

namespace quotes {

// What the parser works with: the files, the options of the run, its counters
// and the hooks to the outside.
struct Engine {
    host::DosFs& fs;
    const RunOptions& options;
    const OutputPaths& paths;
    RunState& state;
    RunHooks& hooks;
    // The journal of the TKR folder for the run and the output folders it
    // holds, which the journal writes through; without both, each input
    // file has a journal of its own and the issue files go the general way
    // (see IssueFiles).
    TkrJournal* journal = nullptr;
    host::OutputFolders* folders = nullptr;
};

// Reads one LOG or TKR file (a DOS path) from start to end. Reads and updates
// state.EndState, RunHalted and the counters. Ends the program (by
// host::EndProgram) when a drive error is answered with A.
void ProcessCaptureFile(Engine& engine, std::string_view dosPath);

// The issue's output files while its table is read.
struct IssueFiles {
    // The output folders and the TKR folder's journal when the engine has
    // none (a file read on its own), holding no folder; before the files,
    // which use them until they are destroyed.
    std::unique_ptr<host::OutputFolders> ownFolders;
    TkrJournal ownJournal;
    std::string name;      // the issue name from the header line
    std::string fileName;  // the name of its TKR and PRN files, without extension
    bool newFile = false;  // no TKR file of that name existed at the header
    TkrFile tkr;
    PrnFile prn;
};

// At an issue header: the issue name, the new-file flag, and the issue's
// files opened as the options ask. Returns false, with RunHalted set, when
// a file could not be opened; every file is closed then.
[[nodiscard]] bool OpenIssueFiles(Engine& engine, std::string_view header, IssueFiles& files);

// The PRN layout the options choose.
PrnLayout ChosenLayout(const RunOptions& options);

// The issue name of a header line: the text after its last colon (the whole
// line without one), every blank removed.
std::string IssueName(std::string_view header);

// The file name an issue name gives: its first eight characters, with every
// character that DOS does not allow in a file name replaced by "_" and
// letters in upper case; "_" for an empty name. The name can never reach
// outside its directory.
std::string IssueFileName(std::string_view issueName);

// The line kinds of the grammar. They are asked of every line: the first
// byte settles most lines before the rest is compared.
inline bool IsIssueHeader(std::string_view line) {  // begins with "Cusip"
    return !line.empty() && line[0] == 'C' && line.starts_with("Cusip");
}
inline bool IsColumnRule(std::string_view line) {  // begins with nine hyphens and a blank
    return !line.empty() && line[0] == '-' && line.starts_with("--------- ");
}
inline bool IsTableEnd(std::string_view line) {  // begins with "Prices A"
    return !line.empty() && line[0] == 'P' && line.starts_with("Prices A");
}

// Whether the line holds the byte c. The lines of price tables are short
// and of much the same length: looked through sixteen bytes at a time
// (eight without SSE2), they take the same steps each time.
inline bool HoldsByte(std::string_view line, char c) {
    const char* const p = line.data();
    const size_t n = line.size();
#if defined(__SSE2__)
    constexpr size_t kStep = 16;
#else
    constexpr size_t kStep = 8;
#endif
    if (n < kStep) return line.find(c) != std::string_view::npos;
        // Steps from the start; the last one is moved back to end at the line's
        // end, so it may overlap the one before, and no byte past the line is read.
#if defined(__SSE2__)
    const __m128i pattern = _mm_set1_epi8(c);
    __m128i found = _mm_setzero_si128();
    for (size_t i = 0;; i += kStep) {
        if (i > n - kStep) i = n - kStep;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        found = _mm_or_si128(found, _mm_cmpeq_epi8(v, pattern));
        if (i == n - kStep) break;
    }
    return _mm_movemask_epi8(found) != 0;
#else
    constexpr uint64_t kLow = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t pattern = 0x0101010101010101ull * static_cast<unsigned char>(c);
    uint64_t found = 0;
    for (size_t i = 0;; i += kStep) {
        if (i > n - kStep) i = n - kStep;
        uint64_t v;
        std::memcpy(&v, p + i, sizeof v);
        v ^= pattern;
        found |= ~(((v & kLow) + kLow) | v) & ~kLow;  // the high bit of each byte equal to c
        if (i == n - kStep) break;
    }
    return found != 0;
#endif
}

// A price line of the column form as a record.
void ColumnRecord(std::string_view line, QuoteRecord& record);

// Whether a price line of the decimal form fits a layout, without building
// its record (4, 5 or 6 words; 10 or 11 words).
bool DecimalLineFits(std::string_view line);

// A price line of the decimal form as a record; false when its word count
// fits no layout (4, 5 or 6 words; 10 or 11 words).
[[nodiscard]] bool DecimalRecord(std::string_view line, QuoteRecord& record);

// The listing line of a price line written straight from its text into
// `out` (room for kPrnLineRoom characters), exactly as FormatPrnLine writes
// it from the line's record: for the lines of the usual shapes, the column
// form's fields of whole numbers and fractions and the decimal form's words
// of digits in either layout (the close alone, or all ten; a word past the
// layout's left out), whatever their length (a column line may end anywhere
// after its last text, its trailing blanks dropped). Returns the line's length, 0 when the line
// stays out of the listing (a holiday, no trading), or kNotDirect for any other line, which goes
// the general way: its record, then FormatPrnLine.
inline constexpr int kNotDirect = -1;
class DirectListing {
  public:
    // `memoFields`, a power of two, is the room for price fields met before.
    explicit DirectListing(PrnLayout layout, size_t memoFields = 1024);
    DirectListing(const DirectListing&) = delete;
    DirectListing& operator=(const DirectListing&) = delete;
    ~DirectListing();

    int column(std::string_view line, char* out);
    int decimal(std::string_view line, char* out);

  private:
    // A column-form price field read and written before, by its ten
    // characters: a table keeps within a small range of prices, so most
    // fields of a table have been met already.
    struct Field {
        uint64_t head = 0;  // the first eight characters
        uint16_t tail = 0;  // the last two
        bool known = false;
        bool zero = false;  // the price is 0
        char text[8] = {};  // as its number field shows it
    };

    const Field* columnField(const char* field);

    const PrnLineFormat* formats_[2];
    const ListingColumns* columns_[2];
    std::unique_ptr<Field[]> fields_;
    int memoShift_;  // of a hash, for the place of a field
};

// The price of a column-form field: "113 1/2" is 113.5, "112" is 112. Other
// shapes (an empty field, a bare fraction) give 0; a fraction with a zero
// denominator gives its whole part.
float ColumnPrice(std::string_view field);

// The same price read by the word splitter and the numeric conversion
// alone. ColumnPrice reads the usual fields directly; this is what it is
// checked against.
float ColumnPriceGeneral(std::string_view field);

}  // namespace quotes
