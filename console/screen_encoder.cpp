#include "console/screen_encoder.h"

#include <array>

namespace console {
namespace {

// The length field has two bytes, so the caller must first rule out data above 0xFFFF bytes. A
// length of 300 is stored as 2C 01.
void AppendStream(Method method, const std::vector<uint8_t>& data, std::vector<uint8_t>& out) {
    out.push_back(static_cast<uint8_t>(method));
    out.push_back(static_cast<uint8_t>(data.size() & 0xFF));
    out.push_back(static_cast<uint8_t>(data.size() >> 8));
    out.insert(out.end(), data.begin(), data.end());
}

// Length of the run of equal values starting at i, at most 255.
size_t RunLength(std::span<const uint8_t> values, size_t i) {
    // `i` must be a valid index. The cap exists because a run's count is one byte: 300 equal
    // values become runs of 255 and 45.
    size_t n = 1;
    while (i + n < values.size() && values[i + n] == values[i] && n < 255) ++n;
    return n;
}

bool HighBitData(std::span<const uint8_t> values, std::vector<uint8_t>& data) {
    for (size_t i = 0; i < values.size();) {
        const uint8_t v = values[i];
        // The high bit marks a run, so such a value has no literal form. `data` may be partly
        // filled by now and the caller must drop it.
        if (v >= 0x80) return false;
        const size_t n = RunLength(values, i);
        // A run takes two bytes, so a pair gains nothing; 05 05 05 becomes 85 03.
        if (n >= 3) {
            data.push_back(static_cast<uint8_t>(0x80 | v));
            data.push_back(static_cast<uint8_t>(n));
        } else {
            data.insert(data.end(), n, v);
        }
        i += n;
    }
    return true;
}

void EscapeData(std::span<const uint8_t> values, uint16_t escape, std::vector<uint8_t>& data) {
    const uint8_t low = escape & 0xFF;
    const uint8_t high = escape >> 8;
    // Below 0x100 the marker inside the data is the low byte alone, although both bytes of the
    // escape word are still written at the front.
    const bool wide = escape >= 0x100;
    const size_t runBytes = wide ? 4 : 3;
    data.push_back(low);
    data.push_back(high);
    const auto run = [&](size_t n, uint8_t v) {
        data.push_back(low);
        if (wide) data.push_back(high);
        data.push_back(static_cast<uint8_t>(n));
        data.push_back(v);
    };
    for (size_t i = 0; i < values.size();) {
        const uint8_t v = values[i];
        const size_t n = RunLength(values, i);
        // A single-byte escape value can only travel inside a run. With a
        // two-byte escape, a literal low byte followed by the high byte would
        // read as an escape, so such a value goes into a run too (always when
        // both bytes of the escape are equal).
        const bool mustRun =
            v == low && (!wide || low == high || (i + 1 < values.size() && values[i + 1] == high));
        // With a one-byte escape four equal values shrink to three bytes, while three would gain
        // nothing. Otherwise one value goes out as a literal and the rest is measured again.
        if (n > runBytes || mustRun) {
            run(n, v);
            i += n;
        } else {
            data.push_back(v);
            ++i;
        }
    }
}

}  // namespace

bool EncodeStream(std::span<const uint8_t> values, Method method, uint16_t escape,
                  std::vector<uint8_t>& out) {
    std::vector<uint8_t> data;
    switch (method) {
        case Method::Raw:
            data.assign(values.begin(), values.end());
            break;
        case Method::HighBitRuns:
            if (!HighBitData(values, data)) return false;
            break;
        case Method::EscapeRuns:
            EscapeData(values, escape, data);
            break;
    }
    if (data.size() > 0xFFFF) return false;
    AppendStream(method, data, out);
    return true;
}

void EncodeStreamSmallest(std::span<const uint8_t> values, std::vector<uint8_t>& out) {
    std::vector<uint8_t> best;
    // The raw method expresses any values; it fails only past the 16-bit
    // length, and then so does every other.
    (void)EncodeStream(values, Method::Raw, 0, best);
    std::vector<uint8_t> candidate;
    if (EncodeStream(values, Method::HighBitRuns, 0, candidate) && candidate.size() < best.size())
        best.swap(candidate);
    for (unsigned e = 0; e < 0x100; ++e) {
        candidate.clear();
        if (EncodeStream(values, Method::EscapeRuns, static_cast<uint16_t>(e), candidate) &&
            candidate.size() < best.size())
            best.swap(candidate);
    }
    out.insert(out.end(), best.begin(), best.end());
}

std::vector<uint8_t> EncodeImage(uint8_t top, uint8_t left, uint8_t width, uint8_t height,
                                 std::span<const uint8_t> chars, std::span<const uint8_t> attrs) {
    std::vector<uint8_t> out = {top, left, width, height, 0};
    EncodeStreamSmallest(chars, out);
    EncodeStreamSmallest(attrs, out);
    return out;
}

}  // namespace console
