/*
 * Keeps numbered stores of text elements and accounts for them against a limited amount of memory.
 * Creating a store moves its allocation out of the shared freeMemory_; after that, the index and
 * the texts are charged to the store's own allocation, by fixed formulas and not by real heap use.
 * A store must be created before it can be filled, read or emptied, and releasing it returns the
 * allocation. The free functions at the end turn operation codes into these calls and hand the
 * outcome back through result.
 */
#include "services/line_store.h"

#include <algorithm>
#include <limits>

namespace services {

using namespace linestore;

namespace {

int64_t IndexBytes(int32_t elements) {
    return kIndexBaseBytes + static_cast<int64_t>(kIndexBytesPerElement) * elements;
}

// An element never set costs nothing, but an empty text still costs kBytesPerString.
int64_t StringBytes(const std::optional<std::string>& s) {
    return s ? static_cast<int64_t>(s->size()) + kBytesPerString : 0;
}

}  // namespace

// A negative amount counts as no memory.
LineStore::LineStore(int32_t memoryBytes) : freeMemory_(std::max<int32_t>(memoryBytes, 0)) {}

LineStore::Store* LineStore::find(int16_t store) {
    // Store numbers start at 1. A number out of range and a store not created both give null, so
    // methods that report kBadCall check the range themselves first.
    if (store < 1 || store > kStores) return nullptr;
    Store& s = stores_[store - 1];
    return s.exists ? &s : nullptr;
}

const LineStore::Store* LineStore::find(int16_t store) const {
    // The cast is sound because the other find changes nothing and the result is const again.
    return const_cast<LineStore*>(this)->find(store);
}

int16_t LineStore::create(int16_t store, int32_t& budget, int16_t highest) {
    if (store < 1 || store > kStores) return kBadCall;
    if (budget <= 0) return kZeroBudget;
    // Rounded up to whole 16-byte units: 1000 becomes 1008. The 64-bit sum keeps a budget near the
    // int32_t limit from overflowing.
    const int64_t bytes = (static_cast<int64_t>(budget) + 15) / 16 * 16;
    // highest is an index, so the count is one more; -1 gives no elements and is refused below.
    const int32_t elements = static_cast<int32_t>(highest) + 1;
    if (elements < 1 || elements > kMaxElements || IndexBytes(elements) > bytes) {
        return kIndexTooBig;
    }
    Store& s = stores_[store - 1];
    // An existing store keeps its whole allocation even when less is asked for, and freeMemory_
    // does not change. If it is too small, the call fails with the old texts intact.
    if (s.exists) {
        // Made again within the memory it already has.
        if (s.allocation < bytes) return kNoMemory;
    } else {
        if (bytes > freeMemory_) {
            // On this failure budget comes back in 16-byte units, not bytes: 1000 bytes free gives
            // 62.
            budget = freeMemory_ / 16;
            return kNoMemory;
        }
        freeMemory_ -= static_cast<int32_t>(bytes);
        s.allocation = static_cast<int32_t>(bytes);
        s.exists = true;
    }
    s.elements.assign(static_cast<size_t>(elements), std::nullopt);
    s.used = static_cast<int32_t>(IndexBytes(elements));
    // On success budget tells how many bytes remain for texts once the index is charged.
    budget = s.allocation - s.used;
    return kOk;
}

int16_t LineStore::release(int16_t store) {
    if (store < 1 || store > kStores) return kBadCall;
    Store* s = find(store);
    if (!s) return kNoSuchStore;
    // Added back before the reset below overwrites the allocation figure.
    freeMemory_ += s->allocation;
    *s = Store{};
    return kOk;
}

int16_t LineStore::releaseAll() {
    for (Store& s : stores_) {
        if (s.exists) freeMemory_ += s.allocation;
        s = Store{};
    }
    return kOk;
}

int16_t LineStore::empty(int16_t store) {
    if (store < 1 || store > kStores) return kBadCall;
    Store* s = find(store);
    if (!s) return kNoSuchStore;
    std::fill(s->elements.begin(), s->elements.end(), std::nullopt);
    // The texts' charges are gone but the index is still charged, and the allocation stays with
    // the store.
    s->used = static_cast<int32_t>(IndexBytes(static_cast<int32_t>(s->elements.size())));
    return kOk;
}

int16_t LineStore::put(int16_t store, int16_t index, std::string_view text) {
    Store* s = find(store);
    if (!s) return kNoSuchStore;
    if (index < 0 || static_cast<size_t>(index) >= s->elements.size()) return kIndexAbove;
    std::optional<std::string>& element = s->elements[static_cast<size_t>(index)];
    // The old text's charge comes off first, so replacing 10 characters with 12 needs only 2 more
    // bytes.
    const int64_t used =
        s->used - StringBytes(element) + static_cast<int64_t>(text.size()) + kBytesPerString;
    // Checked before anything changes, so a refused text leaves the old one in place. Filling the
    // allocation exactly is allowed.
    if (used > s->allocation) return kStoreFull;
    element.emplace(text);
    s->used = static_cast<int32_t>(used);
    return kOk;
}

int16_t LineStore::get(int16_t& length, int16_t store, int16_t index, std::string& buffer) const {
    length = 0;
    const Store* s = find(store);
    if (!s) return kNoSuchStore;
    if (index < 0 || static_cast<size_t>(index) >= s->elements.size()) return kIndexAbove;
    const std::optional<std::string>& element = s->elements[static_cast<size_t>(index)];
    // The buffer's size is the field width: longer texts are cut, shorter ones padded with blanks.
    // An element never set reads like an empty text, with length 0 and kOk.
    const size_t n = element ? std::min(element->size(), buffer.size()) : 0;
    if (n) std::copy_n(element->begin(), n, buffer.begin());
    std::fill(buffer.begin() + static_cast<long>(n), buffer.end(), ' ');
    // The length is capped at 32,767, though more characters may have been copied.
    length = static_cast<int16_t>(std::min<size_t>(n, std::numeric_limits<int16_t>::max()));
    return kOk;
}

// ---------------------------------------------------------------------------

void LineStoreOpen(LineStore& stores, int16_t operation, int16_t store, int32_t& budget,
                   int16_t highest, int16_t& result) {
    switch (operation) {
        case kCreate:
            result = stores.create(store, budget, highest);
            return;
        case kRelease:
            result = stores.release(store);
            return;
        case kReleaseAll:
            result = stores.releaseAll();
            return;
        case kEmpty:
            result = stores.empty(store);
            return;
        case kCreateExpanded:
        case kReleaseExpanded:
            // Expanded memory is never provided: a valid store number gets kNoMemory for creating
            // and releasing alike.
            result = (store < 1 || store > kStores) ? kBadCall : kNoMemory;
            return;
        default:
            result = kBadCall;
            return;
    }
}

void LineStorePut(LineStore& stores, int16_t store, int16_t index, std::string_view text,
                  int16_t& result) {
    result = stores.put(store, index, text);
}

void LineStoreGet(const LineStore& stores, int16_t& length, int16_t store, int16_t index,
                  std::string& buffer, int16_t& result) {
    result = stores.get(length, store, index, buffer);
}

}  // namespace services
