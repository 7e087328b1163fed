// Stored screen images: the compressed form every frame, dialog and fixed
// message of the user interface is kept in, and its decoder.
//
// Layout (bytes, little-endian):
//   0  top row (1-based)     1  left column (1-based)
//   2  width in cells        3  height in rows
//   4  palette flag: 0 = attributes are literal; otherwise 20 palette bytes
//      follow and attribute values are palette indexes 1..20
//   then the character stream, then the attribute stream.
// A stream is: method (1 byte: 0, 1 or 2), length n (2 bytes), n data bytes.
//   0  raw: the n bytes are the values.
//   1  high-bit runs: a byte < 80h is a value; a byte >= 80h starts a run of
//      its low seven bits, repeated by the next byte (0..255 times).
//   2  escape runs: the first two data bytes are an escape word E. E < 100h:
//      a data byte equal to E starts a run E, count, value. E >= 100h: where
//      the next two data bytes are E-low, E-high, the run is E-low, E-high,
//      count, value. Every other byte is one value.
// Each stream decodes to width x height values, row after row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace console {

// Cells the decode buffer holds; images are at most 80 x 25 = 2000 cells.
inline constexpr size_t kDecodeCells = 2452;
inline constexpr size_t kPaletteSize = 20;
inline constexpr size_t kHeaderSize = 5;

enum class Method : uint8_t { Raw = 0, HighBitRuns = 1, EscapeRuns = 2 };

// A view of one encoded image. The bytes are not owned.
struct ScreenImage {
    std::span<const uint8_t> bytes;

    bool hasHeader() const { return bytes.size() >= kHeaderSize; }
    uint8_t top() const { return hasHeader() ? bytes[0] : 0; }
    uint8_t left() const { return hasHeader() ? bytes[1] : 0; }
    uint8_t width() const { return hasHeader() ? bytes[2] : 0; }
    uint8_t height() const { return hasHeader() ? bytes[3] : 0; }
    uint8_t paletteFlag() const { return hasHeader() ? bytes[4] : 0; }
    // Offset of the character stream.
    size_t streamsOffset() const { return kHeaderSize + (paletteFlag() ? kPaletteSize : 0); }
};

// Decoded cells: characters in the even bytes, attributes in the odd ones.
struct DecodeBuffer {
    std::array<uint8_t, kDecodeCells * 2> cells{};
};

// What decoding one stream gave.
struct StreamResult {
    size_t values = 0;      // values produced (never more than the capacity)
    size_t next = 0;        // offset just past the stream
    bool complete = false;  // header and data were all present and nothing was cut off
};

// Decodes the stream that starts at `offset` of `bytes` into out[0],
// out[stride], out[2 * stride], ... writing at most `capacity` values.
// Malformed data (a short header, a length beyond the end, an unknown method,
// a run cut off, more values than fit) never writes outside those slots; the
// result then has complete = false.
StreamResult DecodeStream(std::span<const uint8_t> bytes, size_t offset, uint8_t* out,
                          size_t stride, size_t capacity);

// What decoding a whole image gave.
struct ImageResult {
    size_t characters = 0;  // values of the character stream
    size_t attributes = 0;  // values of the attribute stream
    // Header present, both streams complete, each exactly width x height values,
    // and the image no larger than the decode buffer.
    bool wellFormed = false;
};

// Decodes both streams into the buffer (characters into the even bytes,
// attributes into the odd ones). Palette indexes are not applied here.
ImageResult DecodeImage(const ScreenImage& image, DecodeBuffer& buffer);

// Palette entry for an attribute value of an image with the palette flag set;
// an index outside 1..20 is kept as a literal attribute.
uint8_t PaletteAttribute(const ScreenImage& image, uint8_t value);

}  // namespace console
