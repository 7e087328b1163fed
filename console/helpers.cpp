/*
 * Turns polled keyboard input into key text, and builds both the buffer flush and the timed wait
 * on that one non-blocking read. The other functions fill screen rectangles, sound the buzz and
 * pick display settings from the equipment word. Nothing is kept here between calls: state lives
 * in the machine or the caller's arguments.
 */
#include "console/helpers.h"

#include <cmath>

#include "host/machine.h"
#include "services/keyboard.h"
#include "services/video.h"

namespace console {

std::string MHINKEY(host::Machine& machine) {
    int16_t buttons, left, right, shift, scan, ch;
    services::PollKey(machine, buttons, left, right, shift, scan, ch);
    // No mouse is set up, so buttons stay 0.
    if (scan == 0 && ch == 0) return {};
    std::string key = ch == 0 ? std::string{'\0', static_cast<char>(scan)}
                              : std::string(1, static_cast<char>(ch));
    // Polling leaves the key in the buffer; without this pop KBCLEAR would read the same key
    // forever.
    machine.keyboard().pop();
    return key;
}

void MHINKEY(host::Machine& machine, std::string& key, int16_t /*option*/) {
    key = MHINKEY(machine);
}

void KBCLEAR(host::Machine& machine) {
    while (!MHINKEY(machine).empty()) {
    }
}

void CLEAR(host::Machine& machine, int16_t top, int16_t left, int16_t bottom, int16_t right,
           int16_t character, int16_t attribute) {
    // Also keeps a negative width from becoming a huge size_t below.
    if (right < left) return;
    const std::string line(static_cast<size_t>(right - left + 1), static_cast<char>(character));
    for (int row = top; row <= bottom; ++row)
        services::WriteText(machine, line, 0, static_cast<int16_t>(row), left, attribute);
}

void ERRBUZZ(host::Machine& machine) {
    machine.tone(kBuzzHighHertz, kBuzzMillis);
    machine.tone(kBuzzLowHertz, kBuzzMillis);
}

void WAITASEC(host::Machine& machine, float& seconds, std::string& key) {
    const float entry = seconds;
    const double limit = std::fabs(static_cast<double>(entry));
    key.clear();
    // Elapsed time is measured on the monotonic clock, so a wait across
    // midnight ends on time too.
    const double start = machine.monotonicSeconds();
    for (;;) {
        // Time is tested before the keyboard, so a key found after the limit stays buffered and
        // the result is empty.
        if (limit != 0 && machine.monotonicSeconds() - start > limit) break;
        const std::string k = MHINKEY(machine);
        if (!k.empty()) {
            key = k.substr(k.size() - 1);
            break;
        }
        // Nothing yet: sleep until a key comes or the time is up.
        machine.pollIdle(limit != 0 ? start + limit : host::kNoDeadline);
    }
    // 2.5 comes back as 0, while -2.5 waits equally long and can be passed again unchanged.
    seconds = entry > 0 ? 0.0f : entry;
}

void MHTBINIT(host::Machine& machine, DisplayParams& params) {
    const bool mono = (machine.equipmentWord() & 0x30) == 0x30;
    if (mono) {
        params = {host::kMonoSegment, 11, 13, 7, 13};
    } else {
        params = {host::kColourSegment, 6, 7, 4, 7};
    }
}

}  // namespace console
