// Waiting a few microseconds on the processor instead of sleeping: where a
// thread waits for another that is about to be done, a sleep and a wake cost
// more than the wait.
#pragma once

#include <chrono>

namespace host {

// Asks `ready` again and again for up to `budget`, pausing the processor in
// between; whether it said yes.
template <typename Ready>
bool SpinFor(Ready ready, std::chrono::nanoseconds budget) {
    const auto until = std::chrono::steady_clock::now() + budget;
    while (true) {
        // The clock is read once every few questions: asking is cheaper.
        for (int i = 0; i < 16; ++i) {
            if (ready()) return true;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        if (std::chrono::steady_clock::now() >= until) return ready();
    }
}

}  // namespace host
