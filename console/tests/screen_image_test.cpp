// Decoder and encoder of stored screen images.
#include "console/screen_image.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "console/screen_encoder.h"

namespace console {
namespace {

using Bytes = std::vector<uint8_t>;

struct StreamCase {
    const char* name;
    Bytes stream;
    std::string values;  // expected decoded values
    bool complete;
    // The length in the header decides this, not how much could be decoded: 3 + 4 = 7 for
    // "HighBitRun", and still 5 for an unknown method of length 2. A stream that is cut short
    // reports the end of its bytes.
    size_t next;  // offset just past the stream
};

Bytes S(std::initializer_list<int> list) {
    Bytes b;
    for (int v : list) b.push_back(static_cast<uint8_t>(v));
    return b;
}

class DecodeStreamTest : public testing::TestWithParam<StreamCase> {};

TEST_P(DecodeStreamTest, DecodesIntoEverySecondSlot) {
    const StreamCase& c = GetParam();
    // Guard bytes around the slots and in the odd slots must survive.
    constexpr size_t kSlots = 300;
    // A guard sits at 0, value slots at 1, 3, 5 and so on, and guards at 2, 4, 6 between them.
    // Stride 2 is how characters and attributes come to share one buffer.
    std::vector<uint8_t> buf(2 * kSlots + 2, 0xEE);
    const StreamResult r = DecodeStream(c.stream, 0, buf.data() + 1, 2, kSlots);
    EXPECT_EQ(r.complete, c.complete);
    EXPECT_EQ(r.next, c.next);
    ASSERT_EQ(r.values, c.values.size());
    for (size_t i = 0; i < r.values; ++i)
        EXPECT_EQ(buf[1 + 2 * i], static_cast<uint8_t>(c.values[i])) << "value " << i;
    EXPECT_EQ(buf[0], 0xEE);
    for (size_t i = 0; i < kSlots; ++i) EXPECT_EQ(buf[2 + 2 * i], 0xEE) << "odd slot " << i;
}

// A stream is a method byte, a two-byte length with the low byte first, and a body. Method 0
// copies. In method 1 a byte with bit 7 set is a value followed by its count: 'x' | 80h, 3 gives
// "xxx". Method 2 opens its body with an escape word; the escape is followed by a count and then
// the value, so with escape 0 the bytes 0, 4, 'z' give "zzzz". A nonzero high byte makes the
// escape two bytes long, and its first byte alone is plain data.
INSTANTIATE_TEST_SUITE_P(
    Methods, DecodeStreamTest,
    testing::Values(
        StreamCase{"Raw", S({0, 3, 0, 'a', 'b', 'c'}), "abc", true, 6},
        StreamCase{"RawEmpty", S({0, 0, 0}), "", true, 3},
        StreamCase{"RawKeepsHighValues", S({0, 2, 0, 0xDB, 0x8C}), "\xDB\x8C", true, 5},
        StreamCase{"HighBitRun", S({1, 4, 0, 'A', 0x80 | 'x', 3, 'B'}), "AxxxB", true, 7},
        StreamCase{"HighBitRunOfZeroConsumesTwoBytes", S({1, 4, 0, 'A', 0x80 | 'x', 0, 'B'}), "AB",
                   true, 7},
        StreamCase{"HighBitRunOf255", S({1, 2, 0, 0x80 | ' ', 255}), std::string(255, ' '), true,
                   5},
        StreamCase{"HighBitRunOfValueZero", S({1, 2, 0, 0x80, 2}), std::string(2, '\0'), true, 5},
        StreamCase{"EscapeZero", S({2, 7, 0, 0, 0, 'a', 0, 4, 'z', 'b'}), "azzzzb", true, 10},
        StreamCase{"EscapeRunOfZeroConsumesThreeBytes", S({2, 6, 0, 0, 0, 0, 0, 'z', 'q'}), "q",
                   true, 9},
        StreamCase{"EscapeOtherByteLetsZeroThrough", S({2, 6, 0, 0x1B, 0, 0, 0x1B, 2, 0x1B}),
                   std::string("\0\x1B\x1B", 3), true, 9},
        StreamCase{"WideEscape",
                   S({2, 10, 0, 0x01, 0x02, 'a', 0x01, 'b', 0x01, 0x02, 3, 'z', 0x02}),
                   "a\x01"
                   "bzzz\x02",
                   true, 13},
        StreamCase{"WideEscapeRunOfZeroConsumesFourBytes",
                   S({2, 7, 0, 0x01, 0x02, 0x01, 0x02, 0, 'z', 'q'}), "q", true, 10},
        StreamCase{"WideEscapeLowByteLast", S({2, 3, 0, 0x01, 0x02, 0x01}), "\x01", true, 6},
        // Malformed streams: never written past, reported incomplete.
        StreamCase{"UnknownMethod", S({3, 2, 0, 'a', 'b'}), "", false, 5},
        StreamCase{"ShortHeader", S({0, 3}), "", false, 2},
        StreamCase{"LengthBeyondEnd", S({0, 9, 0, 'a', 'b'}), "ab", false, 5},
        StreamCase{"HighBitRunWithoutCount", S({1, 2, 0, 'a', 0x80 | 'b'}), "a", false, 5},
        StreamCase{"EscapeRunCutOff", S({2, 4, 0, 0, 0, 0, 5}), "", false, 7},
        StreamCase{"WideEscapeRunCutOff", S({2, 5, 0, 1, 2, 1, 2, 5}), "", false, 8},
        StreamCase{"EscapeWordMissing", S({2, 1, 0, 0}), "", false, 4}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(DecodeStream, StopsAtCapacity) {
    // A run far longer than the room given writes exactly `capacity` values.
    const Bytes stream = S({1, 6, 0, 0x80 | 'x', 255, 0x80 | 'y', 255, 0x80 | 'z', 255});
    std::array<uint8_t, 12> buf{};
    buf.fill(0xEE);
    // The capacity is 10 of the 12 bytes, so the last two act as guards. The first run alone
    // offers 255 values; cutting it must also clear `complete`.
    const StreamResult r = DecodeStream(stream, 0, buf.data(), 1, 10);
    EXPECT_EQ(r.values, 10u);
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + 10), std::string(10, 'x'));
    EXPECT_EQ(buf[10], 0xEE);
    EXPECT_EQ(buf[11], 0xEE);
}

TEST(DecodeStream, StartsAtOffsetAndReportsNext) {
    const Bytes bytes = S({9, 9, 0, 2, 0, 'a', 'b', 1, 1, 0, 'c'});
    uint8_t out[4] = {};
    // Starts past the two leading 9s: 3 header bytes and 2 values from offset 2 end at 7, where
    // the second stream begins. 'c' has bit 7 clear, so method 1 takes it as a single value.
    StreamResult r = DecodeStream(bytes, 2, out, 1, 4);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.next, 7u);
    r = DecodeStream(bytes, r.next, out + 2, 1, 2);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.next, bytes.size());
    EXPECT_EQ(std::string(out, out + 3), "abc");
    EXPECT_FALSE(DecodeStream(bytes, bytes.size() + 5, out, 1, 4).complete);
}

// Takes ready-made streams, so a test can pass ones that do not fit the size in the header. A
// nonzero `palette` adds 20 entries, 11h to 24h, ahead of them.
Bytes Image(int top, int left, int width, int height, const Bytes& streams, int palette = 0) {
    Bytes b = S({top, left, width, height, palette});
    if (palette)
        for (int i = 1; i <= 20; ++i) b.push_back(static_cast<uint8_t>(0x10 + i));
    b.insert(b.end(), streams.begin(), streams.end());
    return b;
}

TEST(DecodeImage, InterleavesCharactersAndAttributes) {
    const Bytes bytes =
        Image(3, 4, 2, 2, S({0, 4, 0, 'a', 'b', 'c', 'd', 1, 2, 0, 0x80 | 0x1E, 4}));
    const ScreenImage image{bytes};
    EXPECT_EQ(image.top(), 3);
    EXPECT_EQ(image.left(), 4);
    DecodeBuffer buffer;
    const ImageResult r = DecodeImage(image, buffer);
    EXPECT_TRUE(r.wellFormed);
    EXPECT_EQ(std::string(buffer.cells.begin(), buffer.cells.begin() + 8),
              "a\x1E"
              "b\x1E"
              "c\x1E"
              "d\x1E");
}

TEST(DecodeImage, CountOtherThanWidthTimesHeightIsMalformed) {
    DecodeBuffer buffer;
    // Four cells are claimed in the first three images: 3 characters arrive, then 5 attributes,
    // then no attribute stream at all. The last image is a header of three bytes.
    const Bytes shortChars = Image(1, 1, 2, 2, S({0, 3, 0, 'a', 'b', 'c', 1, 2, 0, 0x87, 4}));
    EXPECT_FALSE(DecodeImage(ScreenImage{shortChars}, buffer).wellFormed);
    const Bytes longAttrs = Image(1, 1, 2, 2, S({0, 4, 0, 'a', 'b', 'c', 'd', 1, 2, 0, 0x87, 5}));
    EXPECT_FALSE(DecodeImage(ScreenImage{longAttrs}, buffer).wellFormed);
    const Bytes noAttrs = Image(1, 1, 2, 2, S({0, 4, 0, 'a', 'b', 'c', 'd'}));
    EXPECT_FALSE(DecodeImage(ScreenImage{noAttrs}, buffer).wellFormed);
    EXPECT_FALSE(DecodeImage(ScreenImage{S({1, 1, 2})}, buffer).wellFormed);
}

TEST(DecodeImage, LargerThanTheBufferIsMalformedAndStaysInside) {
    // 100 x 25 cells claimed, streams of 255 * 12 values each: more than the
    // 2452 cells of the buffer. Decoding stops at the buffer's end.
    Bytes streams;
    for (int s = 0; s < 2; ++s) {
        streams.push_back(1);
        streams.push_back(24);
        streams.push_back(0);
        for (int i = 0; i < 12; ++i) {
            streams.push_back(0x80 | 'q');
            streams.push_back(255);
        }
    }
    const Bytes bytes = Image(1, 1, 100, 25, streams);
    // The guard directly follows the buffer in memory, so a write past the buffer's end would land
    // there and be seen.
    struct Guarded {
        DecodeBuffer buffer;
        std::array<uint8_t, 64> guard;
    } g;
    g.guard.fill(0xEE);
    const ImageResult r = DecodeImage(ScreenImage{bytes}, g.buffer);
    EXPECT_FALSE(r.wellFormed);
    EXPECT_EQ(r.characters, kDecodeCells);
    EXPECT_EQ(r.attributes, kDecodeCells);
    for (uint8_t b : g.guard) EXPECT_EQ(b, 0xEE);
}

TEST(DecodeImage, PaletteFlagMovesTheStreamsAndMapsIndexes) {
    const Bytes bytes = Image(1, 1, 2, 1, S({0, 2, 0, 'a', 'b', 0, 2, 0, 1, 20}), 1);
    const ScreenImage image{bytes};
    EXPECT_EQ(image.streamsOffset(), 25u);
    DecodeBuffer buffer;
    ASSERT_TRUE(DecodeImage(image, buffer).wellFormed);
    // Decoding leaves the index in the cell; the palette is applied in this separate step. Entry n
    // is 10h + n, so index 1 gives 11h and index 20 gives 24h.
    EXPECT_EQ(PaletteAttribute(image, buffer.cells[1]), 0x11);
    EXPECT_EQ(PaletteAttribute(image, buffer.cells[3]), 0x24);
    // Outside 1..20 the value stays as it is.
    EXPECT_EQ(PaletteAttribute(image, 0), 0);
    EXPECT_EQ(PaletteAttribute(image, 21), 21);
}

// Values with long runs, short runs, every byte value and the escape bytes.
Bytes Sample(unsigned seed) {
    Bytes v;
    uint32_t x = seed * 2654435761u + 1;
    // A linear congruential generator in uint32_t, whose overflow wraps by definition, so a seed
    // gives the same sample on every run. The comma operator steps x first and then returns bits
    // 16 to 30.
    const auto next = [&] { return x = x * 1103515245u + 12345u, (x >> 16) & 0x7FFF; };
    while (v.size() < 1800) {
        const uint8_t value = static_cast<uint8_t>(next() % 7 == 0 ? next() % 3 : next());
        // One length in five is drawn from 0 to 399, the rest from 1 to 3. Lengths above 255 do
        // not fit a count byte and force the encoder to split the run; 0 adds nothing.
        const size_t n = next() % 5 == 0 ? next() % 400 : 1 + next() % 3;
        v.insert(v.end(), n, value);
    }
    return v;
}

TEST(EncodeStream, RoundTripsForEveryMethodAndEscape) {
    // The escape word's low byte comes first in the stream: 0201h is sent as 01h, 02h, and words
    // below 100h mean a one-byte escape. HighBitRuns is left out because it cannot hold values
    // from 80h up; it has its own test.
    const std::vector<std::pair<Method, uint16_t>> encodings = {{Method::Raw, 0},
                                                                {Method::EscapeRuns, 0x00},
                                                                {Method::EscapeRuns, 0x01},
                                                                {Method::EscapeRuns, 0xFF},
                                                                {Method::EscapeRuns, 0x0100},
                                                                {Method::EscapeRuns, 0x0201},
                                                                {Method::EscapeRuns, 0x0101},
                                                                {Method::EscapeRuns, 0xFFFF}};
    for (unsigned seed = 0; seed < 6; ++seed) {
        const Bytes values = Sample(seed);
        for (auto [method, escape] : encodings) {
            Bytes stream;
            ASSERT_TRUE(EncodeStream(values, method, escape, stream));
            // One byte more than needed, so that a surplus value would be decoded and spoil the
            // comparison instead of being cut off by the capacity.
            Bytes out(values.size() + 1, 0);
            const StreamResult r = DecodeStream(stream, 0, out.data(), 1, out.size());
            EXPECT_TRUE(r.complete);
            EXPECT_EQ(r.next, stream.size());
            out.resize(r.values);
            EXPECT_EQ(out, values)
                << "seed " << seed << " method " << int(method) << " escape " << escape;
        }
    }
}

TEST(EncodeStream, HighBitRunsOnlyBelow80h) {
    Bytes low = Sample(3);
    for (auto& b : low) b &= 0x7F;
    Bytes stream;
    ASSERT_TRUE(EncodeStream(low, Method::HighBitRuns, 0, stream));
    Bytes out(low.size(), 0);
    EXPECT_EQ(DecodeStream(stream, 0, out.data(), 1, out.size()).values, low.size());
    EXPECT_EQ(out, low);
    stream.clear();
    // Bit 7 marks a run in this method, so 80h cannot be written as a value and the encoder has to
    // refuse.
    EXPECT_FALSE(EncodeStream(S({1, 0x80, 2}), Method::HighBitRuns, 0, stream));
}

TEST(EncodeStreamSmallest, PicksTheShortestMethod) {
    struct Case {
        Bytes values;
        Method method;
        size_t size;
    };
    // Both values are below 80h, so the high-bit method applies. Its four runs take two bytes
    // each, 3 + 8 = 11 in all; escape runs would take three each plus the escape word, 3 + 2 + 12
    // = 17.
    Bytes lowRuns(300, 0x1E);
    lowRuns.insert(lowRuns.end(), 300, 0x17);
    const Case cases[] = {
        // Runs of 255 + 45 of each value: four two-byte runs.
        {lowRuns, Method::HighBitRuns, 3 + 8},
        // A long run of a high value: one escape run.
        {Bytes(100, 0xDB), Method::EscapeRuns, 3 + 2 + 3},
        // Nothing to compress, high values: raw.
        {S({0x80, 0x81, 0x82}), Method::Raw, 3 + 3},
    };
    for (const Case& c : cases) {
        Bytes stream;
        EncodeStreamSmallest(c.values, stream);
        EXPECT_EQ(stream[0], static_cast<uint8_t>(c.method));
        EXPECT_EQ(stream.size(), c.size);
    }
}

}  // namespace
}  // namespace console
