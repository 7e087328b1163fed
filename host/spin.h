// Waiting a few microseconds on the processor instead of sleeping: where a
// thread waits for another that is about to be done, a sleep and a wake cost
// more than the wait.
#pragma once

namespace host {

// Asks `ready` up to `tries` times, pausing the processor in between; whether
// it said yes.
template <typename Ready>
bool SpinUntil(Ready ready, int tries) {
    for (int i = 0; i < tries; ++i) {
        if (ready()) return true;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    return ready();
}

}  // namespace host
