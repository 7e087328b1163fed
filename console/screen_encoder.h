// Encoding of screen images (the build-time generator and the tests use it).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "console/screen_image.h"

namespace console {

// Appends one stream (method, length, data) for the values. Escape runs use
// `escape` as the escape word. Returns false when the method cannot express
// the values (high-bit runs and values >= 80h) or the data would not fit the
// 16-bit length.
[[nodiscard]] bool EncodeStream(std::span<const uint8_t> values, Method method, uint16_t escape,
                                std::vector<uint8_t>& out);

// Appends the shortest stream among raw, high-bit runs and escape runs over
// every single-byte escape.
void EncodeStreamSmallest(std::span<const uint8_t> values, std::vector<uint8_t>& out);

// A whole image from its cells (row after row), each stream encoded with the
// smallest method; no palette.
std::vector<uint8_t> EncodeImage(uint8_t top, uint8_t left, uint8_t width, uint8_t height,
                                 std::span<const uint8_t> chars, std::span<const uint8_t> attrs);

}  // namespace console
