// Asking for a cache line before it is written. A thread that fills buffers
// another thread has just read (the batches of the output threads) would
// otherwise wait at every line for the other processor to give the line up;
// asked for ahead, the line is its own by the time the bytes arrive.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace host {

#if defined(__x86_64__) || defined(__i386__)
namespace detail {
// PREFETCHW (CPUID 0x80000001, ECX bit 8); a plain prefetch where it is missing.
inline bool HasPrefetchW() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(0x80000001, &a, &b, &c, &d) != 0 && (c & (1u << 8)) != 0;
}
}  // namespace detail
#endif

// Asks for the cache line at `p` to be written soon. Nothing is read or
// written, and an address past a buffer's end does no harm.
inline void PrefetchForWriting(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
    static const bool kPrefetchW = detail::HasPrefetchW();
    if (kPrefetchW) {
        asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
    } else {
        __builtin_prefetch(p, 1, 3);
    }
#else
    __builtin_prefetch(p, 1, 3);
#endif
}

}  // namespace host
