/*
 * Finds the key of a source and hides it again in text meant for the user. FindKey looks at the
 * environment first and opens the key file only when the variable is unset or empty; ReadOwnerOnly
 * examines the opened file and then reads it. MaskKey works on its own, on text that may already
 * contain the key. No state is kept between calls.
 */
#include "fetch/keys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "fetch/source.h"
#include "fetch/url.h"
#include "host/sys_calls.h"
#include "services/text.h"

namespace fetch {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "TALLY_KEY_";
constexpr size_t kLargestKeyFile = 64 * 1024;

// The mask drops the file type and keeps the permission bits: a regular file's 0100640 is shown as
// "0640".
std::string Octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// The file's text, read from one descriptor after its mode was checked.
bool ReadOwnerOnly(const fs::path& file, std::string& text, bool& absent, std::string& error) {
    absent = false;
    // O_NOFOLLOW makes a symbolic link in the last place of the path fail to open, and O_CLOEXEC
    // keeps the descriptor out of programs started meanwhile.
    const int fd = host::sys::Open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // A missing file is no error: the call succeeds with absent set, and FindKey then reports
        // success with an empty key.
        if (errno == ENOENT) {
            absent = true;
            return true;
        }
        error = file.string() + ": cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    struct stat st {};
    bool ok = host::sys::Fstat(fd, &st) == 0;
    if (!ok || !S_ISREG(st.st_mode)) {
        error = file.string() + ": is not a regular file";
    } else if ((st.st_mode & 077) != 0) {
        // The group is named first when both have access: 0644 says "its group", 0604 says
        // "others".
        error = file.string() + ": can be read by " +
                ((st.st_mode & 070) != 0 ? std::string("its group") : std::string("others")) +
                " (mode " + Octal(st.st_mode) +
                "); keys are taken only from a file its owner alone may use (chmod 600)";
        ok = false;
    } else if (st.st_uid != ::geteuid()) {
        error = file.string() + ": belongs to another user";
        ok = false;
    } else if (st.st_size > static_cast<off_t>(kLargestKeyFile)) {
        error = file.string() + ": is too large for a key file";
        ok = false;
    }
    if (ok) {
        char buf[4096];
        for (;;) {
            const ssize_t n = host::sys::Read(fd, buf, sizeof buf);
            if (n < 0) {
                // On a failed read, text may hold the part read before; FindKey returns without
                // looking at it.
                error = file.string() + ": cannot be read (" + std::strerror(errno) + ")";
                ok = false;
            }
            if (n <= 0) break;
            text.append(buf, static_cast<size_t>(n));
        }
    }
    host::sys::Close(fd);
    return ok;
}

}  // namespace

// Different names can share a variable: "a-b" and "a.b" both give TALLY_KEY_A_B.
std::string KeyVariable(std::string_view source) {
    std::string name(kPrefix);
    for (char c : source) {
        const auto u = static_cast<unsigned char>(c);
        name += std::isalnum(u) != 0 ? static_cast<char>(std::toupper(u)) : '_';
    }
    return name;
}

bool IsKeyVariable(std::string_view name) { return name.starts_with(kPrefix); }

bool FindKey(std::string_view source, const fs::path& keyFile, std::string& key,
             std::string& error) {
    key.clear();
    const std::string variable = KeyVariable(source);
    // A variable set to nothing counts as unset. When it has a value the file is not opened, so
    // the file's mode cannot make the call fail.
    if (const char* value = std::getenv(variable.c_str()); value != nullptr && *value != '\0') {
        key = value;
        return true;
    }
    const fs::path file = keyFile.empty() ? ConfigFolder() / "keys" : keyFile;
    std::string text;
    bool absent = false;
    if (!ReadOwnerOnly(file, text, absent, error)) return false;
    if (absent) return true;
    for (const services::TextLine& line : services::SplitLines(text)) {
        const std::vector<std::string> words = services::SplitAt(line.text, " \t\r");
        // The size is checked first, so words[0] exists when its first character is read. A name
        // without a key is passed over like a comment.
        if (words.size() < 2 || words[0][0] == '#') continue;
        std::string name = words[0];
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Only the file's word is lowercased, so `source` must come in lowercase, as ParseSources
        // stores names. The first matching line wins, and words after the key are ignored.
        if (name == source) {
            key = words[1];
            return true;
        }
    }
    return true;
}

std::string MaskKey(std::string text, std::string_view key) {
    // An empty string is found at every position, so the loop below would go on inserting stars
    // without end.
    if (key.empty()) return text;
    // A key in a URL stands percent-encoded: "k/y" appears there as "k%2Fy", which a search for
    // the plain form would miss.
    for (const std::string& form : {std::string(key), PercentEncode(key)}) {
        // The search goes on behind the inserted stars, so a key that itself consists of stars is
        // not found again in its own replacement.
        for (size_t at = text.find(form); at != std::string::npos;
             at = text.find(form, at + kHiddenKey.size())) {
            text.replace(at, form.size(), kHiddenKey);
        }
    }
    return text;
}

}  // namespace fetch
