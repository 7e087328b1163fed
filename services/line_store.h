// The line store: numbered stores (1-20) of text lines kept outside the
// program's strings, each within a byte budget, with an index of elements
// 0 .. highest index. The program owns one LineStore for all of them.
//
// Each stored string costs its length plus 3 bytes; the index costs 5 bytes
// an element plus 256 bytes, and highest index + 1 may not exceed 13,050.
// An element never written reads back as an empty string.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace services {

namespace linestore {
// Operations of LineStoreOpen. 2 and 6 are the expanded-memory forms of 1 and
// 3, which this system has no expanded memory for.
inline constexpr int16_t kCreate = 1;
inline constexpr int16_t kCreateExpanded = 2;
inline constexpr int16_t kRelease = 3;
inline constexpr int16_t kReleaseAll = 5;
inline constexpr int16_t kReleaseExpanded = 6;
inline constexpr int16_t kEmpty = 7;

// Results.
inline constexpr int16_t kOk = 0;
inline constexpr int16_t kNoMemory = 1;  // or the store exists with a smaller allocation
inline constexpr int16_t kNoSuchStore = 3;
inline constexpr int16_t kReleaseRefused = 5;
inline constexpr int16_t kZeroBudget = 6;
inline constexpr int16_t kIndexTooBig = 7;  // the index does not fit in the budget
inline constexpr int16_t kIndexAbove = 8;   // index above the highest index
inline constexpr int16_t kStoreFull = 10;
inline constexpr int16_t kBadCall = -1;  // store number above 20, unknown operation

inline constexpr int16_t kStores = 20;
inline constexpr int32_t kMaxElements = 13050;
inline constexpr int32_t kIndexBaseBytes = 256;
inline constexpr int32_t kIndexBytesPerElement = 5;
inline constexpr int32_t kBytesPerString = 3;
// Memory the stores may take between them, as DOS's free conventional memory.
inline constexpr int32_t kDefaultMemory = 16 * 1024 * 1024;
}  // namespace linestore

class LineStore {
  public:
    explicit LineStore(int32_t memoryBytes = linestore::kDefaultMemory);

    // Memory not given to any store.
    int32_t freeMemory() const { return freeMemory_; }

    [[nodiscard]] int16_t create(int16_t store, int32_t& budget, int16_t highest);
    [[nodiscard]] int16_t release(int16_t store);
    [[nodiscard]] int16_t releaseAll();
    [[nodiscard]] int16_t empty(int16_t store);
    [[nodiscard]] int16_t put(int16_t store, int16_t index, std::string_view text);
    [[nodiscard]] int16_t get(int16_t& length, int16_t store, int16_t index,
                              std::string& buffer) const;

  private:
    struct Store {
        bool exists = false;
        int32_t allocation = 0;  // bytes, whole paragraphs
        int32_t used = 0;        // index and strings
        std::vector<std::optional<std::string>> elements;
    };
    Store* find(int16_t store);
    const Store* find(int16_t store) const;

    int32_t freeMemory_;
    std::array<Store, linestore::kStores> stores_;
};

// Operation 1: create store `store` with the budget (rounded up to 16-byte
// paragraphs) and elements 0 .. highest; `budget` then holds the bytes still
// free in it, or, when the memory is not there (result 1), the largest block
// there is, in paragraphs. Operation 3: release the store. Operation 5:
// release all stores. Operation 7: empty the store (its memory stays).
// Results: see linestore::k*; releasing or emptying a store that does not
// exist gives 3, operations 2 and 6 give 1.
void LineStoreOpen(LineStore& stores, int16_t operation, int16_t store, int32_t& budget,
                   int16_t highest, int16_t& result);

// Stores a copy of the text as element `index`, replacing an earlier one.
// Results 0, 3 (no such store), 8 (index outside 0 .. highest), 10 (full).
void LineStorePut(LineStore& stores, int16_t store, int16_t index, std::string_view text,
                  int16_t& result);

// Copies element `index` into the buffer, which keeps its size: the rest is
// filled with blanks, a longer element is cut. `length` is the number of
// characters copied. On an error the buffer is left as it was and `length` is
// 0. Results as for LineStorePut.
void LineStoreGet(const LineStore& stores, int16_t& length, int16_t store, int16_t index,
                  std::string& buffer, int16_t& result);

}  // namespace services
