#include "console/painter.h"

#include <cstring>

#include "host/machine.h"

namespace console {
namespace {

// BIOS values of a text mode on this machine.
constexpr int16_t kBiosColumns = host::kColumns;  // get-video-mode: columns
constexpr int16_t kEgaLastRow = host::kRows - 1;  // character-generator info: rows - 1

// The text buffer the painter writes into, laid out rows x columns.
struct Target {
    uint8_t* bytes = nullptr;
    int16_t rows = 0;
    int16_t columns = 0;

    // Byte offset of a 1-based cell, or -1 when it lies outside the screen.
    long offset(int row, int col) const {
        if (row < 1 || row > rows || col < 1 || col > columns) return -1;
        return (static_cast<long>(row - 1) * columns + (col - 1)) * 2;
    }
};

Target TargetOf(host::Machine& machine, Painter& painter) {
    Target t;
    t.rows = painter.rows;
    t.columns = painter.columns;
    const size_t len = static_cast<size_t>(t.rows) * t.columns * 2;
    t.bytes = len ? machine.memory(painter.targetSegment, 0, len) : nullptr;
    return t;
}

bool SnowAvoidanceActive(const Painter& painter) { return painter.retracePort != 0; }

// Writes one cell. With snow avoidance the write waits for a horizontal
// retrace; a present-day display has no snow, so that wait is only counted.
void PutCell(Painter& painter, Target& t, int row, int col, uint8_t ch, uint8_t attr) {
    const long at = t.offset(row, col);
    if (at < 0) return;  // outside the screen: dropped rather than run into other memory
    if (SnowAvoidanceActive(painter)) ++painter.retraceCells;
    t.bytes[at] = ch;
    t.bytes[at + 1] = attr;
}

void PutShadowCell(Painter& painter, Target& t, int row, int col) {
    const long at = t.offset(row, col);
    if (at < 0) return;
    const uint8_t ch = painter.shadowChar ? painter.shadowChar : t.bytes[at];
    PutCell(painter, t, row, col, ch, painter.shadowAttr);
}

// The shadow: two cells right of every row but the first, and the row below
// from two columns in, for the image's width.
void PaintShadow(Painter& painter, Target& t, const Window& w) {
    for (int row = w.top + 1; row <= w.bottom; ++row) {
        PutShadowCell(painter, t, row, w.right + 1);
        PutShadowCell(painter, t, row, w.right + 2);
    }
    const int width = w.right - w.left + 1;
    for (int i = 0; i < width; ++i) PutShadowCell(painter, t, w.bottom + 1, w.left + 2 + i);
}

}  // namespace

uint8_t MonoAttribute(uint8_t attr) {
    if ((attr & 0x70) == 0x70) return static_cast<uint8_t>((attr & 0xF8) | 0x70);
    return static_cast<uint8_t>((attr | 0x07) & 0x8F);
}

void DetectVideo(host::Machine& machine, Painter& painter) {
    if (painter.targetSegment != 0) return;
    painter.columns = kBiosColumns;
    if ((machine.equipmentWord() & 0x30) == 0x30) {
        painter.targetSegment = host::kMonoSegment;
        if (painter.retracePort == kRetraceUndecided) painter.retracePort = 0;
    } else {
        painter.targetSegment = host::kColourSegment;
        if (painter.retracePort == kRetraceUndecided) {
            painter.retracePort = 0;
            if (!painter.snowAvoidanceDisabled)
                painter.retracePort = static_cast<uint16_t>(machine.crtBasePort() + 6);
        }
        // An EGA or VGA answers the EGA information call: no snow, and the
        // character generator tells the row count.
        if (machine.adapter() == host::Adapter::ColourEga) {
            painter.retracePort = 0;
            painter.egaPresent = true;
            painter.rows = kEgaLastRow + 1;
        }
    }
    if (painter.rows == 0) painter.rows = host::kRows;
}

void ShadowOn(Painter& painter, int16_t shadowChar, int16_t shadowAttr) {
    painter.shadowEnabled = true;
    painter.shadowChar = static_cast<uint8_t>(shadowChar & 0xFF);
    painter.shadowAttr = static_cast<uint8_t>(shadowAttr & 0xFF);
}

void ShadowOff(Painter& painter) { painter.shadowEnabled = false; }

void MonoMappingOn(Painter& painter) { painter.monoMapping = true; }

void SnowAvoidanceOn(host::Machine& machine, Painter& painter) {
    painter.snowAvoidanceDisabled = false;
    painter.retracePort = static_cast<uint16_t>(machine.crtBasePort() + 6);
}

void InitVideo(host::Machine& machine, Painter& painter, uint16_t targetSegment) {
    painter.targetSegment = 0;
    painter.rows = 0;
    painter.columns = 0;
    painter.retracePort = kRetraceUndecided;
    DetectVideo(machine, painter);
    if (targetSegment != 0) {
        painter.targetSegment = targetSegment;
        // Only the colour text buffer can show snow.
        if (targetSegment != host::kColourSegment) painter.retracePort = 0;
    }
}

void ProbeMachine(host::Machine& machine, Painter& painter, int16_t& delayFactor,
                  uint16_t& targetSegment, uint16_t& retracePort) {
    // Every processor this runs on is of the 80386 class or later.
    delayFactor = 1000;
    DetectVideo(machine, painter);
    if (painter.retracePort != 0) delayFactor /= 4;
    targetSegment = painter.targetSegment;
    retracePort = painter.retracePort;
}

void PaintScreen(host::Machine& machine, Painter& painter, const ScreenImage& image,
                 int16_t rowOverride, int16_t colOverride) {
    DetectVideo(machine, painter);
    const int row = rowOverride ? rowOverride : image.top();
    const int col = colOverride ? colOverride : image.left();
    const int width = image.width();
    const int height = image.height();

    // A malformed image is a fault of the image data; it paints nothing
    // rather than whatever an earlier paint left in the decode buffer.
    if (!DecodeImage(image, painter.decode).wellFormed) return;

    const Window w{static_cast<int16_t>(row), static_cast<int16_t>(col),
                   static_cast<int16_t>(row + height - 1), static_cast<int16_t>(col + width - 1)};
    painter.lastWindow = w;
    const bool shadow =
        painter.shadowEnabled && w.bottom < painter.rows && w.right + 2 <= painter.columns;

    uint8_t* cells = painter.decode.cells.data();
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i) {
        uint8_t& attr = cells[2 * i + 1];
        if (image.paletteFlag()) attr = PaletteAttribute(image, attr);
        if (painter.monoMapping) attr = MonoAttribute(attr);
    }

    Target t = TargetOf(machine, painter);
    if (!t.bytes) return;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const size_t i = static_cast<size_t>(r) * width + c;
            PutCell(painter, t, row + r, col + c, cells[2 * i], cells[2 * i + 1]);
        }
    }
    if (shadow) PaintShadow(painter, t, w);
    machine.screen().touch();
}

void CurtainReveal(host::Machine& machine, Painter& painter, uint16_t bufferSegment,
                   int16_t delayFactor) {
    DetectVideo(machine, painter);
    Target screen = TargetOf(machine, painter);
    const int columns = screen.columns;
    const int rows = screen.rows;
    const uint8_t* buffer =
        machine.memory(bufferSegment, 0, static_cast<size_t>(rows) * columns * 2);
    if (!screen.bytes || !buffer || columns < 2) return;

    // Copies one cell unless the source is two zero bytes.
    const auto copy = [&](const uint8_t* from, int row, int col) {
        if (from[0] == 0 && from[1] == 0) return;
        PutCell(painter, screen, row, col, from[0], from[1]);
    };
    const auto at = [&](int row, int col) { return screen.bytes + screen.offset(row, col); };
    const auto source = [&](int row, int col) { return buffer + screen.offset(row, col); };
    const bool pause = !SnowAvoidanceActive(painter) && delayFactor > 0;

    int half = columns / 2 - 1;
    int width = 2;
    for (;;) {
        if (half > 0) {
            for (int row = 1; row <= rows; ++row) {
                // The right part moves right (its last column falls off) ...
                for (int col = columns - 1; col >= columns - half + 1; --col) {
                    uint8_t cell[2];
                    std::memcpy(cell, at(row, col), 2);
                    copy(cell, row, col + 1);
                }
                // ... and the left part moves left.
                for (int col = 2; col <= half; ++col) {
                    uint8_t cell[2];
                    std::memcpy(cell, at(row, col), 2);
                    copy(cell, row, col - 1);
                }
            }
        }
        for (int row = 1; row <= rows; ++row) {
            for (int col = half + 1; col <= half + width && col <= columns; ++col)
                copy(source(row, col), row, col);
        }
        machine.screen().touch();
        machine.present();
        if (pause) machine.sleepMillis(kCurtainStepMillis);
        if (half == 0) break;
        --half;
        width += 2;
    }
}

}  // namespace console
