// DOS names of host entries: the capitals of a valid 8.3 name, else a stable
// alias (NAME~1.EXT); and which names the program may create.
#include "host/dos_fs_names.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <unordered_set>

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

using dosfs::UpperAscii;

std::string CleanForAlias(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == ' ' || c == '.') continue;
        c = UpperAscii(c);
        out += IsShortNameChar(static_cast<unsigned char>(c)) ? c : '_';
    }
    return out;
}

std::string MakeAlias(std::string_view host, std::unordered_set<std::string>& used) {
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
        std::string upper = UpperAscii(hostNames[i]);
        if (IsShortName(upper) && used.insert(upper).second) out[i] = upper;
    }
    for (size_t i : order) {
        if (out[i].empty()) out[i] = MakeAlias(hostNames[i], used);
    }
    return out;
}

}  // namespace host
