// DOS names of host entries: the capitals of a valid 8.3 name, else a stable
// alias (NAME~1.EXT); which names the program may create; and host names in
// UTF-8 as code page 437 inside.
#include "host/dos_fs_names.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <unordered_set>

#include "host/cp437.h"
#include "host/dos_fs.h"

namespace host {

namespace fs = std::filesystem;

namespace dosfs {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string UpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = UpperAscii(c);
    return out;
}

namespace {

// The capital of every code in code page 437, or kNoCapital for a small
// letter the code page has no capital of (â, ï, ÿ, á, ß, α, ...).
constexpr unsigned char kNoCapital = 0;

constexpr std::array<unsigned char, 256> MakeCapitals() {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) t[size_t(c)] = static_cast<unsigned char>(c);
    for (int c = 'a'; c <= 'z'; ++c) t[size_t(c)] = static_cast<unsigned char>(c - 'a' + 'A');
    // ü é ä å ç æ ö ñ
    constexpr unsigned char kPairs[][2] = {{0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
                                           {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};
    for (const auto& p : kPairs) t[p[0]] = p[1];
    // â à ê ë è ï î ì ô ò û ù ÿ ƒ á í ó ú, ß and the small Greek letters
    constexpr unsigned char kWithout[] = {0x83, 0x85, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x93,
                                          0x95, 0x96, 0x97, 0x98, 0x9F, 0xA0, 0xA1, 0xA2, 0xA3,
                                          0xE0, 0xE1, 0xE3, 0xE5, 0xE6, 0xE7, 0xEB, 0xED, 0xEE};
    for (unsigned char c : kWithout) t[c] = kNoCapital;
    return t;
}

constexpr std::array<unsigned char, 256> kCapitals = MakeCapitals();

bool HasCapital(unsigned char c) { return kCapitals[c] != kNoCapital; }

// Calls `each` with every code point of UTF-8 text (shortest forms only, no
// surrogates). False when the text is no such UTF-8.
template <typename Each>
bool ForEachCodePoint(std::string_view s, Each each) {
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        char32_t cp = 0;
        size_t n = 0;
        if (b < 0x80) {
            cp = b;
        } else if (b >= 0xC2 && b < 0xE0) {
            cp = b & 0x1F;
            n = 1;
        } else if (b >= 0xE0 && b < 0xF0) {
            cp = b & 0x0F;
            n = 2;
        } else if (b >= 0xF0 && b < 0xF5) {
            cp = b & 0x07;
            n = 3;
        } else {
            return false;
        }
        if (n >= s.size() - i) return false;  // cut short
        for (size_t k = 1; k <= n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        each(cp);
        i += n + 1;
    }
    return true;
}

// The host name in code page 437: a UTF-8 name all of whose characters the
// code page has; any other name byte for byte. `unshown` tells a UTF-8 name
// with a character the code page lacks: its bytes would show as others.
std::string Cp437Spelling(std::string_view host, bool& unshown) {
    std::string out;
    out.reserve(host.size());
    bool all = true;
    const bool utf8 = ForEachCodePoint(host, [&](char32_t cp) {
        const int code = UnicodeToCp437(cp);
        if (code <= 0) {
            all = false;
        } else {
            out += static_cast<char>(code);
        }
    });
    unshown = utf8 && !all;
    if (!utf8 || !all) return std::string(host);
    return out;
}

std::string Cp437Spelling(std::string_view host) {
    bool unshown = false;
    return Cp437Spelling(host, unshown);
}

// What an alias is made from: the characters of a UTF-8 name in code page
// 437, "_" for each the code page lacks; any other name byte for byte.
std::string AliasSpelling(std::string_view host) {
    if (IsAscii(host)) return std::string(host);
    std::string out;
    out.reserve(host.size());
    const bool utf8 = ForEachCodePoint(host, [&](char32_t cp) {
        const int code = UnicodeToCp437(cp);
        out += code <= 0 ? '_' : static_cast<char>(code);
    });
    return utf8 ? out : std::string(host);
}

}  // namespace

char UpperDos(char c) {
    const unsigned char capital = kCapitals[static_cast<unsigned char>(c)];
    return capital == kNoCapital ? c : static_cast<char>(capital);
}

std::string UpperDos(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = UpperDos(c);
    return out;
}

std::string HostSpelling(std::string_view dosName) {
    if (IsAscii(dosName)) return std::string(dosName);
    return Cp437TextToUtf8(dosName);
}

std::string UpperKey(std::string_view host) {
    if (IsAscii(host)) return UpperAscii(host);
    return UpperDos(Cp437Spelling(host));
}

std::string PlainDosName(std::string_view host) {
    if (IsAscii(host)) {
        std::string upper = UpperAscii(host);
        return IsShortName(upper) ? upper : std::string();
    }
    bool unshown = false;
    const std::string inside = Cp437Spelling(host, unshown);
    if (unshown) return {};
    for (char c : inside) {
        if (!HasCapital(static_cast<unsigned char>(c))) return {};
    }
    std::string upper = UpperDos(inside);
    return IsShortName(upper) ? upper : std::string();
}

// Characters DOS refuses in any name it is asked to create.
bool IsForbiddenNameChar(unsigned char c) {
    return c < 0x20 || std::strchr("\"*+,/:;<=>?[\\]|", c) != nullptr;
}

// A name the program may create: not empty, not starting with a dot (that
// would be a hidden host file, or "." / ".."), no character DOS refuses.
bool IsCreatableName(std::string_view name) {
    if (name.empty() || name.front() == '.') return false;
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return IsForbiddenNameChar(static_cast<unsigned char>(c)); });
}

}  // namespace dosfs

namespace {

using dosfs::UpperDos;

// A small letter without a capital is no character of an alias.
std::string CleanForAlias(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == ' ' || c == '.') continue;
        const auto u = static_cast<unsigned char>(UpperDos(c));
        out += IsShortNameChar(u) && dosfs::HasCapital(u) ? static_cast<char>(u) : '_';
    }
    return out;
}

std::string MakeAlias(std::string_view hostName, std::unordered_set<std::string>& used) {
    const std::string spelling = dosfs::AliasSpelling(hostName);
    const std::string_view host = spelling;
    size_t dot = host.rfind('.');
    std::string_view base = host, ext;
    if (dot != std::string_view::npos && dot != 0) {
        base = host.substr(0, dot);
        ext = host.substr(dot + 1);
    }
    std::string b = CleanForAlias(base);
    std::string e = CleanForAlias(ext).substr(0, 3);
    if (b.empty()) b.push_back('_');
    for (unsigned n = 1;; ++n) {
        std::string tail = std::to_string(n);
        tail.insert(tail.begin(), '~');
        std::string candidate = b.substr(0, std::min<size_t>(6, 8 - tail.size())) + tail;
        if (!e.empty()) candidate += "." + e;
        if (used.insert(candidate).second) return candidate;
    }
}

}  // namespace

std::vector<std::string> ShortNames(const std::vector<std::string>& hostNames) {
    std::vector<size_t> order(hostNames.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return hostNames[a] < hostNames[b]; });

    std::vector<std::string> out(hostNames.size());
    std::unordered_set<std::string> used;
    // Valid names keep their own spelling first, so no alias can take one;
    // of names differing only in case the first in sorted order (the one in
    // capitals, if any) keeps it.
    for (size_t i : order) {
        std::string upper = dosfs::PlainDosName(hostNames[i]);
        if (!upper.empty() && used.insert(upper).second) out[i] = std::move(upper);
    }
    for (size_t i : order) {
        if (out[i].empty()) out[i] = MakeAlias(hostNames[i], used);
    }
    return out;
}

}  // namespace host
