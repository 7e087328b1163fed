#include "quotes/proclogs.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "host/dos_name.h"
#include "host/exit.h"
#include "quotes/column_fields.h"
#include "quotes/numbers.h"
#include "quotes/parallel_capture.h"
#include "services/parse.h"
#include "services/scan.h"
#include "services/strings.h"

namespace quotes {

namespace {

using services::SkipBlanks;
using services::SplitWords;
using namespace fields;

bool IsDriveFailure(int16_t code) { return code >= 1 && code <= 12; }

// Takes back every output file of the issue after a failed open and answers
// it. A TKR file that the open has just created goes again: left empty, it
// would later take price lines without the header lines a reader needs.
void OpenFailed(Engine& engine, IssueFiles& files, std::string_view path, int16_t code) {
    // Nothing has been written out yet; a cut-back that fails all the same
    // leaves the journal entry for the next run.
    (void)files.tkr.abandon();
    files.prn.abandon();
    engine.state.RunHalted = true;
    if (IsDriveFailure(code)) {
        if (engine.hooks.DriveNotResponding(path, code) == DriveAnswer::Abort) {
            throw host::EndProgram{host::kExitOk, {}};
        }
        return;
    }
    ++engine.state.FileErrors;
    engine.hooks.FileError(path, code, FileAction::Open);
}

// Adds the digits of a word to `value`; false at a character that is not a
// digit.
bool AppendDigits(std::string_view word, uint64_t& value) {
    for (char c : word) {
        const unsigned d = static_cast<unsigned char>(c) - unsigned{'0'};
        if (d > 9) return false;
        value = value * 10 + d;
    }
    return true;
}

// The value of the text whole "." fraction. Words of digits only (the usual
// case, at most 15 digits in all) are read directly; anything else through
// the joined text.
double JoinedValue(std::string_view whole, std::string_view fraction) {
    constexpr size_t kExactDigits = 15;  // an integer of 15 digits is exact in a double
    const size_t digits = whole.size() + fraction.size();
    uint64_t value = 0;
    if (digits != 0 && digits <= kExactDigits && AppendDigits(whole, value) &&
        AppendDigits(fraction, value)) {
        // The integer and the power of ten are exact, so the one division is
        // correctly rounded, as the text conversion is.
        static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        return static_cast<double>(value) / kPow10[fraction.size()];
    }
    std::string joined(whole);
    joined += '.';
    joined.append(fraction);
    return NumericValue(joined);
}

// whole + numerator / denominator; a zero denominator leaves the whole.
float ColumnPriceOf(double whole, double numerator, double denominator) {
    if (denominator == 0.0) return SingleValue(whole);
    return SingleValue(whole + numerator / denominator);
}

// A price and, when known from its digits, the hundredths it is listed with.
struct Price {
    float value = 0;
    int32_t hundredths = -1;
};

bool ReadUsualPrice(std::string_view field, Price& price) {
    UsualField f;
    if (!ReadUsualField(field, f)) return false;
    const uint64_t whole = f.whole, numerator = f.numerator, denominator = f.denominator;
    price.hundredths = UsualHundredths(f);
    if (!f.fraction) {
        price.value = SingleValue(static_cast<double>(whole));
        return true;
    }
    if (price.hundredths >= 0) {
        // The denominator is a power of two up to 256 and the numerator
        // smaller: the quotient is exact, and so is the numerator times the
        // exact inverse of the denominator. The sum is the same.
        static constexpr double kInverse[] = {1.0,      1.0 / 2,  1.0 / 4,   1.0 / 8,  1.0 / 16,
                                              1.0 / 32, 1.0 / 64, 1.0 / 128, 1.0 / 256};
        const double fraction =
            static_cast<double>(numerator) * kInverse[std::countr_zero(denominator)];
        price.value = SingleValue(static_cast<double>(whole) + fraction);
        return true;
    }
    price.value = ColumnPriceOf(static_cast<double>(whole), static_cast<double>(numerator),
                                static_cast<double>(denominator));
    return true;
}

Price ColumnPriceOfField(std::string_view field) {
    if (Price price; ReadUsualPrice(field, price)) return price;
    return {ColumnPrice(field), -1};
}

// The price of the decimal words whole "." fraction.
Price DecimalPrice(std::string_view whole, std::string_view fraction) {
    uint64_t w = 0, f = 0;
    if (!whole.empty() && whole.size() <= 4 && fraction.size() <= 3 && AppendDigits(whole, w) &&
        AppendDigits(fraction, f)) {
        // The usual price, its digits read once: the value as JoinedValue
        // works it out from them, and the hundredths they give.
        static constexpr uint64_t kScale[] = {1, 10, 100, 1000};
        static constexpr double kDivisor[] = {1e0, 1e1, 1e2, 1e3};
        const size_t places = fraction.size();
        const double value = static_cast<double>(w * kScale[places] + f) / kDivisor[places];
        return {SingleValue(value), DecimalHundredths(w, f, places)};
    }
    // Any other shape: more digits than the hundredths cover, or other text.
    return {SingleValue(JoinedValue(whole, fraction)), -1};
}

// The three words of a date joined with slashes. Most dates are written
// that way in the line (01/02/91), and are then the line's own text from the
// first word to the last.
void AssignDate(std::string& date, std::string_view month, std::string_view day,
                std::string_view year) {
    auto slashAfter = [](std::string_view word, std::string_view next) {
        return next.data() == word.data() + word.size() + 1 && word.data()[word.size()] == '/';
    };
    if (!month.empty() && !day.empty() && !year.empty() && slashAfter(month, day) &&
        slashAfter(day, year)) {
        date.assign(month.data(), static_cast<size_t>(year.data() + year.size() - month.data()));
        return;
    }
    date.assign(month);
    date += '/';
    date.append(day);
    date += '/';
    date.append(year);
}

void SetPrices(QuoteRecord& record, Price high, Price low, Price close) {
    record.high = high.value;
    record.low = low.value;
    record.close = close.value;
    record.highHundredths = high.hundredths;
    record.lowHundredths = low.hundredths;
    record.closeHundredths = close.hundredths;
}

}  // namespace

PrnLayout ChosenLayout(const RunOptions& options) {
    if (options.LayoutClose) return PrnLayout::Close;
    if (options.LayoutHighLowClose) return PrnLayout::HighLowClose;
    if (options.LayoutVolumeHighLowClose) return PrnLayout::VolumeHighLowClose;
    return PrnLayout::Close;
}

std::string IssueName(std::string_view header) {
    int16_t position = 0;
    if (header.size() <= static_cast<size_t>(INT16_MAX)) {
        services::FindLast(position, 0, header, ":");
    } else {
        // Beyond the reach of a 16-bit position; the same search.
        const size_t colon = header.rfind(':');
        position = 0;
        if (colon != std::string_view::npos) {
            header.remove_prefix(colon + 1);
        }
    }
    std::string name(header.substr(static_cast<size_t>(position)));
    int16_t length = 0;
    services::RemoveChars(name, " ", length);
    return name;
}

// The full stop would start the extension, and the path separators and the
// drive colon would lead out of the directory: the one rule of DOS names
// replaces them all.
std::string IssueFileName(std::string_view issueName) { return host::ShortNameFrom(issueName); }

float ColumnPrice(std::string_view field) {
    if (Price price; ReadUsualPrice(field, price)) return price.value;
    return ColumnPriceGeneral(field);
}

float ColumnPriceGeneral(std::string_view field) {
    std::array<std::string_view, 6> words{};
    int16_t n = 5;
    SplitWords(WithoutBlanksAround(field), n, words);
    if (n == 1) return SingleValue(NumericValue(words[1]));
    if (n != 3) return 0.0f;
    return ColumnPriceOf(NumericValue(words[1]), NumericValue(words[2]), NumericValue(words[3]));
}

void ColumnRecord(std::string_view line, QuoteRecord& record) {
    record.date.assign(ColumnDate(line));
    if (record.volume.size() != kVolumeWidth) record.volume.resize(kVolumeWidth);  // once
    ColumnVolume(line, record.volume.data());

    SetPrices(record, ColumnPriceOfField(Columns(line, 25, 10)),
              ColumnPriceOfField(Columns(line, 37, 10)), ColumnPriceOfField(Columns(line, 49, 10)));
}

bool DecimalRecord(std::string_view line, QuoteRecord& record) {
    constexpr int16_t kMaxWords = 15;
    std::array<std::string_view, kMaxWords + 1> words;
    int16_t count = kMaxWords;
    SplitWords(line, count, words);
    const bool closeOnly = count >= 4 && count <= 6;
    const bool full = count == 10 || count == 11;
    if (!closeOnly && !full) return false;
    // A word beyond the number found counts as empty.
    for (int i = count + 1; i <= 11; ++i) words[static_cast<size_t>(i)] = {};
    AssignDate(record.date, words[1], words[2], words[3]);
    Price high{0.0f, 0}, low{0.0f, 0}, close;
    if (closeOnly) {
        record.volume.assign("        0");
        close = DecimalPrice(words[4], words[5]);
    } else {
        RightJustifyVolume(words[4], record.volume);
        high = DecimalPrice(words[5], words[6]);
        low = DecimalPrice(words[7], words[8]);
        close = DecimalPrice(words[9], words[10]);
    }
    SetPrices(record, high, low, close);
    return true;
}

bool OpenIssueFiles(Engine& engine, std::string_view header, IssueFiles& files) {
    if (engine.folders == nullptr && !files.ownFolders) {
        files.ownFolders = std::make_unique<host::OutputFolders>(engine.fs);
    }
    host::OutputFolders& out = engine.folders ? *engine.folders : *files.ownFolders;
    files.name = IssueName(header);
    files.fileName = IssueFileName(files.name);
    const std::string tkrName = TkrFileName(engine.paths.tkrPath, files.fileName);
    files.newFile = out.exists(tkrName) != 0;
    if (engine.options.OutputTkr) {
        // The journal writes through the folders it was first given, so the
        // engine's journal goes only with the engine's folders.
        const bool runJournal = engine.journal && engine.folders;
        TkrJournal& journal = runJournal ? *engine.journal : files.ownJournal;
        int16_t code = files.tkr.open(out, tkrName, files.newFile, journal);
        if (code == host::dos::kFileNotFound && !files.newFile && out.exists(tkrName) != 0) {
            // Removed since the run looked: a new file after all.
            files.newFile = true;
            code = files.tkr.open(out, tkrName, true, journal);
        }
        if (code != 0) {
            OpenFailed(engine, files, files.tkr.failedPath(), code);
            return false;
        }
    }
    if (engine.options.OutputPrn) {
        const std::string prnName = PrnFileName(engine.paths.prnPath, files.fileName);
        if (int16_t code = files.prn.create(out, prnName, ChosenLayout(engine.options));
            code != 0) {
            OpenFailed(engine, files, prnName, code);
            return false;
        }
    }
    return true;
}

void ProcessCaptureFile(Engine& engine, std::string_view dosPath) {
    host::File input;
    if (int16_t code = engine.fs.open(dosPath, host::OpenMode::Read, input); code != 0) {
        ++engine.state.FileErrors;
        engine.hooks.FileError(dosPath, code, FileAction::Read);
        return;
    }
    engine.state.BytesRead = 0;
    ReadCaptureFile(engine, input, dosPath);
}

}  // namespace quotes
