/*
 * Runs a bar over a panel of names laid out in columns, moving and marking files until a key from
 * the caller's exit sets arrives. PickList measures the names, has DrawPage lay out one page, then
 * loops: paint the bar, wait for a key, test for exit, apply a mark, take the bar off, move.
 * DrawPage records the screen cell of each visible file, and the loop redraws only when the bar
 * moves to a file without one. The page start and the chosen file are kept in p.picker, beyond the
 * call.
 */
#include "shell/picker.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "console/keys.h"
#include "shell/program.h"
#include "shell/screen_io.h"

namespace shell {

namespace {

namespace scan = host::scan;

// Pending keys that lead to a command: the scan codes of F1 to F8 and F10.
bool IsCommandCode(int code) {
    // The codes of F1 to F8 are consecutive, so a range test covers them; F9 lies between F8 and
    // F10 and is left out.
    return (code >= scan::kF1 && code <= scan::kF8) || code == scan::kF10;
}

// The working values of one picker start.
struct Page {
    PanelGeometry box;
    int count = 0;
    int w = 0;  // name width
    int h = 0;  // column height
    int size = 0;
    // Screen cell of each file on the current page; row 0 when not on it.
    std::array<CellPos, MaxFiles + 1> at{};
};

// Scrolls by whole columns until the current file is in view, then paints every cell of the page.
// With columns of 18 and a page of 54, moving from file 54 to 55 shifts the start from 1 to 19, so
// files 19 to 72 show. Both current and start are corrected in place for the caller.
void DrawPage(Program& p, Page& page, const PanelAttributes& attrs, const FileList& list,
              int& current, int& start) {
    page.at.fill(CellPos{});
    current = std::clamp(current, 1, page.count);
    if (start < 1) start = 1;
    while (start + page.size - 1 < current) start += page.h;
    while (current < start) start = std::max(1, start - page.h);
    const std::string blanks(static_cast<size_t>(page.w), ' ');
    for (int k = 0; k < page.size; ++k) {
        const CellPos cell = PageCell(page.box, page.w, k);
        const int file = start + k;
        if (file <= page.count) {
            const std::string& name = list.names[static_cast<size_t>(file)];
            std::string text = name.substr(0, static_cast<size_t>(page.w));
            text.resize(static_cast<size_t>(page.w), ' ');
            const bool marked = list.marks[static_cast<size_t>(file)] == 1;
            p.ui.Write(cell.row, cell.col, text, marked ? attrs.marked : attrs.normal);
            page.at[static_cast<size_t>(file)] = cell;
        } else {
            // Cells past the last file are overwritten, or names from the page shown before would
            // remain there.
            p.ui.Write(cell.row, cell.col, blanks, attrs.normal);
        }
    }
}

}  // namespace

void PickList(Program& p, const PanelGeometry& box, const PanelAttributes& attrs, int16_t& current,
              const ExitKeys& exits, FileList& list, PickResult& out) {
    MainScreenState& s = p.mainScreen;
    PickerState& picker = p.picker;
    // Element 0 of marks holds the file count and files are numbered from 1; the clamp keeps every
    // later index inside the arrays.
    const int count = std::clamp<int>(list.marks[0], 0, MaxFiles);
    out = {};

    // A key still pending from a menu ends the picker at once: a command key
    // starts its command, any other key is dropped.
    if (!s.PendingKey.empty()) {
        const int code = static_cast<unsigned char>(s.PendingKey[0]);
        if (IsCommandCode(code))
            out.scan = static_cast<int16_t>(code);
        else
            s.PendingKey.clear();
        // The command acts on the file under the bar of this panel, not on
        // whatever an earlier picker handed back.
        if (count >= 1) {
            picker.chosenIndex = static_cast<int16_t>(std::clamp<int>(current, 1, count));
            picker.chosenName = list.names[static_cast<size_t>(picker.chosenIndex)];
        }
        return;
    }
    if (count < 1) return;  // never entered empty; leave as with Tab

    Page page;
    page.box = box;
    page.count = count;
    for (int i = 1; i <= count; ++i)
        page.w = std::max<int>(page.w, static_cast<int>(list.names[static_cast<size_t>(i)].size()));
    page.w = std::max(page.w, 1);
    page.h = ColumnHeight(box);
    page.size = PageSize(box, page.w);
    int start = picker.pageStart;
    // When everything fits on one page, a start saved earlier would hide the first files for no
    // reason.
    if (page.size >= count) start = 1;
    p.ui.Blank(box.top + 1, box.left + 1, box.bottom - 1, box.right - 1, attrs.blank);

    // The bar moves on a copy; the caller's current changes only when an exit key ends the loop.
    int cur = current;
    DrawPage(p, page, attrs, list, cur, start);
    for (;;) {
        const CellPos here = page.at[static_cast<size_t>(cur)];
        p.ui.Recolour(here.row, here.col, attrs.bar, static_cast<int16_t>(page.w));

        const std::string key = p.ui.WaitKey();
        int code = 0;  // scan code of an extended key
        if (!console::IsExtended(key)) {
            // The cast to unsigned char keeps toupper defined for codes above 127 and the result
            // within the 256 bits of the exit set.
            out.ascii = static_cast<int16_t>(std::toupper(static_cast<unsigned char>(key[0])));
            out.scan = 0;
        } else {
            code = console::KeyScan(key);
            out.ascii = 0;
            out.scan = static_cast<int16_t>(code);
        }
        // Exit keys are tested before anything else, so a key in the set never marks or moves.
        const bool exit = !console::IsExtended(key)
                              ? exits.ascii.test(static_cast<size_t>(out.ascii))
                              : exits.scan.test(static_cast<size_t>(code));
        if (exit) {
            picker.chosenIndex = static_cast<int16_t>(cur);
            picker.chosenName = list.names[static_cast<size_t>(cur)];
            current = static_cast<int16_t>(cur);
            picker.pageStart = static_cast<int16_t>(start);
            return;
        }

        int16_t& mark = list.marks[static_cast<size_t>(cur)];
        if (!console::IsExtended(key) && out.ascii == host::ch::kSpace) {
            mark = static_cast<int16_t>(1 - mark);
            // Space marks or unmarks, then acts as Down, so repeated presses mark a run of files.
            code = scan::kDown;
        }
        // Takes the bar off before cur changes, using the mark as just toggled.
        p.ui.Recolour(here.row, here.col, mark == 1 ? attrs.marked : attrs.normal,
                      static_cast<int16_t>(page.w));

        switch (code) {
            case scan::kUp:
                cur = cur == 1 ? count : cur - 1;
                break;
            case scan::kDown:
                cur = cur == count ? 1 : cur + 1;
                break;
            case scan::kPgUp:
                if (cur == 1) {
                    cur = count;
                } else {
                    // Bar and page move by the same amount, so the bar keeps its place on the
                    // page. From file 60 with start 19 and a page of 54 this gives file 6 and
                    // start -35, which DrawPage raises to 1.
                    cur -= page.size;
                    start -= page.size;
                }
                break;
            case scan::kPgDn:
                if (cur == count) {
                    cur = 1;
                } else {
                    cur += page.size;
                    start += page.size;
                }
                break;
            case scan::kHome:
                cur = 1;
                break;
            case scan::kEnd:
                cur = count;
                break;
            default:
                break;
        }
        cur = std::clamp(cur, 1, count);
        if (page.at[static_cast<size_t>(cur)].row == 0) DrawPage(p, page, attrs, list, cur, start);
        picker.pageStart = static_cast<int16_t>(start);
    }
}

}  // namespace shell
