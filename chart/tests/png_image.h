// Reads the PNG files a browser's screenshot gives (8-bit RGB or RGBA, not
// interlaced) into pixels, with zlib.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace chart::testing {

// Pixels packed without padding or alpha. The pointer from at() is unchecked and holds until rgb
// is resized.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // three bytes a pixel, rows top to bottom

    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

inline uint32_t BigEndian(const std::string& s, size_t p) {
    // Goes through uint8_t because char may be signed, and a byte of 0x80 or more would spread its
    // sign over the higher bits.
    return uint32_t(uint8_t(s[p])) << 24 | uint32_t(uint8_t(s[p + 1])) << 16 |
           uint32_t(uint8_t(s[p + 2])) << 8 | uint8_t(s[p + 3]);
}

// Picks the neighbour closest to a + b - c, ties going to a, then b. For 10, 20 and 12 the
// estimate is 18, so b (20) wins.
inline int Paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

inline bool DecodePng(const std::string& file, Image& image) {
    if (file.size() < 8 || file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
    std::string idat;
    int channels = 0;
    for (size_t p = 8; p + 8 <= file.size();) {
        const uint32_t length = BigEndian(file, p);
        const std::string type = file.substr(p + 4, 4);
        // A chunk is length, type, data and checksum, 12 bytes beside the data; one that runs past
        // the end fails the decoding.
        if (p + 12 + length > file.size()) return false;
        const std::string data = file.substr(p + 8, length);
        if (type == "IHDR") {
            image.width = int(BigEndian(data, 0));
            image.height = int(BigEndian(data, 4));
            if (data[8] != 8 || data[12] != 0) return false;  // 8 bits, not interlaced
            channels = data[9] == 2 ? 3 : data[9] == 6 ? 4 : 0;
            if (channels == 0) return false;
        } else if (type == "IDAT") {
            // The compressed stream may be split over several chunks and can be inflated only once
            // joined.
            idat += data;
        }
        p += 12 + length;
    }
    const size_t stride = size_t(image.width) * channels;
    // Each row is preceded by one byte naming its filter, hence stride + 1.
    std::vector<uint8_t> raw((stride + 1) * image.height);
    uLongf size = raw.size();
    if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(idat.data()), idat.size()) !=
            Z_OK ||
        size != raw.size()) {
        return false;
    }
    // The row above the first counts as zeros.
    std::vector<uint8_t> previous(stride, 0), row(stride);
    image.rgb.clear();
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* line = &raw[y * (stride + 1)];
        for (size_t i = 0; i < stride; ++i) {
            // a is the same channel one pixel to the left, b the byte above and c the one above
            // left; outside the image they are 0.
            const int a = i >= size_t(channels) ? row[i - channels] : 0;
            const int b = previous[i];
            const int c = i >= size_t(channels) ? previous[i - channels] : 0;
            // In the order of the PNG filter types 0 to 4, so the filter byte is the index once it
            // has been checked.
            const int predictors[] = {0, a, b, (a + b) / 2, Paeth(a, b, c)};
            if (line[0] > 4) return false;
            // Sums wrap modulo 256, as the filters require: 200 + 100 gives 44.
            row[i] = uint8_t(line[1 + i] + predictors[line[0]]);
        }
        for (int x = 0; x < image.width; ++x) {
            // Copies three bytes of each pixel, which drops the alpha of RGBA.
            image.rgb.insert(image.rgb.end(), &row[size_t(x) * channels],
                             &row[size_t(x) * channels] + 3);
        }
        previous = row;
    }
    return true;
}

}  // namespace chart::testing
