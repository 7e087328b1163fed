// DOS paths taken apart, DOS names compared against search patterns, and
// directory entries as a search reports them.
#include "host/dos_fs_paths.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "host/dos_fs_names.h"

namespace host {

namespace fs = std::filesystem;

namespace dosfs {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// DOS reads a name up to its NUL.
std::string_view CutAtNul(std::string_view s) {
    size_t nul = s.find('\0');
    return nul == std::string_view::npos ? s : s.substr(0, nul);
}

int16_t ParseDosPath(std::string_view path, int currentDrive, ParsedPath& out) {
    path = CutAtNul(path);
    out = ParsedPath{};
    out.drive = currentDrive;
    if (path.size() >= 2 && path[1] == ':') {
        char letter = UpperAscii(path[0]);
        if (letter < 'A' || letter > 'Z') return dos::kPathNotFound;
        out.drive = letter - 'A' + 1;
        path.remove_prefix(2);
    }
    if (!path.empty() && IsSeparator(path.front())) {
        out.absolute = true;
        path.remove_prefix(1);
    }
    if (!path.empty() && IsSeparator(path.back())) {
        out.trailingSeparator = true;
        path.remove_suffix(1);
    }
    if (path.empty()) return dos::kOk;
    size_t start = 0;
    for (;;) {
        size_t sep = start;
        while (sep < path.size() && !IsSeparator(path[sep])) ++sep;
        if (sep == start) return dos::kPathNotFound;  // an empty component ("A\\B")
        out.parts.emplace_back(path.substr(start, sep - start));
        if (sep == path.size()) break;
        start = sep + 1;
    }
    return dos::kOk;
}

// Applies "." and ".." to components that start at the drive's root.
int16_t Normalize(std::vector<std::string>& parts) {
    std::vector<std::string> out;
    for (std::string& p : parts) {
        if (p == ".") continue;
        if (p == "..") {
            if (out.empty()) return dos::kPathNotFound;
            out.pop_back();
            continue;
        }
        out.push_back(std::move(p));
    }
    parts = std::move(out);
    return dos::kOk;
}

// DOS ignores a final dot of a name ("README." names README).
void DropFinalDot(std::string& name) {
    if (name.size() > 1 && name.back() == '.' && name != "..") name.pop_back();
}

bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

void PackDosDateTime(time_t t, uint16_t& dosDate, uint16_t& dosTime) {
    struct tm tm {};
    if (::localtime_r(&t, &tm) == nullptr || tm.tm_year + 1900 < 1980) {
        dosDate = (1 << 5) | 1;  // 1 January 1980, the earliest DOS date
        dosTime = 0;
        return;
    }
    if (tm.tm_year + 1900 > 2107) {
        dosDate = uint16_t((127 << 9) | (12 << 5) | 31);
        dosTime = uint16_t((23 << 11) | (59 << 5) | 29);
        return;
    }
    dosDate = uint16_t(((tm.tm_year + 1900 - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    dosTime = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (std::min(tm.tm_sec, 59) / 2));
}

DirEntry EntryFromStat(std::string name, const struct stat& st) {
    DirEntry e;
    e.name = std::move(name);
    e.attr = S_ISDIR(st.st_mode) ? dos::kDirectory : dos::kArchive;
    if (IsReadOnly(st)) e.attr |= dos::kReadOnly;
    PackDosDateTime(st.st_mtime, e.dosDate, e.dosTime);
    e.size =
        S_ISDIR(st.st_mode) ? 0 : uint32_t(std::min<uint64_t>(uint64_t(st.st_size), UINT32_MAX));
    return e;
}

// A name in the 11-character form DOS compares during a search: eight name
// characters and three extension characters, blank-padded, "*" filling its
// part with "?".
std::array<char, 11> ToFcb(std::string_view s) {
    std::array<char, 11> f;
    f.fill(' ');
    size_t i = 0;
    size_t k = 0;
    for (; i < s.size() && s[i] != '.'; ++i) {
        if (k >= 8) continue;
        if (s[i] == '*') {
            std::fill(f.begin() + k, f.begin() + 8, '?');
            k = 8;
        } else {
            f[k++] = UpperDos(s[i]);
        }
    }
    if (i < s.size()) ++i;  // the dot
    k = 8;
    for (; i < s.size() && s[i] != '.'; ++i) {
        if (k >= 11) continue;
        if (s[i] == '*') {
            std::fill(f.begin() + k, f.end(), '?');
            k = 11;
        } else {
            f[k++] = UpperDos(s[i]);
        }
    }
    return f;
}

// The name an 11-character form without wildcards stands for ("A       TXT" is
// "A.TXT").
std::string FcbName(const std::array<char, 11>& f) {
    std::string_view base(f.data(), 8), ext(f.data() + 8, 3);
    base = base.substr(0, base.find_last_not_of(' ') + 1);
    ext = ext.substr(0, ext.find_last_not_of(' ') + 1);
    std::string name(base);
    if (!ext.empty()) name.append(".").append(ext);
    return name;
}

bool FcbMatches(const std::array<char, 11>& pattern, const std::array<char, 11>& name) {
    for (size_t i = 0; i < 11; ++i) {
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    }
    return true;
}

// The "." and ".." entries of a subfolder match only patterns that take any
// name and extension, or themselves.
bool DotEntryMatches(std::string_view pattern, std::string_view dotName) {
    if (pattern == dotName) return true;
    std::array<char, 11> p = ToFcb(pattern);
    return std::all_of(p.begin(), p.end(), [](char c) { return c == '?'; });
}

// DOS returns an entry when every hidden, system and directory bit it has is
// also in the mask; a mask of exactly 08h asks for the volume label alone
// (there is none here).
bool AttributesMatch(uint8_t attr, uint8_t mask) {
    constexpr uint8_t kSpecial = dos::kHidden | dos::kSystem | dos::kDirectory;
    return (attr & kSpecial & ~mask) == 0;
}

}  // namespace dosfs

}  // namespace host
