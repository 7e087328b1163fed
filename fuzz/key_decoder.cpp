// libFuzzer target for the terminal key decoder. The first byte chooses where
// the rest is split: fed in any pieces, the bytes give exactly the keys they
// give fed whole; and with the held bytes expired between pieces (a slow
// terminal) decoding still never fails.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/keydecode.h"

namespace {

std::vector<host::Key> Decode(std::string_view bytes, size_t step, bool expireBetween) {
    host::KeyDecoder decoder;
    std::vector<host::Key> keys;
    host::Key key;
    for (size_t pos = 0; pos < bytes.size(); pos += step) {
        decoder.feed(bytes.substr(pos, step));
        if (expireBetween && decoder.holding()) decoder.expire();
        while (decoder.next(key)) keys.push_back(key);
    }
    decoder.expire();
    while (decoder.next(key)) keys.push_back(key);
    if (decoder.holding()) __builtin_trap();  // expire leaves nothing held
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t step = data[0] % 16 + 1;
    const auto whole = Decode(bytes, bytes.size() + 1, false);
    if (whole != Decode(bytes, step, false)) __builtin_trap();
    (void)Decode(bytes, step, true);
    return 0;
}
