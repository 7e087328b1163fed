#include "app/batch_hooks.h"

#include <cstdio>

namespace app {

namespace fs = std::filesystem;

// The host path of a DOS path on one of the tool's drives: where the file
// is, or would be when it is missing.
std::string HostPathOf(host::DosFs& dos, std::string_view dosPath) {
    fs::path hostPath;
    if (dos.resolveOwnName(dosPath, hostPath) == 0) return hostPath.string();
    if (dosPath.size() >= 3 && dosPath[1] == ':' && dosPath[2] == '\\') {
        const fs::path root = dos.driveRoot(dosPath[0]);
        if (!root.empty()) {
            std::string rest(dosPath.substr(3));
            std::replace(rest.begin(), rest.end(), '\\', '/');
            return (root / rest).string();
        }
    }
    return std::string(dosPath);
}

// "512 bytes", "12.3 kB", "4.5 MB".
std::string ByteCount(uint64_t n) {
    char text[32];
    if (n < 10000) {
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(n));
    } else if (n < 10'000'000) {
        std::snprintf(text, sizeof text, "%.1f kB", double(n) / 1e3);
    } else {
        std::snprintf(text, sizeof text, "%.1f MB", double(n) / 1e6);
    }
    return text;
}

// The last `width` columns of a path, "..." in front when it is cut; never
// cuts a UTF-8 sequence.
std::string PathTail(const std::string& path, size_t width) {
    if (path.size() <= width) return path;
    if (width <= 3) return std::string(width, '.');
    size_t from = path.size() - (width - 3);
    while (from < path.size() && (static_cast<unsigned char>(path[from]) & 0xC0) == 0x80) ++from;
    return "..." + path.substr(from);
}

}  // namespace app
