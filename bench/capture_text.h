// What the benchmarks' made-up captures are built from: a small random
// number generator (the same numbers for the same seed everywhere) and the
// texts of a capture's lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CaptureText {
  protected:
    explicit CaptureText(uint64_t seed) : state_(seed) {}

    uint32_t next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state_ >> 33);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }

    static void line(std::string& out, std::string_view text) {
        out.append(text);
        out.append("\r\n");
    }
    static std::string Right(std::string text, size_t width) {
        if (text.size() < width) text.insert(0, width - text.size(), ' ');
        return text;
    }
    static std::string Ticker(int n) {
        std::string t;
        for (int i = 0; i < 4; ++i, n /= 26) t += static_cast<char>('A' + n % 26);
        return t;
    }
    // 1234567 as "1,234,567".
    static std::string Grouped(long v) {
        const std::string digits = std::to_string(v);
        std::string out;
        for (size_t i = 0; i < digits.size(); ++i) {
            if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
            out += digits[i];
        }
        return out;
    }
    // A price in eighths as the column form prints it: "113 3/8".
    static std::string Fraction(long eighths) {
        static const char* const kParts[] = {"", "1/8", "1/4", "3/8", "1/2", "5/8", "3/4", "7/8"};
        std::string s = std::to_string(eighths / 8);
        if (eighths % 8 != 0) s += std::string(" ") + kParts[eighths % 8];
        return s;
    }

  private:
    uint64_t state_;
};
