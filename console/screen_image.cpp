#include "console/screen_image.h"

namespace console {
namespace {

// Collects decoded values into every `stride`-th slot, never past `capacity`.
class Sink {
  public:
    // `out` is borrowed and must have room for `capacity` slots spaced `stride` bytes apart.
    Sink(uint8_t* out, size_t stride, size_t capacity)
        : out_(out), stride_(stride), capacity_(capacity) {}

    // Returns false (and writes nothing) once the slots are full.
    bool put(uint8_t value) {
        if (count_ >= capacity_) return false;
        out_[count_ * stride_] = value;
        ++count_;
        return true;
    }
    bool run(uint8_t value, size_t repeat) {
        for (size_t i = 0; i < repeat; ++i) {
            // When a run does not fit, the values written before the limit stay in place and are
            // counted.
            if (!put(value)) return false;
        }
        return true;
    }
    size_t count() const { return count_; }

  private:
    uint8_t* out_;
    size_t stride_;
    size_t capacity_;
    size_t count_ = 0;
};

bool DecodeRaw(std::span<const uint8_t> data, Sink& sink) {
    for (uint8_t b : data) {
        if (!sink.put(b)) return false;
    }
    return true;
}

bool DecodeHighBitRuns(std::span<const uint8_t> data, Sink& sink) {
    size_t p = 0;
    while (p < data.size()) {
        const uint8_t b = data[p];
        if (b < 0x80) {
            if (!sink.put(b)) return false;
            ++p;
            continue;
        }
        if (p + 1 >= data.size()) return false;  // run without its count
        // The low seven bits are the value and the next byte is the count, so 85 03 gives three
        // 05s. A count of 0 writes nothing.
        if (!sink.run(b & 0x7F, data[p + 1])) return false;
        p += 2;
    }
    return true;
}

bool DecodeEscapeRuns(std::span<const uint8_t> data, Sink& sink) {
    if (data.size() < 2) return false;
    const uint16_t escape = static_cast<uint16_t>(data[0] | (data[1] << 8));
    const uint8_t low = escape & 0xFF;
    const uint8_t high = escape >> 8;
    const bool wide = escape >= 0x100;
    size_t p = 2;
    while (p < data.size()) {
        const bool startsRun =
            wide ? (p + 1 < data.size() && data[p] == low && data[p + 1] == high) : data[p] == low;
        if (!startsRun) {
            if (!sink.put(data[p])) return false;
            ++p;
            continue;
        }
        const size_t head = wide ? 2 : 1;
        if (p + head + 1 >= data.size()) return false;  // run cut off
        if (!sink.run(data[p + head + 1], data[p + head])) return false;
        p += head + 2;
    }
    return true;
}

}  // namespace

StreamResult DecodeStream(std::span<const uint8_t> bytes, size_t offset, uint8_t* out,
                          size_t stride, size_t capacity) {
    StreamResult result;
    if (offset > bytes.size() || bytes.size() - offset < 3) {
        result.next = bytes.size();
        return result;
    }
    const uint8_t method = bytes[offset];
    const size_t length = bytes[offset + 1] | (bytes[offset + 2] << 8);
    const size_t start = offset + 3;
    const size_t available = bytes.size() - start;
    const bool truncated = length > available;
    const auto data = bytes.subspan(start, truncated ? available : length);
    result.next = start + data.size();

    Sink sink(out, stride, capacity);
    bool ok;
    switch (method) {
        case static_cast<uint8_t>(Method::Raw):
            ok = DecodeRaw(data, sink);
            break;
        case static_cast<uint8_t>(Method::HighBitRuns):
            ok = DecodeHighBitRuns(data, sink);
            break;
        case static_cast<uint8_t>(Method::EscapeRuns):
            ok = DecodeEscapeRuns(data, sink);
            break;
        default:
            ok = false;
            break;
    }
    result.values = sink.count();
    result.complete = ok && !truncated;
    return result;
}

ImageResult DecodeImage(const ScreenImage& image, DecodeBuffer& buffer) {
    ImageResult result;
    if (!image.hasHeader()) return result;
    const size_t cells = size_t{image.width()} * image.height();
    const StreamResult chars =
        DecodeStream(image.bytes, image.streamsOffset(), buffer.cells.data(), 2, kDecodeCells);
    // Starting one byte further on with the same stride of 2 puts attribute i at 2 * i + 1, right
    // behind its character at 2 * i.
    const StreamResult attrs =
        DecodeStream(image.bytes, chars.next, buffer.cells.data() + 1, 2, kDecodeCells);
    result.characters = chars.values;
    result.attributes = attrs.values;
    // Both streams must give exactly width times height values. With fewer, the remaining cells
    // would still hold what an earlier decode left in the buffer.
    result.wellFormed = cells <= kDecodeCells && chars.complete && attrs.complete &&
                        chars.values == cells && attrs.values == cells;
    return result;
}

uint8_t PaletteAttribute(const ScreenImage& image, uint8_t value) {
    if (value < 1 || value > kPaletteSize) return value;
    // Palette entries count from 1 and start right after the header, so value 1 reads the byte at
    // kHeaderSize. If the image ends before the entry, the value is returned unchanged.
    const size_t at = kHeaderSize + value - 1;
    return at < image.bytes.size() ? image.bytes[at] : value;
}

}  // namespace console
