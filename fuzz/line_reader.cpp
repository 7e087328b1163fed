// libFuzzer target for the line reader: any file content, through buffers and
// line caps chosen by the first two bytes. The lines must be exactly those of
// a plain character-by-character reading: split at LF, a CR before the LF
// dropped, pieces of at most the cap (a line end right at a cut belongs to
// the piece), and a last line without a line end kept.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos_fs.h"

namespace {

std::vector<std::string> Plain(std::string_view in, size_t cap) {
    std::vector<std::string> lines;
    std::string cur;
    size_t i = 0;
    while (i < in.size()) {
        const char c = in[i];
        if (c == '\n') {
            if (!cur.empty() && cur.back() == '\r') cur.pop_back();
            lines.push_back(cur);
            cur.clear();
            ++i;
            continue;
        }
        if (cur.size() >= cap) {
            if (c == '\r' && i + 1 < in.size() && in[i + 1] == '\n') i += 2;
            lines.push_back(cur);
            cur.clear();
            continue;
        }
        cur += c;
        ++i;
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t bufferBytes = data[0] % 64 + 1;
    const size_t cap = data[1] % 48 + 1;
    const std::string_view content(reinterpret_cast<const char*>(data + 2), size - 2);
    const int fd = memfd_create("line_reader", 0);
    if (fd < 0) return 0;
    if (::write(fd, content.data(), content.size()) != ssize_t(content.size())) __builtin_trap();
    ::lseek(fd, 0, SEEK_SET);
    host::File file(fd);
    host::LineReader reader(file, bufferBytes, cap);
    const std::vector<std::string> plain = Plain(content, cap);
    std::vector<std::string> lines;
    for (std::string line; reader.next(line);) {
        lines.push_back(line);
        if (lines.size() > plain.size() || line != plain[lines.size() - 1]) __builtin_trap();
        if (reader.atEnd() != (lines.size() == plain.size())) __builtin_trap();
    }
    if (reader.code() != 0) __builtin_trap();
    if (lines.size() != plain.size()) __builtin_trap();
    return 0;
}
