/*
 * Gives the main screen thin wrappers over the console kit and the file services, each taking what
 * it needs from Program. Results come back as codes for the caller to judge.
 */
#include "shell/screen_io.h"

#include <algorithm>

#include "host/machine.h"
#include "services/files.h"
#include "shell/program.h"

namespace shell {

namespace io {

void TextColours(Program& p) { p.ui.Colour(p.mainScreen.TextFore, p.mainScreen.TextBack); }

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
    // Without a NUL, find gives npos and the limit of 13 applies; "A.LOG" followed by a NUL gives
    // 5 characters.
    name = field.substr(0, std::min(field.find('\0'), size_t{13}));
    return result;
}

}  // namespace io

}  // namespace shell
