// The paths a run wrote, each once, in the order first written, in little
// memory: a run writes a TKR file and a listing for each of up to hundreds
// of thousands of issues, nearly all in one or two folders. A path is kept
// as its folder's number and its name, one after the other in blocks of
// text that are never moved (nor copied to grow), and found again by a table
// of where each starts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace app {

class WrittenPaths {
  public:
    // Adds a path; false when it is there already (spelt the same).
    bool add(std::string_view path) {
        size_t cut = path.size();
        while (cut > 0 && path[cut - 1] != '\\' && path[cut - 1] != '/') --cut;
        const uint32_t folder = folderNumber(path.substr(0, cut));
        const std::string_view name = path.substr(cut);
        if ((count_ + 1) * 4 > table_.size() * 3) grow();
        const size_t mask = table_.size() - 1;
        for (size_t i = hash(folder, name) & mask;; i = (i + 1) & mask) {
            if (table_[i] == 0) {
                table_[i] = static_cast<uint32_t>(put(folder, name)) + 1;
                ++count_;
                return true;
            }
            uint32_t f = 0;
            if (entryAt(table_[i] - 1, f) == name && f == folder) return false;
        }
    }

    size_t size() const { return count_; }

    // Calls `f` with each path, in the order first added.
    void forEach(const std::function<void(const std::string&)>& f) const {
        std::string path;
        for (size_t at = 0; at < size_;) {
            uint32_t folder = 0;
            const std::string_view name = entryAt(at, folder);
            path.assign(folders_[folder]).append(name);
            f(path);
            const size_t block = at / kBlock;
            at = block * kBlock +
                 static_cast<size_t>(name.data() + name.size() - blocks_[block].get());
            // Past the last entry of its block: the next block.
            if (at - block * kBlock == ends_[block]) at = (block + 1) * kBlock;
        }
    }

  private:
    static constexpr size_t kBlock = size_t(1) << 16;
    static constexpr size_t kNoRoom = UINT32_MAX - kBlock;

    uint32_t folderNumber(std::string_view folder) {
        if (last_ < folders_.size() && folders_[last_] == folder) return last_;
        for (uint32_t i = 0; i < folders_.size(); ++i) {
            if (folders_[i] == folder) return last_ = i;
        }
        folders_.emplace_back(folder);
        return last_ = static_cast<uint32_t>(folders_.size() - 1);
    }
    static size_t hash(uint32_t folder, std::string_view name) {
        return std::hash<std::string_view>()(name) ^ (size_t(folder) * 0x9E3779B97F4A7C15ull);
    }
    // A number in 7-bit groups, the lowest first; the high bit says more follow.
    static void putNumber(std::string& out, size_t n) {
        for (; n >= 0x80; n >>= 7) out += static_cast<char>(0x80 | (n & 0x7F));
        out += static_cast<char>(n);
    }
    static size_t number(const char*& p) {
        size_t n = 0;
        for (int shift = 0;; shift += 7) {
            const auto c = static_cast<unsigned char>(*p++);
            n |= size_t(c & 0x7F) << shift;
            if (c < 0x80) return n;
        }
    }
    // Appends an entry (in a new block when it does not fit in the last);
    // where it starts.
    size_t put(uint32_t folder, std::string_view name) {
        std::string entry;
        putNumber(entry, folder);
        putNumber(entry, name.size());
        entry.append(name);
        if (entry.size() > kBlock) throw std::length_error("a path written is too long");
        const size_t room = blocks_.size() * kBlock - size_;
        if (entry.size() > room) {
            if (!blocks_.empty()) {
                ends_.back() = kBlock - room;
                size_ = blocks_.size() * kBlock;
            }
            if (size_ >= kNoRoom) throw std::length_error("too many paths written");
            blocks_.push_back(std::make_unique<char[]>(kBlock));
            ends_.push_back(kBlock);
        }
        const size_t at = size_;
        std::copy(entry.begin(), entry.end(), blocks_.back().get() + at % kBlock);
        size_ += entry.size();
        return at;
    }
    // The name of the path whose entry starts at `at`, and its folder.
    std::string_view entryAt(size_t at, uint32_t& folder) const {
        const char* p = blocks_[at / kBlock].get() + at % kBlock;
        folder = static_cast<uint32_t>(number(p));
        const size_t length = number(p);
        return std::string_view(p, length);
    }
    void grow() {
        std::vector<uint32_t> old;
        old.swap(table_);
        table_.assign(old.empty() ? 64 : old.size() * 2, 0);
        const size_t mask = table_.size() - 1;
        for (const uint32_t start : old) {
            if (start == 0) continue;
            uint32_t folder = 0;
            const std::string_view name = entryAt(start - 1, folder);
            size_t i = hash(folder, name) & mask;
            while (table_[i] != 0) i = (i + 1) & mask;
            table_[i] = start;
        }
    }

    std::vector<std::string> folders_;
    uint32_t last_ = 0;
    // Per path: folder number, name length, name; where each block's last
    // entry ends in it.
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<size_t> ends_;
    size_t size_ = 0;              // where the next entry goes
    std::vector<uint32_t> table_;  // 1 + where an entry starts; 0: free
    size_t count_ = 0;
};

}  // namespace app
