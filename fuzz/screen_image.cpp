// libFuzzer target for the stored-screen decoder. The first byte chooses
// the case: any bytes as an image (decoding never writes outside the buffer
// or past a stream's capacity), or values that are encoded with a chosen
// method and escape word and must decode back exactly.
#include "console/screen_image.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "console/screen_encoder.h"

namespace {

void AnyBytes(std::span<const uint8_t> bytes) {
    console::DecodeBuffer buffer;
    const console::ImageResult r = console::DecodeImage(console::ScreenImage{bytes}, buffer);
    if (r.characters > console::kDecodeCells || r.attributes > console::kDecodeCells) {
        __builtin_trap();
    }
    const console::ScreenImage image{bytes};
    if (r.wellFormed) {
        const size_t cells = size_t(image.width()) * image.height();
        if (r.characters != cells || r.attributes != cells) __builtin_trap();
    }
    if (image.hasHeader() && image.paletteFlag()) {
        for (int v = 0; v < 256; ++v) (void)console::PaletteAttribute(image, uint8_t(v));
    }
    // One stream into a small, guarded slot array.
    std::vector<uint8_t> slots(64 * 3 + 16, 0xEE);
    const auto s = console::DecodeStream(bytes, 0, slots.data(), 3, 64);
    if (s.values > 64) __builtin_trap();
    for (size_t i = 0; i < slots.size(); ++i) {
        const bool slot = i % 3 == 0 && i / 3 < s.values;
        if (!slot && slots[i] != 0xEE) __builtin_trap();
    }
}

void RoundTrip(std::span<const uint8_t> bytes) {
    if (bytes.size() < 3) return;
    const auto method = static_cast<console::Method>(bytes[0] % 3);
    const uint16_t escape = uint16_t(bytes[1] | (bytes[2] & 1 ? bytes[2] << 8 : 0));
    // Runs of the input's bytes, so that runs get encoded.
    std::vector<uint8_t> values;
    for (size_t i = 3; i < bytes.size() && values.size() < console::kDecodeCells; ++i) {
        values.insert(values.end(), size_t(bytes[i] % 5 == 0 ? bytes[i] % 40 : 1), bytes[i]);
    }
    if (values.size() > console::kDecodeCells) values.resize(console::kDecodeCells);
    std::vector<uint8_t> stream;
    if (!console::EncodeStream(values, method, escape, stream)) return;
    std::vector<uint8_t> out(values.size());
    const auto r = console::DecodeStream(stream, 0, out.data(), 1, out.size());
    if (!r.complete || r.values != values.size() || r.next != stream.size()) __builtin_trap();
    if (out != values) __builtin_trap();
    // A whole image of those values as one row set, in both streams.
    if (values.empty()) return;
    const uint8_t width = uint8_t(std::min<size_t>(values.size(), 80));
    const size_t cells = width * std::min<size_t>(values.size() / width, 25);
    const std::span<const uint8_t> part(values.data(), cells);
    std::vector<uint8_t> image = {1, 1, width, uint8_t(cells / width), 0};
    if (!console::EncodeStream(part, method, escape, image)) return;
    console::EncodeStreamSmallest(part, image);
    console::DecodeBuffer buffer;
    const auto whole = console::DecodeImage(console::ScreenImage{image}, buffer);
    if (!whole.wellFormed) __builtin_trap();
    for (size_t i = 0; i < cells; ++i) {
        if (buffer.cells[2 * i] != part[i] || buffer.cells[2 * i + 1] != part[i]) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::span<const uint8_t> rest(data + 1, size - 1);
    if (data[0] & 1) {
        RoundTrip(rest);
    } else {
        AnyBytes(rest);
    }
    return 0;
}
