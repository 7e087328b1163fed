#include "shell/screen_io.h"

#include <algorithm>

#include "console/catalogue.h"
#include "console/helpers.h"
#include "console/painter.h"
#include "host/machine.h"
#include "services/files.h"
#include "services/video.h"
#include "shell/program.h"

namespace shell {

namespace io {

namespace {

int16_t CurrentAttribute(const Program& p) {
    // A foreground of 16 and above blinks; the background takes the low three
    // bits of its colour number (text mode has no bright backgrounds).
    const int fore = p.colours.fore;
    const int back = p.colours.back;
    return static_cast<int16_t>(((fore & 16) ? 0x80 : 0) | ((back & 7) << 4) | (fore & 15));
}

}  // namespace

void Colour(Program& p, int16_t fore, int16_t back) {
    p.colours.fore = fore;
    p.colours.back = back;
}

void TextColours(Program& p) { Colour(p, p.mainScreen.TextFore, p.mainScreen.TextBack); }

void Locate(Program& p, int16_t row, int16_t col) {
    host::Cursor& cursor = p.machine.screen().cursor();
    cursor.row = std::clamp<int>(row, 1, host::kRows) - 1;
    cursor.col = std::clamp<int>(col, 1, host::kColumns) - 1;
    p.machine.screen().touch();
}

void HideCursor(Program& p) {
    p.machine.screen().cursor().visible = false;
    p.machine.screen().touch();
}

void Print(Program& p, std::string_view text) {
    host::Cursor& cursor = p.machine.screen().cursor();
    services::WriteText(p.machine, text, 0, static_cast<int16_t>(cursor.row + 1),
                        static_cast<int16_t>(cursor.col + 1), CurrentAttribute(p));
    // The cursor moves on behind the text, running into the next row; it
    // stays on the last row of the screen.
    const int end = cursor.row * host::kColumns + cursor.col + static_cast<int>(text.size());
    const int last = host::kRows * host::kColumns - 1;
    const int at = std::min(end, last);
    cursor.row = at / host::kColumns;
    cursor.col = at % host::kColumns;
    p.machine.screen().touch();
}

void Write(Program& p, int16_t row, int16_t col, std::string_view text, int16_t attr) {
    services::WriteText(p.machine, text, 0, row, col, attr);
}

void Recolour(Program& p, int16_t row, int16_t col, int16_t attr, int16_t count) {
    services::SetAttributes(p.machine, 0, row, col, attr, count);
}

void Blank(Program& p, int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t attr) {
    services::DrawBox(p.machine, 1, ' ', attr, 0, top, left, bottom, right);
}

void Paint(Program& p, int number) { console::PaintStored(p.machine, p.painter, number); }
void ShadowOn(Program& p) { console::ShadowOn(p.painter, 0, 0x07); }
void ShadowOff(Program& p) { console::ShadowOff(p.painter); }
void MonoMappingOn(Program& p) { console::MonoMappingOn(p.painter); }

std::string InKey(Program& p) { return console::MHINKEY(p.machine); }

std::string WaitKey(Program& p) {
    for (;;) {
        std::string key = console::MHINKEY(p.machine);
        if (!key.empty()) return key;
        p.machine.pollIdle();
    }
}

char WaitChar(Program& p) {
    const std::string key = WaitKey(p);
    return key.size() == 1 ? key[0] : '\0';
}

void WaitASec(Program& p, float& seconds, std::string& key) {
    console::WAITASEC(p.machine, seconds, key);
}

void Beep(Program& p) { p.machine.beep(); }

int16_t ChangeDirectory(Program& p, int16_t drive, const std::string& path) {
    std::string dir = path;
    int16_t result = 0;
    services::mhdir(p.machine.fs(), 2, drive, dir, result);
    return result;
}

int16_t FindFile(Program& p, const std::string& pattern, int16_t attrMask, int16_t mode,
                 std::string& name) {
    int16_t attr = attrMask;
    std::string time = "00:00:00";
    std::string date = "00/00/00";
    int32_t size = 0;
    std::string field(13, ' ');
    int16_t result = 0;
    std::string nulTerminated = pattern;
    nulTerminated.push_back('\0');
    services::FindFile(p.machine.fs(), attr, time, date, size, nulTerminated, field, mode, result);
    name = field.substr(0, std::min(field.find('\0'), size_t{13}));
    return result;
}

}  // namespace io

std::string ConsoleNumber(long value) {
    return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value) + " ";
}

}  // namespace shell
