/*
 * Loads and saves the program's settings as ten items of text in a fixed order. Loading runs the
 * first-time setup if it is needed, reads the file into memory and has the parser draw the items
 * one by one from a small reader class. Saving joins the same items in the same order, so the
 * parser and the formatter must change together. A file that cannot be loaded ends the program by
 * an exception after its message was shown, while a failed save is only returned as a code.
 */
#include "procomm/config.h"

#include <charconv>
#include <climits>

#include "console/helpers.h"
#include "console/ui.h"
#include "host/dos_fs.h"
#include "host/exit.h"
#include "host/machine.h"
#include "services/files.h"
#include "services/text.h"
#include "services/video.h"

namespace procomm {

namespace {

constexpr char kCtrlZ = 0x1A;  // DOS end-of-text marker
constexpr size_t kMaxConfigBytes = 1 << 20;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Reads items the way the program always read tkr.cfg: separated by commas or
// line ends, blanks in front skipped, quoted items end at the next quote.
class ItemReader {
  public:
    // Text from the first Ctrl-Z on is ignored. Only a view is kept, so the text must outlive the
    // reader.
    explicit ItemReader(std::string_view text) : text_(text) {
        if (auto z = text_.find(kCtrlZ); z != std::string_view::npos) text_ = text_.substr(0, z);
    }

    // False when the text ends before an item starts.
    bool next(std::string& item) {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || IsLineEnd(text_[pos_]))) ++pos_;
        // Blank lines yield no item, but a comma does: a,,b gives a, an empty item and b. After a
        // final comma with nothing behind it there is no further item, so an empty last item needs
        // its quotes.
        if (pos_ >= text_.size()) return false;
        item.clear();
        if (text_[pos_] == '"') {
            // Commas and line ends inside quotes belong to the item. Without a closing quote the
            // item takes the rest of the text, and pos_ then lands one past the end, which is why
            // the position tests use >= and <.
            size_t close = text_.find('"', pos_ + 1);
            if (close == std::string_view::npos) close = text_.size();
            item.assign(text_.substr(pos_ + 1, close - pos_ - 1));
            pos_ = close + 1;
            skipToSeparator();
        } else {
            // An unquoted item keeps its trailing blanks; ParseKind trims them for the number.
            size_t end = pos_;
            while (end < text_.size() && text_[end] != ',' && !IsLineEnd(text_[end])) ++end;
            item.assign(text_.substr(pos_, end - pos_));
            pos_ = end;
            skipSeparator();
        }
        return true;
    }

  private:
    // After a closing quote: whatever stands before the next separator is dropped.
    void skipToSeparator() {
        while (pos_ < text_.size() && text_[pos_] != ',' && !IsLineEnd(text_[pos_])) ++pos_;
        skipSeparator();
    }
    void skipSeparator() {
        if (pos_ >= text_.size()) return;
        const bool cr = text_[pos_] == '\r';
        ++pos_;  // the comma, or the line end (a CR takes the LF after it too)
        if (cr && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

// The whole item must be a number: "1 " and "+1" give 1, while "1x" and an empty item fail. The
// plus sign is removed first because std::from_chars does not accept one. The value is checked
// against 16 bits only, not against the ProcommKind values.
bool ParseKind(std::string_view item, int16_t& kind) {
    item = services::TrimTrailing(item);
    if (!item.empty() && item.front() == '+') item.remove_prefix(1);
    if (item.empty()) return false;
    int value = 0;
    auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
    if (ec != std::errc() || end != item.data() + item.size()) return false;
    if (value < INT16_MIN || value > INT16_MAX) return false;
    kind = static_cast<int16_t>(value);
    return true;
}

// Writes a line at the cursor and moves the cursor to the start of the next
// line, as console output does before any screen is painted.
void WriteLineAtCursor(host::Machine& machine, const std::string& text) {
    // The cursor counts from 0 and WriteText from 1, hence the added ones.
    auto& cursor = machine.screen().cursor();
    services::WriteText(machine, text, 0, static_cast<int16_t>(cursor.row + 1),
                        static_cast<int16_t>(cursor.col + 1), 0x07);
    cursor.col = 0;
    // On the last row the cursor stays where it is, as nothing scrolls here.
    if (cursor.row < host::kRows - 1) ++cursor.row;
    machine.screen().touch();
}

// Shows the message on the screen and also puts it into the exception, so whoever catches
// EndProgram has the same text.
[[noreturn]] void EndWithMessage(host::Machine& machine, const std::string& first,
                                 const std::string& second) {
    WriteLineAtCursor(machine, first);
    if (!second.empty()) WriteLineAtCursor(machine, second);
    machine.beep();
    float seconds = 2;
    std::string key;
    console::WAITASEC(machine, seconds, key);
    throw host::EndProgram{host::kExitFailure, first + (second.empty() ? "" : "\n" + second)};
}

const char kIncorrect[] = "Configuration file contains incorrect information.";
const char kRunWithC[] = "Start the program with option C to set up the configuration again.";

}  // namespace

// A bad number also returns true, so callers must test both results. `config` is assigned only
// after all ten items are read and the number is good; otherwise it keeps its old values. Items
// after the tenth are ignored.
bool ParseConfig(std::string_view text, Config& config, bool& badNumber) {
    badNumber = false;
    ItemReader reader(text);
    std::string items[10];
    for (auto& item : items) {
        if (!reader.next(item)) return false;
    }
    Config read;
    read.logPath = items[0];
    read.tkrPath = items[1];
    read.prnPath = items[2];
    SplitProcommItem(items[3], read);
    if (!ParseKind(items[4], read.procommKind)) {
        badNumber = true;
        return true;
    }
    read.wordProcessor = items[5];
    read.spreadsheet = items[6];
    read.cisAccount = items[7];
    read.cisPassword = items[8];
    read.dialEntry = items[9];
    config = std::move(read);
    return true;
}

void SplitProcommItem(std::string_view item, Config& config) {
    size_t slash = item.rfind('\\');
    if (slash == std::string_view::npos) {
        config.procommDir.clear();
        config.procommProgram.assign(item);
    } else {
        config.procommDir.assign(item.substr(0, slash + 1));
        config.procommProgram.assign(item.substr(slash + 1));
    }
}

std::string FormatConfig(const Config& c) {
    // Nothing is escaped: a"b would be read back as a, since the reader drops what follows the
    // closing quote. Values must therefore hold no quotes.
    auto q = [](const std::string& s) { return "\"" + s + "\""; };
    return q(c.logPath) + "," + q(c.tkrPath) + "," + q(c.prnPath) + "," +
           q(c.procommDir + c.procommProgram) + "," + std::to_string(c.procommKind) + "," +
           q(c.wordProcessor) + "," + q(c.spreadsheet) + "," + q(c.cisAccount) + "," +
           q(c.cisPassword) + "," + q(c.dialEntry) + "\r\n";
}

void ReadConfig(host::Machine& machine, Config& config, const std::string& homeDir,
                bool& configureOption, const std::function<void()>& firstTimeSetup) {
    // The name is appended directly, so homeDir must bring its own final backslash.
    const std::string path = homeDir + std::string(kConfigFileName);
    int16_t result = 0;
    services::FileExists(machine, path, result);
    if (configureOption || result != 0) {
        console::CLEAR(machine, 1, 1, host::kRows, host::kColumns, ' ', 0x07);
        machine.screen().cursor().row = 0;
        machine.screen().cursor().col = 0;
        configureOption = true;
        firstTimeSetup();
        configureOption = false;
    }

    host::File file;
    // The file is read even right after the setup, so `config` is filled from the file on both
    // paths.
    int16_t code = machine.fs().open(path, host::OpenMode::Read, file);
    std::string text;
    if (code == 0) {
        char buf[8192];
        long n = 0;
        // The size is tested before each read, so the text can pass the limit by less than one
        // buffer. A longer file is cut there without an error.
        while (text.size() < kMaxConfigBytes && (n = file.read(buf, sizeof buf, code)) > 0) {
            text.append(buf, static_cast<size_t>(n));
        }
        // A failed read that left no code must still count as a failure, or partial text would be
        // parsed.
        if (n < 0) code = code ? code : host::dos::kGeneralFailure;
        (void)file.close();  // read only
    }
    if (code != 0) {
        EndWithMessage(
            machine, "Error " + std::to_string(code) + " reading configuration file " + path + ".",
            kRunWithC);
    }

    bool badNumber = false;
    if (!ParseConfig(text, config, badNumber) || badNumber) {
        EndWithMessage(machine, kIncorrect, kRunWithC);
    }
}

// The text contains the account's password, hence the owner-only file.
int16_t WriteConfig(host::Machine& machine, const Config& config, const std::string& homeDir) {
    return machine.fs().writeWhole(homeDir + std::string(kConfigFileName), FormatConfig(config),
                                   /*ownerOnly=*/true);
}

std::string FileErrorText(int16_t code, std::string_view doing, std::string_view path) {
    // A result of 261 is reported as 5, and one of 5 stays 5.
    const long number = code >= 256 ? code - 256 : code;
    return "Error " + console::ConsoleNumber(number) + " " + std::string(doing) + " " +
           std::string(path) + ".";
}

}  // namespace procomm
