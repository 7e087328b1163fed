#include "fileops/read.h"

#include <algorithm>
#include <cctype>

#include "console/helpers.h"
#include "console/ui.h"
#include "fileops/printer_dialog.h"
#include "host/dos_fs.h"
#include "host/key_codes.h"
#include "host/machine.h"
#include "services/keyboard.h"
#include "services/line_store.h"
#include "services/printer.h"
#include "services/video.h"

namespace fileops {

namespace {

constexpr int16_t kStore = 1;
constexpr int16_t kHighestIndex = kViewerLines + 1;
constexpr int16_t kPageRows = 24;
constexpr int16_t kPageStep = 23;
constexpr int16_t kShortestTop = 22;  // the shortest page PgUp and Up settle on
constexpr int16_t kStatusRow = 25;
constexpr size_t kLineWidth = 80;
constexpr int16_t kPrinter = 1;

// A chirp: 2000 Hz, then 2400 Hz, each for 0.2 clock ticks (about 11 ms).
constexpr int kChirpLowHertz = 2000;
constexpr int kChirpHighHertz = 2400;
constexpr int kChirpMillis = 11;

constexpr float kFetchErrorSeconds = 10;

struct Attributes {
    int16_t text;
    int16_t status;
    console::TextColours textColours;
};

// Colour: yellow on black, the status line black on grey. Monochrome: grey
// on black, the status line 0 on 15 (black on grey, as text mode has no
// bright backgrounds).
Attributes AttributesFor(bool colourDisplay) {
    return colourDisplay ? Attributes{0x0E, 0x70, {14, 0}} : Attributes{0x07, 0x70, {7, 0}};
}

// How a key is told apart: lower-case "p" prints; every other key by its last
// character upper-cased, which for an extended key is its scan code ("P" is
// Down, whether it came from the cursor key or from the letter key).
enum class Action { None, PageDown, Down, PageUp, Up, Home, End, Leave, Print };

Action ActionOf(const std::string& key) {
    const char last = key.back();
    if (last == 'p') return Action::Print;
    switch (std::toupper(static_cast<unsigned char>(last))) {
        case host::ch::kEnter:
        case host::scan::kPgDn:
            return Action::PageDown;
        case host::scan::kDown:
            return Action::Down;
        case host::scan::kPgUp:
            return Action::PageUp;
        case host::scan::kUp:
            return Action::Up;
        case host::scan::kHome:
            return Action::Home;
        case host::scan::kEnd:
            return Action::End;
        case host::ch::kEsc:
        case host::ch::kSpace:
            return Action::Leave;
        default:
            return Action::None;
    }
}

class Viewer {
  public:
    Viewer(ViewerContext& v, const std::string& fileName)
        : v_(v), m_(v.ui.machine()), attr_(AttributesFor(v.colourDisplay)), fileName_(fileName) {}

    void readFile() {
        int16_t k = 1;
        host::File file;
        if (m_.fs().open(fileName_, host::OpenMode::Read, file) == 0) {
            host::LineReader reader(file);
            std::string line;
            int16_t result = 0;
            // A store that fills up loses the further lines.
            while (k <= kViewerLines && reader.next(line)) {
                services::LineStorePut(v_.lineStore, kStore, k, line, result);
                ++k;
            }
        }
        after_ = k;
    }

    // The page is cleared and drawn anew for every key; the terminal gets
    // only the page as it ends up (the frame is held while it is drawn), so
    // a page moved by a line reaches it as a scroll.
    void run() {
        const host::HeldFrame held(m_);
        clearViewport();
        writeStatusLine();
        bottom_ = kPageRows;
        previous_.clear();
        for (;;) {
            if (!draw()) return;
            const std::string key = v_.ui.WaitKey();
            if (!handle(key)) return;
            previous_ = key;
        }
    }

  private:
    void clearViewport() { console::CLEAR(m_, 1, 1, kPageRows, 80, ' ', attr_.text); }

    void writeStatusLine() {
        console::CLEAR(m_, kStatusRow, 1, kStatusRow, 80, ' ', attr_.status);
        services::WriteText(m_, "File: " + fileName_, 0, kStatusRow, 2, attr_.status);
        services::WriteText(m_, "<Esc> - Exit", 0, kStatusRow, 40, attr_.status);
        services::WriteText(m_, "P - Print", 0, kStatusRow, 55, attr_.status);
        services::WriteText(m_, "\x18\x19 Home End", 0, kStatusRow, 67, attr_.status);
    }

    void chirp() {
        m_.tone(kChirpLowHertz, kChirpMillis);
        m_.tone(kChirpHighHertz, kChirpMillis);
    }

    // Takes an Esc that is waiting in the keyboard; other keys stay.
    bool escWaiting() {
        int16_t buttons, left, right, shift, scan, ch;
        services::PollKey(m_, buttons, left, right, shift, scan, ch);
        if (ch != host::ch::kEsc) return false;
        m_.keyboard().pop();
        return true;
    }

    std::string fetch(int index, int16_t& result) const {
        std::string buffer(kLineWidth, ' ');
        int16_t length = 0;
        result = 0;
        if (index < 0 || index > kHighestIndex) {
            result = services::linestore::kIndexAbove;
            return buffer;
        }
        services::LineStoreGet(v_.lineStore, length, kStore, static_cast<int16_t>(index), buffer,
                               result);
        return buffer;
    }

    // The page ending at the bottom line. False when an Esc came in meanwhile.
    bool draw() {
        console::KBCLEAR(m_);
        const int top = std::max(1, bottom_ - (kPageRows - 1));
        for (int k = top; k <= bottom_; ++k) {
            if (escWaiting()) return false;
            int16_t result = 0;
            services::WriteText(m_, fetch(k, result), 0, static_cast<int16_t>(k - top + 1), 1,
                                attr_.text);
        }
        return true;
    }

    // Acts on a key; false when the viewer is to end.
    bool handle(const std::string& key) {
        const bool again = key == previous_;
        switch (ActionOf(key)) {
            case Action::PageDown:
            case Action::Down: {
                clearViewport();
                const int step = ActionOf(key) == Action::Down ? 1 : kPageStep;
                bottom_ = std::min(bottom_ + step, after_);
                if (bottom_ == after_ && again) chirp();
                break;
            }
            case Action::PageUp:
                clearViewport();
                bottom_ -= kPageStep;
                if (bottom_ < kPageRows) {
                    if (again) {
                        bottom_ = kPageRows;
                        chirp();
                    } else if (bottom_ < kShortestTop) {
                        bottom_ = kShortestTop;
                    }
                }
                break;
            case Action::Up:
                clearViewport();
                bottom_ -= 1;
                if (bottom_ < kShortestTop && again) {
                    bottom_ = kShortestTop;
                    chirp();
                }
                break;
            case Action::Home:
                clearViewport();
                bottom_ = kPageRows;
                if (again) chirp();
                break;
            case Action::End:
                clearViewport();
                bottom_ = after_;
                if (again) chirp();
                break;
            case Action::Leave: {
                clearViewport();
                int32_t unused = 0;
                int16_t result = 0;
                services::LineStoreOpen(v_.lineStore, services::linestore::kEmpty, kStore, unused,
                                        0, result);
                return false;
            }
            case Action::Print:
                return print();
            case Action::None:
                break;
        }
        return true;
    }

    // Lines 1 to the bottom line of the page, then two form feeds. False when
    // the user gave up in the printer dialog. A listing that fails at its end
    // (a print command that took it all and then failed) is the one the
    // dialog reports, and trying again sends it again.
    bool print() {
        for (;;) {
            if (!sendListing()) return false;
            int16_t status = 0;
            services::EndListing(m_, kPrinter, status);
            if (status == 0) return true;
            PrinterErrorDialog(v_.ui, v_.colourDisplay, status);
            if (status == kPrintAborted) return false;
        }
    }

    bool sendListing() {
        for (int k = 1; k <= bottom_; ++k) {
            int16_t result = 0;
            std::string line = fetch(k, result);
            if (result != 0) {
                console::TextColours& colours = v_.ui.colours();
                const console::TextColours before = colours;
                colours = attr_.textColours;
                v_.ui.Print("Error " + console::ConsoleNumber(result) + " in print/fetch routine.");
                colours = before;
                float seconds = kFetchErrorSeconds;
                v_.ui.WaitASec(seconds, v_.pendingKey);
            }
            line += "\r\n";
            int16_t sent = 0, status = 0;
            services::PrintText(m_, kPrinter, line, sent, status);
            while (status != 0) {
                PrinterErrorDialog(v_.ui, v_.colourDisplay, status);
                if (status == kPrintAborted) return false;
                services::PrintText(m_, kPrinter, line, sent, status);
            }
        }
        int16_t sent = 0, status = 0;
        services::PrintText(m_, kPrinter, "\f\f", sent, status);
        return true;
    }

    ViewerContext& v_;
    host::Machine& m_;
    Attributes attr_;
    std::string fileName_;
    int after_ = 1;    // L: one more than the number of lines read
    int bottom_ = 24;  // B: the last line shown
    std::string previous_;
};

}  // namespace

void READ(ViewerContext& viewer, const std::string& fileName, int32_t& budget) {
    budget = viewer.lineStore.freeMemory() - kKeptBack;
    if (viewer.devEnvironment) {
        budget -= kDevKeptBack;
        viewer.ui.Beep();
    }
    int16_t result = services::linestore::kNoMemory;
    if (budget > 0) {
        int32_t storeBudget = budget;
        services::LineStoreOpen(viewer.lineStore, services::linestore::kCreate, kStore, storeBudget,
                                kHighestIndex, result);
    }
    if (result == 0) {
        Viewer v(viewer, fileName);
        v.readFile();
        v.run();
    } else {
        viewer.ui.Print("Unable to use Setmem");
    }
    int32_t unused = 0;
    services::LineStoreOpen(viewer.lineStore, services::linestore::kRelease, kStore, unused, 0,
                            result);
}

}  // namespace fileops
