// The fast paths of the price lines: the listing lines written straight from
// their text (DirectListing), with the bit tricks that read a column line's
// volume eight characters at a time and the SSE2 masks of a decimal line's
// digits and delimiters. quotes/tests/direct_listing_test.cpp compares them
// with the general way, line for line.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "quotes/column_fields.h"
#include "quotes/numbers.h"
#include "quotes/prn_file.h"
#include "quotes/proclogs.h"
#include "services/parse.h"
#include "services/scan.h"
#include "services/strings.h"

namespace quotes {

namespace {

using services::SkipBlanks;
using services::SplitWords;
using namespace fields;

// The usual volume of a column-form line: right-aligned in columns 10 to 21
// with commas only where thousands are grouped ("   1,938,447", "  430000").
// Its nine characters are then the columns between the places of the
// commas, whatever its length: the places left of the text hold blanks, as
// the volume does.
struct AlignedVolume {
    const char* field;  // column 10
    bool usual;         // false for any other field
    bool none;          // the volume is "        0"
};

// The high bit of every byte of v that is a comma, exactly.
constexpr uint64_t CommaBytes(uint64_t v) {
    constexpr uint64_t kCommas = 0x2C2C2C2C2C2C2C2Cull, kLow = 0x7F7F7F7F7F7F7F7Full;
    v ^= kCommas;
    return ~(((v & kLow) + kLow) | v) & ~kLow;
}

AlignedVolume ReadAlignedVolume(const char* field) {
    constexpr size_t kWidth = 12;
    uint64_t head;  // columns 10 to 17
    uint32_t tail;  // 18 to 21
    std::memcpy(&head, field, sizeof head);
    std::memcpy(&tail, field + sizeof head, sizeof tail);
    static_assert(std::endian::native == std::endian::little ||
                  std::endian::native == std::endian::big);
    const uint64_t rest = std::endian::native == std::endian::little
                              ? uint64_t{tail} | 0x2020202000000000ull
                              : (uint64_t{tail} << 32) | 0x20202020ull;
    // The places of commas: the first byte of the rest and bytes 0 and 4.
    const uint64_t place0 = std::endian::native == std::endian::little ? 0x80ull : 0x80ull << 56;
    const uint64_t place4 =
        std::endian::native == std::endian::little ? 0x80ull << 32 : 0x80ull << 24;
    const uint64_t headCommas = CommaBytes(head), restCommas = CommaBytes(rest);
    AlignedVolume volume{field, false, false};
    if (field[kWidth - 1] == ' ' || (headCommas & ~(place0 | place4)) != 0 ||
        (restCommas & ~place0) != 0) {
        return volume;
    }
    // A place of a comma inside the text holds a comma.
    const size_t blanks = static_cast<size_t>(SkipBlanks(field, field + kWidth) - field);
    const auto comma = [&](size_t place) { return place < blanks || field[place] == ','; };
    if (!(comma(0) & comma(4) & comma(8))) return volume;
    volume.usual = true;
    // "        0": blanks in places 1 to 3, 5 to 7, 9 and 10.
    const uint64_t headPlaces =
        std::endian::native == std::endian::little ? 0xFFFFFF00FFFFFF00ull : 0x00FFFFFF00FFFFFFull;
    constexpr uint32_t kTailPlaces = 0x00FFFF00u;  // places 9 and 10
    volume.none = field[kWidth - 1] == '0' &&
                  (head & headPlaces) == (0x2020202020202020ull & headPlaces) &&
                  (tail & kTailPlaces) == (0x20202020u & kTailPlaces);
    return volume;
}

void PutAlignedVolume(const AlignedVolume& volume, char* out) {
    static constexpr size_t kPlaces[kVolumeWidth] = {1, 2, 3, 5, 6, 7, 9, 10, 11};
    for (size_t i = 0; i < kVolumeWidth; ++i) out[i] = volume.field[kPlaces[i]];
}

// Whether a nine-character volume is "        0".
bool IsNoVolume(const char* volume) {
    uint64_t blanks;
    std::memcpy(&blanks, volume, sizeof blanks);
    return blanks == 0x2020202020202020ull && volume[kVolumeWidth - 1] == '0';
}

}  // namespace

namespace {

// Where the characters of a line of at most 64 are digits, delimiters of
// the word splitter and its opening brackets, one bit for each.
struct CharacterMasks {
    uint64_t digits = 0;
    uint64_t delimiters = 0;
    uint64_t openings = 0;
};

constexpr size_t kMaskedLength = 64;

// Without `openings` the openings mask is left empty.
template <bool openings = true>
CharacterMasks MasksOf(std::string_view line) {
    alignas(16) char text[kMaskedLength] = {};
    std::memcpy(text, line.data(), line.size());
    CharacterMasks masks;
#if defined(__SSE2__)
    const __m128i belowZero = _mm_set1_epi8('0' - 1), aboveNine = _mm_set1_epi8('9' + 1);
    // The blocks past the line's end are zeros, and would add no bit.
    for (size_t i = 0; i < line.size(); i += 16) {
        const __m128i c = _mm_load_si128(reinterpret_cast<const __m128i*>(text + i));
        // Bytes above 127 are negative here, and no digit.
        const __m128i digit =
            _mm_and_si128(_mm_cmpgt_epi8(c, belowZero), _mm_cmpgt_epi8(aboveNine, c));
        __m128i delimiter = _mm_cmpeq_epi8(c, _mm_set1_epi8(' '));
        for (char d : {'/', '\\', '.', ',', '\t'}) {
            delimiter = _mm_or_si128(delimiter, _mm_cmpeq_epi8(c, _mm_set1_epi8(d)));
        }
        if constexpr (openings) {
            __m128i opening = _mm_cmpeq_epi8(c, _mm_set1_epi8('"'));
            for (char d : {'[', '{', '('}) {
                opening = _mm_or_si128(opening, _mm_cmpeq_epi8(c, _mm_set1_epi8(d)));
            }
            masks.openings |=
                static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(opening))) << i;
        }
        masks.digits |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(digit))) << i;
        masks.delimiters |=
            static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(delimiter))) << i;
    }
#else
    for (size_t i = 0; i < line.size(); ++i) {
        masks.digits |= static_cast<uint64_t>(IsDigit(text[i])) << i;
        masks.delimiters |= static_cast<uint64_t>(services::IsDelimiter(text[i])) << i;
        const char c = text[i];
        if constexpr (openings) {
            masks.openings |= static_cast<uint64_t>(c == '"' || c == '[' || c == '{' || c == '(')
                              << i;
        }
    }
#endif
    return masks;
}

// The bits of the first `n` characters.
uint64_t FirstBits(size_t n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }

}  // namespace

bool DecimalLineFits(std::string_view line) {
    constexpr int16_t kMaxWords = 15;
    // Without brackets the words are the runs of characters other than
    // delimiters (a line of one character is one word whatever it is).
    if (line.size() >= 2 && line.size() <= kMaskedLength) {
        const CharacterMasks masks = MasksOf(line);
        const uint64_t all = FirstBits(line.size());
        if ((masks.openings & all) == 0) {
            const uint64_t words = ~masks.delimiters & all;
            const int count = std::min(std::popcount(words & ~(words << 1)), int{kMaxWords});
            return (count >= 4 && count <= 6) || count == 10 || count == 11;
        }
    }
    std::array<std::string_view, kMaxWords + 1> words;
    int16_t count = kMaxWords;
    SplitWords(line, count, words);
    return (count >= 4 && count <= 6) || count == 10 || count == 11;
}

namespace {

// The value of a run of at most a few digits.
uint64_t DigitsValue(const char* p, size_t n) {
    uint64_t value = 0;
    for (size_t i = 0; i < n; ++i) value = value * 10 + static_cast<uint64_t>(p[i] - '0');
    return value;
}

constexpr size_t kColumnLineLength = 58;  // the close field ends in column 58
constexpr size_t kPriceColumns[3] = {25, 37, 49};
constexpr size_t kPriceWidth = 10;

// The words of a decimal line listed straight from its text, at most: the
// full layout and an eleventh word.
constexpr int kDecimalWords = 11;

// The words of a line whose characters are all digits and delimiters of the
// word splitter, the runs of digits: their number (kDecimalWords + 1 for
// more), and the starts and sizes of the first kDecimalWords. -1 for a line
// with other characters.
int DigitWords(std::string_view line, const char** word, size_t* size) {
    int n = 0;
    if (line.size() > kMaskedLength) {
        // Beyond the masks' reach: a character at a time.
        for (size_t i = 0; i < line.size();) {
            if (!IsDigit(line[i])) {
                if (!services::IsDelimiter(line[i])) return -1;
                ++i;
                continue;
            }
            const size_t first = i;
            while (i < line.size() && IsDigit(line[i])) ++i;
            if (n == kDecimalWords) return n + 1;
            word[n] = line.data() + first;
            size[n] = i - first;
            ++n;
        }
        return n;
    }
    const CharacterMasks masks = MasksOf<false>(line);
    const uint64_t all = FirstBits(line.size());
    if (((masks.digits | masks.delimiters) & all) != all) return -1;
    uint64_t starts = masks.digits & ~(masks.digits << 1);
    uint64_t ends = masks.digits & ~(masks.digits >> 1);
    for (; starts != 0; ++n) {
        if (n == kDecimalWords) return n + 1;
        const int first = std::countr_zero(starts), last = std::countr_zero(ends);
        starts &= starts - 1;
        ends &= ends - 1;
        word[n] = line.data() + first;
        size[n] = static_cast<size_t>(last - first + 1);
    }
    return n;
}

}  // namespace

DirectListing::DirectListing(PrnLayout layout, size_t memoFields)
    : formats_{&PrnFormat(layout, TableForm::Column), &PrnFormat(layout, TableForm::Decimal)},
      columns_{ColumnsOf(*formats_[0]), ColumnsOf(*formats_[1])},
      fields_(std::make_unique<Field[]>(std::bit_floor(std::max<size_t>(memoFields, 2)))),
      memoShift_(64 - std::countr_zero(std::bit_floor(std::max<size_t>(memoFields, 2)))) {}

DirectListing::~DirectListing() = default;

const DirectListing::Field* DirectListing::columnField(const char* text) {
    uint64_t head;
    uint16_t tail;
    std::memcpy(&head, text, sizeof head);
    std::memcpy(&tail, text + sizeof head, sizeof tail);
    const uint64_t hash = (head ^ (uint64_t{tail} << 48) ^ tail) * 0x9E3779B97F4A7C15ull;
    Field& f = fields_[hash >> memoShift_];
    if (f.known && f.head == head && f.tail == tail) return &f;
    UsualField field;
    if (!ReadUsualField(std::string_view(text, kPriceWidth), field)) return nullptr;
    const int32_t hundredths = UsualHundredths(field);
    const int places = columns_[0]->places;
    const size_t width = static_cast<size_t>(places) + 3;
    if (hundredths < 0 || width > sizeof f.text) return nullptr;
    char shown[sizeof f.text];
    std::memset(shown, ' ', sizeof shown);
    if (!FillBlankHundredthsField(shown, static_cast<uint64_t>(hundredths), places)) {
        return nullptr;
    }
    f.head = head;
    f.tail = tail;
    f.known = true;
    // A usual price is 0 exactly when its whole number and numerator are.
    f.zero = field.whole == 0 && field.numerator == 0;
    std::memcpy(f.text, shown, sizeof shown);
    return &f;
}

int DirectListing::column(std::string_view line, char* out) {
    const ListingColumns* columns = columns_[0];
    if (columns == nullptr) return kNotDirect;
    // A line that stops short of the close field's end, as most do once
    // their trailing blanks are gone, reads as the same line with blanks up
    // to there: every field is read without the blanks around it.
    char padded[kColumnLineLength];
    if (line.size() < kColumnLineLength) {
        std::memset(padded, ' ', sizeof padded);
        std::memcpy(padded, line.data(), line.size());
        line = std::string_view(padded, sizeof padded);
    }
    if (HoldsByte(line, 'H') && line.find("HOL") != std::string_view::npos) return 0;
    std::memcpy(out, columns->blank, kListingBlankRoom);
    const size_t width = static_cast<size_t>(columns->places) + 3;
    // Each field is written at once: the next may take its place in the memo.
    const auto put = [&](int i) {
        const Field* price = columnField(line.data() + kPriceColumns[i] - 1);
        if (price != nullptr && columns->price[i] >= 0) {
            constexpr size_t kColumnFormWidth = 6;  // "###.##"
            if (width == kColumnFormWidth) {
                std::memcpy(out + columns->price[i], price->text, kColumnFormWidth);
            } else {
                std::memcpy(out + columns->price[i], price->text, width);
            }
        }
        return price;
    };
    const Field* const high = put(0);
    if (high == nullptr) return kNotDirect;
    const bool zeroHigh = high->zero;
    if (put(1) == nullptr || put(2) == nullptr) return kNotDirect;
    const AlignedVolume aligned = ReadAlignedVolume(line.data() + 9);
    if (aligned.usual) {
        if (aligned.none && zeroHigh) return 0;
        if (columns->volume >= 0) {
            if (columns->volumeWidth >= kVolumeWidth) {
                PutAlignedVolume(aligned, out + columns->volume);
            } else {
                char volume[kVolumeWidth];
                PutAlignedVolume(aligned, volume);
                std::memcpy(out + columns->volume, volume, columns->volumeWidth);
            }
        }
    } else {
        char volume[kVolumeWidth];
        ColumnVolume(line, volume);
        if (IsNoVolume(volume) && zeroHigh) return 0;
        if (columns->volume >= 0) {
            std::memcpy(out + columns->volume, volume,
                        columns->volumeWidth < kVolumeWidth ? columns->volumeWidth : kVolumeWidth);
        }
    }
    FillListingDate(out + columns->date, ColumnDate(line), columns->dateWidth);
    return static_cast<int>(columns->length);
}

int DirectListing::decimal(std::string_view line, char* out) {
    const ListingColumns* columns = columns_[1];
    if (columns == nullptr) return kNotDirect;
    // The words are the runs of digits when every other character is a
    // delimiter; then the line holds no "HOL" either. Of the layouts, the
    // close alone (4 to 6 words) and the full one (10 or 11); the words past
    // a layout's are left out.
    const char* word[kDecimalWords];
    size_t size[kDecimalWords];
    const int count = DigitWords(line, word, size);
    const bool closeOnly = count >= 4 && count <= 6;
    if (!closeOnly && count != 10 && count != 11) return kNotDirect;
    // The whole numbers and places of high, low and close; with the close
    // alone, high and low are 0 and so is the volume.
    static constexpr char kZero[] = "0";
    const char* whole[3] = {kZero, kZero, word[3]};
    const char* fraction[3] = {kZero, kZero, count >= 5 ? word[4] : kZero};
    size_t wholeSize[3] = {1, 1, size[3]};
    size_t fractionSize[3] = {0, 0, count >= 5 ? size[4] : 0};
    if (!closeOnly) {
        for (int i = 0; i < 3; ++i) {
            whole[i] = word[4 + 2 * i];
            fraction[i] = word[5 + 2 * i];
            wholeSize[i] = size[4 + 2 * i];
            fractionSize[i] = size[5 + 2 * i];
        }
    }
    // A price of up to four whole digits without leading zeros and one or
    // two places is listed with its own digits; with none or three places,
    // or leading zeros, by its hundredths.
    const int places = columns->places;
    bool own[3];
    int32_t hundredths[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (wholeSize[i] > 4 || fractionSize[i] > 3) return kNotDirect;
        own[i] = fractionSize[i] >= 1 && fractionSize[i] <= 2 &&
                 static_cast<int>(wholeSize[i]) <= places &&
                 (wholeSize[i] == 1 || whole[i][0] != '0');
        if (!own[i]) {
            hundredths[i] =
                DecimalHundredths(DigitsValue(whole[i], wholeSize[i]),
                                  DigitsValue(fraction[i], fractionSize[i]), fractionSize[i]);
        }
    }
    char volume[kVolumeWidth];
    if (closeOnly) {
        std::memcpy(volume, "        0", kVolumeWidth);
    } else {
        RightJustifyVolume(std::string_view(word[3], size[3]), volume);
    }
    // The close is 0 when its whole number and its places are zeros.
    if (IsNoVolume(volume) && DigitsValue(whole[2], wholeSize[2]) == 0 &&
        DigitsValue(fraction[2], fractionSize[2]) == 0) {
        return 0;
    }
    std::memcpy(out, columns->blank, kListingBlankRoom);
    for (int i = 0; i < 3; ++i) {
        if (columns->price[i] < 0) continue;
        char* const field = out + columns->price[i];
        if (!own[i]) {
            if (!FillBlankHundredthsField(field, static_cast<uint64_t>(hundredths[i]), places)) {
                return kNotDirect;
            }
            continue;
        }
        char* const point = field + places;
        // Up to four digits, right-aligned: the places before them stay
        // blank. (The line goes on before the fourth word for four bytes.)
        const char* const last = whole[i] + wholeSize[i] - 1;
        if (places >= 4) {
            // The four characters up to the last digit, those before the
            // number made blanks.
            char digits[4];
            std::memcpy(digits, last - 3, sizeof digits);
            for (size_t k = 0; k < sizeof digits; ++k) {
                if (k + wholeSize[i] < sizeof digits) digits[k] = ' ';
            }
            std::memcpy(point - 4, digits, sizeof digits);
        } else {
            for (int k = 0; k < places; ++k) {
                point[-1 - k] = static_cast<size_t>(k) < wholeSize[i] ? last[-k] : ' ';
            }
        }
        point[0] = '.';
        point[1] = fraction[i][0];
        point[2] = fractionSize[i] == 2 ? fraction[i][1] : '0';
    }
    if (columns->volume >= 0) {
        std::memcpy(out + columns->volume, volume,
                    columns->volumeWidth < kVolumeWidth ? columns->volumeWidth : kVolumeWidth);
    }
    // The date: its three words joined with slashes; the line's own text
    // when a slash stands between them.
    const size_t length = size[0] + size[1] + size[2] + 2;
    if (word[1] == word[0] + size[0] + 1 && word[1][-1] == '/' &&
        word[2] == word[1] + size[1] + 1 && word[2][-1] == '/') {
        FillListingDate(out + columns->date, std::string_view(word[0], length), columns->dateWidth);
    } else {
        // Room for the date of a line the masks reach; a longer one's may
        // take more.
        char room[kMaskedLength + 2];
        std::string longer;
        if (length > sizeof room) longer.resize(length);
        char* const date = length > sizeof room ? longer.data() : room;
        char* d = date;
        for (int i = 0; i < 3; ++i) {
            if (i != 0) *d++ = '/';
            std::memcpy(d, word[i], size[i]);
            d += size[i];
        }
        FillListingDate(out + columns->date, std::string_view(date, length), columns->dateWidth);
    }
    return static_cast<int>(columns->length);
}

}  // namespace quotes
