#include "services/keyboard.h"

namespace services {

namespace {
// The enhanced keyboard marks its grey cursor and editing keys with E0h in the
// character byte.
constexpr uint8_t kGreyKeyPrefix = 0xE0;
}  // namespace

void PollKey(host::Machine& machine, int16_t& buttons, int16_t& leftButton, int16_t& rightButton,
             int16_t& shiftState, int16_t& scan, int16_t& character) {
    buttons = leftButton = rightButton = 0;
    scan = character = 0;
    const bool waiting = machine.keyWaiting();
    host::Keyboard& kb = machine.keyboard();
    shiftState = kb.shiftState;
    if (!waiting || kb.empty()) return;
    const host::Key k = kb.front();
    if (k.scan == 0 && k.ch == 0) {
        scan = kCtrlBreakScan;
        return;
    }
    scan = k.scan;
    character = (k.ch == kGreyKeyPrefix && k.scan != 0) ? 0 : k.ch;
}

}  // namespace services
