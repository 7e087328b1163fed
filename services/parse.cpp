#include "services/parse.h"

#include <array>

#include "services/scan.h"

namespace services {

namespace {

// Opening brackets and, at the same position, the bracket that closes each.
constexpr std::string_view kOpening = "\"[{(";
constexpr std::string_view kClosing = "\"]})";

// What each character is to the splitter, looked up once per character.
enum CharClass : uint8_t { kOther, kDelimiter, kOpeningBracket };

constexpr std::array<uint8_t, 256> kClasses = [] {
    std::array<uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        if (IsDelimiter(static_cast<char>(c))) classes[static_cast<size_t>(c)] = kDelimiter;
    }
    for (char c : kOpening) classes[static_cast<unsigned char>(c)] = kOpeningBracket;
    return classes;
}();

uint8_t ClassOf(char c) { return kClasses[static_cast<unsigned char>(c)]; }

// Past a run of delimiters; runs of blanks go eight at a time.
const char* SkipDelimiters(const char* p, const char* end) {
    while (p != end) {
        if (*p == ' ') {
            p = SkipBlanks(p, end);
        } else if (ClassOf(*p) == kDelimiter) {
            ++p;
        } else {
            break;
        }
    }
    return p;
}

// The splitter's working state: the rest of the line still to split and the
// index of the next word.
class Splitter {
  public:
    Splitter(std::string_view line, int maximum, std::span<std::string_view> words)
        : s_(line), maximum_(maximum), words_(words) {}

    // Splits the whole line; returns the count. With `fast`, plain words
    // are split by plainWords() and only a word with a bracket goes
    // through step().
    int run(bool fast) {
        words_[0] = {};
        if (s_.empty()) return 0;
        if (s_.size() == 1) {
            store(s_);
            return n_ - 1;
        }
        while (!s_.empty() && ClassOf(s_.back()) == kDelimiter) s_.remove_suffix(1);
        if (fast && !plainWords()) return n_ - 1;
        while (step()) {
        }
        return n_ - 1;
    }

  private:
    // The fast path. Without brackets, step() comes down to this: skip the
    // delimiters, stop at the maximum, and take the run of characters up to
    // the next delimiter (or to the end) as the word. Price lines have no
    // brackets, so the per-character test is one table look-up. At an
    // opening bracket that step() would examine (any but the last
    // character) the rest, from the start of its word, is left in s_ for
    // step(), which carries on exactly where this loop stops. Returns true
    // when step() has to go on, false when splitting is over.
    bool plainWords() {
        // Locals, not members: the words written through the span could
        // otherwise be taken to change them, and be read again after each.
        const char* p = s_.data();
        const char* const end = p + s_.size();
        std::string_view* const words = words_.data();
        const int maximum = maximum_;
        int n = n_;
        bool handOver = false;
        while (true) {
            p = SkipDelimiters(p, end);
            if (p == end) break;
            if (n > maximum) {
                words[0] = std::string_view(p, static_cast<size_t>(end - p));
                break;
            }
            const char* const start = p;
            while (p != end && ClassOf(*p) == kOther) ++p;
            if (p != end && ClassOf(*p) == kOpeningBracket) {
                if (p + 1 != end) {
                    s_ = std::string_view(start, static_cast<size_t>(end - start));
                    handOver = true;
                    break;
                }
                p = end;  // a bracket in the last place is never examined
            }
            words[n++] = std::string_view(start, static_cast<size_t>(p - start));
            if (p == end) break;
            ++p;  // the delimiter after the word
        }
        n_ = n;
        return handOver;
    }

    // One pass of the loop; false when splitting is over.
    bool step() {
        while (!s_.empty() && ClassOf(s_.front()) == kDelimiter) s_.remove_prefix(1);
        if (s_.empty()) return false;
        if (n_ > maximum_) {
            words_[0] = s_;
            return false;
        }
        if (s_.size() == 1) {
            store(s_);
            return false;
        }
        // The last character is never examined.
        for (size_t i = 0; i + 1 < s_.size(); ++i) {
            const uint8_t kind = ClassOf(s_[i]);
            if (kind == kOther) continue;
            if (kind == kDelimiter) {
                store(s_.substr(0, i));
                s_.remove_prefix(i + 1);
                return true;
            }
            return bracketed(i, kClosing[kOpening.find(s_[i])]);
        }
        store(s_);
        return false;
    }

    // An opening bracket at position i of the rest.
    bool bracketed(size_t i, char closing) {
        if (i > 0) {
            store(s_.substr(0, i));
            s_.remove_prefix(i);
            if (n_ > maximum_) {
                words_[0] = s_;
                return false;
            }
        }
        s_.remove_prefix(1);
        const size_t close = s_.find(closing);
        if (close == std::string_view::npos) {
            store(s_);
            s_ = {};
        } else {
            store(s_.substr(0, close));
            s_.remove_prefix(close + 1);
        }
        return true;
    }

    void store(std::string_view word) {
        // A maximum below one leaves no room for a word: the text stays unsplit.
        if (n_ > maximum_) {
            words_[0] = word;
            return;
        }
        words_[n_++] = word;
    }

    std::string_view s_;
    int n_ = 1;
    int maximum_;
    std::span<std::string_view> words_;
};

}  // namespace

namespace {

void Split(std::string_view line, int16_t& count, std::span<std::string_view> words, bool fast) {
    int maximum = count;
    if (maximum < 0) maximum = 0;
    if (words.empty()) {
        count = 0;
        return;
    }
    if (static_cast<size_t>(maximum) >= words.size()) maximum = static_cast<int>(words.size()) - 1;
    count = static_cast<int16_t>(Splitter(line, maximum, words).run(fast));
}

}  // namespace

void SplitWords(std::string_view line, int16_t& count, std::span<std::string_view> words) {
    Split(line, count, words, true);
}

void SplitWordsGeneral(std::string_view line, int16_t& count, std::span<std::string_view> words) {
    Split(line, count, words, false);
}

}  // namespace services
