/*
 * Draws text, attributes and boxes by writing character and attribute pairs straight into the
 * machine's text buffer, and copies rectangles or plain byte runs between that buffer and other
 * memory. The drawing functions fetch a pointer to one page, turn 1-based positions into cell
 * indexes and drop the cells that fall outside. The rectangle copies share one walker over the
 * rows, and their segment forms look up the address and pass it on as a span. Memory is requested
 * for the full length needed, and a null answer means that nothing is copied or drawn there.
 */
#include "services/video.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace services {
namespace {

// Cells of one page, 80 x 25 = 2000. A cell takes two bytes, so byte offsets are twice the cell
// index.
constexpr int kCells = host::kColumns * host::kRows;

// Characters and attributes arrive as 16-bit words, but a cell has one byte for each: 0x1DB is
// stored as 0xDB.
uint8_t Low(int16_t v) { return static_cast<uint8_t>(v & 0xFF); }
// Reads a signed argument as the unsigned word it stands for: -1 becomes FFFFh and -25536 becomes
// 40000. Converted directly to a wider unsigned type, a negative value would become a huge one.
uint16_t Word(int16_t v) { return static_cast<uint16_t>(v); }

// The cells of one page of the text buffer of the machine's adapter.
uint8_t* PageBytes(host::Machine& machine, int page) {
    // The pointer returned covers only the page's visible cells, so callers must keep their
    // indexes below kCells.
    if (page < 0 || page >= host::kPages) return nullptr;
    return machine.memory(machine.videoSegment(), page * host::kPageBytes, kCells * 2);
}

// Index of a 1-based cell counted from the top left, which may lie outside
// the screen (negative or past the end).
long CellIndex(int row, int column) {
    // Row 2, column 78 gives 157. The column is not limited, so row 1, column 81 is the same cell
    // as row 2, column 1; this is how text runs on into the next row.
    return static_cast<long>(row - 1) * host::kColumns + (column - 1);
}

void PutCell(uint8_t* page, int row, int col, uint8_t ch, uint8_t attr) {
    // Row and column are checked separately, so a frame part beyond column 80 disappears and does
    // not wrap into the next row.
    if (row < 1 || row > host::kRows || col < 1 || col > host::kColumns) return;
    const long at = CellIndex(row, col) * 2;
    page[at] = ch;
    page[at + 1] = attr;
}

struct BoxParts {
    uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};
constexpr BoxParts kBoxStyles[] = {
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},  // 1 single
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},  // 2 double
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},  // 3 double horizontal, single vertical
    {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},  // 4 single horizontal, double vertical
};

BoxParts PartsOf(int16_t style) {
    // The table's order must follow the kBox constants, as the style minus 1 is the index.
    if (style >= kBoxSingle && style <= kBoxDoubleVertical) return kBoxStyles[style - 1];
    const uint8_t c = Low(style);
    return {c, c, c, c, c, c};
}

// The rectangle's rows on the screen, as byte ranges of page 0 with a row
// stride of `width` cells. Calls f(screen bytes, buffer offset, length) for
// each row that lies wholly inside the text buffer.
template <typename F>
void ForEachRectRow(host::Machine& machine, int16_t width, int16_t top, int16_t left,
                    int16_t bottom, int16_t right, F f) {
    // Must come before the size calculation: a negative width converted to size_t would become
    // enormous.
    if (bottom < top || right < left) return;
    const size_t rowBytes = static_cast<size_t>(right - left + 1) * 2;
    for (int row = top; row <= bottom; ++row) {
        // With a width of 80, row 9 and column 22 start at byte (8 * 80 + 21) * 2 = 1322.
        const long start = (static_cast<long>(row - 1) * width + (left - 1)) * 2;
        // A negative start has to be caught here, before the cast to unsigned turns it into a
        // large offset.
        uint8_t* screen = start < 0 ? nullptr
                                    : machine.memory(machine.videoSegment(),
                                                     static_cast<uint32_t>(start), rowBytes);
        // A row that cannot be reached is still passed on, with a null pointer that f must check.
        // The buffer offset depends only on the row, so the other rows keep their places.
        f(screen, static_cast<size_t>(row - top) * rowBytes, rowBytes);
    }
}

}  // namespace

void WriteText(host::Machine& machine, std::string_view text, int16_t page, int16_t row,
               int16_t column, int16_t attribute) {
    uint8_t* bytes = PageBytes(machine, page);
    if (!bytes) return;
    const long first = CellIndex(row, column);
    for (size_t i = 0; i < text.size(); ++i) {
        const long cell = first + static_cast<long>(i);
        // Characters before the screen are skipped one by one, because later ones may reach it;
        // past the last cell none can, so the loop ends.
        if (cell < 0) continue;
        if (cell >= kCells) break;
        bytes[cell * 2] = static_cast<uint8_t>(text[i]);
        bytes[cell * 2 + 1] = Low(attribute);
    }
}

void SetAttributes(host::Machine& machine, int16_t page, int16_t row, int16_t column,
                   int16_t attribute, int16_t count) {
    uint8_t* bytes = PageBytes(machine, page);
    if (!bytes) return;
    const long first = CellIndex(row, column);
    // The end is counted from the unclamped start, so cells before the screen use up part of the
    // count: from cell -2, a count of 3 changes only cell 0. A count of zero or less changes
    // nothing.
    for (long cell = std::max(first, 0L); cell < first + count && cell < kCells; ++cell) {
        bytes[cell * 2 + 1] = Low(attribute);
    }
}

void DrawBox(host::Machine& machine, int16_t fill, int16_t style, int16_t attribute, int16_t page,
             int16_t top, int16_t left, int16_t bottom, int16_t right) {
    uint8_t* bytes = PageBytes(machine, page);
    if (!bytes) return;
    // The loops below run upwards and would draw no sides if the corners stayed in reverse order.
    if (top > bottom) std::swap(top, bottom);
    if (left > right) std::swap(left, right);
    const BoxParts p = PartsOf(style);
    const uint8_t a = Low(attribute);
    for (int col = left + 1; col < right; ++col) {
        PutCell(bytes, top, col, p.horizontal, a);
        PutCell(bytes, bottom, col, p.horizontal, a);
    }
    for (int row = top + 1; row < bottom; ++row) {
        PutCell(bytes, row, left, p.vertical, a);
        PutCell(bytes, row, right, p.vertical, a);
        if (fill != 0) {
            for (int col = left + 1; col < right; ++col) PutCell(bytes, row, col, ' ', a);
        }
    }
    // Corners go last and the bottom ones after the top ones, so in a box one row high the bottom
    // corners are what remains.
    PutCell(bytes, top, left, p.topLeft, a);
    PutCell(bytes, top, right, p.topRight, a);
    PutCell(bytes, bottom, left, p.bottomLeft, a);
    PutCell(bytes, bottom, right, p.bottomRight, a);
}

size_t RectBytes(int16_t top, int16_t left, int16_t bottom, int16_t right) {
    if (bottom < top || right < left) return 0;
    // The differences are computed as int, so they cannot overflow 16 bits. Rows 9 to 18 and
    // columns 22 to 60 give 10 * 39 * 2 = 780.
    return static_cast<size_t>(bottom - top + 1) * static_cast<size_t>(right - left + 1) * 2;
}

void SaveRect(host::Machine& machine, int16_t width, int16_t top, int16_t left, int16_t bottom,
              int16_t right, std::span<uint8_t> buffer) {
    // Checked once before the first row, so a short buffer is not partly filled. A longer one is
    // accepted and its tail left as it is.
    if (buffer.size() < RectBytes(top, left, bottom, right)) return;
    ForEachRectRow(machine, width, top, left, bottom, right,
                   [&](uint8_t* screen, size_t at, size_t len) {
                       if (screen) std::memmove(buffer.data() + at, screen, len);
                   });
}

void RestoreRect(host::Machine& machine, int16_t width, int16_t top, int16_t left, int16_t bottom,
                 int16_t right, std::span<const uint8_t> buffer) {
    if (buffer.size() < RectBytes(top, left, bottom, right)) return;
    ForEachRectRow(machine, width, top, left, bottom, right,
                   [&](uint8_t* screen, size_t at, size_t len) {
                       // Rows outside the text buffer are skipped while the rest of the rectangle
                       // is still restored.
                       if (screen) std::memmove(screen, buffer.data() + at, len);
                   });
}

void SaveRect(host::Machine& machine, int16_t width, int16_t top, int16_t left, int16_t bottom,
              int16_t right, int16_t segment, int16_t offset) {
    const size_t len = RectBytes(top, left, bottom, right);
    uint8_t* buffer = machine.memory(Word(segment), Word(offset), len);
    // An empty rectangle ends here whatever the lookup returned for a length of 0.
    if (len == 0 || !buffer) return;
    SaveRect(machine, width, top, left, bottom, right, std::span<uint8_t>(buffer, len));
}

void RestoreRect(host::Machine& machine, int16_t width, int16_t top, int16_t left, int16_t bottom,
                 int16_t right, int16_t segment, int16_t offset) {
    const size_t len = RectBytes(top, left, bottom, right);
    const uint8_t* buffer = machine.memory(Word(segment), Word(offset), len);
    if (len == 0 || !buffer) return;
    RestoreRect(machine, width, top, left, bottom, right, std::span<const uint8_t>(buffer, len));
}

void ReadCell(host::Machine& machine, int16_t row, int16_t column, int16_t& character,
              int16_t& attribute) {
    // Cleared first, so the early return for a position outside the screen leaves zeros and not
    // the caller's old values.
    character = attribute = 0;
    if (row < 1 || row > host::kRows || column < 1 || column > host::kColumns) return;
    const host::TextScreen& screen = machine.screen();
    // The screen object counts rows and columns from 0, hence the subtraction.
    character = screen.ch(screen.activePage(), row - 1, column - 1);
    attribute = screen.attr(screen.activePage(), row - 1, column - 1);
}

void MoveMemory(host::Machine& machine, int16_t sourceSegment, int16_t sourceOffset, int16_t count,
                int16_t destSegment, int16_t destOffset) {
    const size_t len = Word(count);
    if (len == 0) return;
    uint8_t* from = machine.memory(Word(sourceSegment), Word(sourceOffset), len);
    uint8_t* to = machine.memory(Word(destSegment), Word(destOffset), len);
    // Both places are looked up for the full length before any byte moves, so a failure at either
    // end leaves the destination unchanged.
    if (from && to) std::memmove(to, from, len);
}

void MoveMemory(host::Machine& machine, std::span<const uint8_t> source, int16_t destSegment,
                int16_t destOffset) {
    if (source.empty()) return;
    uint8_t* to = machine.memory(Word(destSegment), Word(destOffset), source.size());
    if (to) std::memmove(to, source.data(), source.size());
}

void MoveMemory(host::Machine& machine, int16_t sourceSegment, int16_t sourceOffset,
                std::span<uint8_t> dest) {
    if (dest.empty()) return;
    const uint8_t* from = machine.memory(Word(sourceSegment), Word(sourceOffset), dest.size());
    // Here the span sets the length, and the source must be mapped for all of it.
    if (from) std::memmove(dest.data(), from, dest.size());
}

}  // namespace services
