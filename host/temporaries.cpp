/*
 * Names temporary files after the process that writes them and removes those whose writer is gone.
 * TemporaryNameFor builds a name around OwnerMark; IsDeadTemporary takes it apart and compares its
 * start time with the one /proc gives now, so the two must agree on the format.
 * RemoveDeadTemporaries lists a folder first and deletes afterwards, judging names without a mark
 * by their age.
 */
#include "host/temporaries.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "host/sys_calls.h"

namespace host {

namespace {

constexpr std::string_view kMarker = ".tmp-";
// The temporaries of whole-file writes made before they carried their
// writer's mark: ".tally-" and six random characters. Such a write takes a
// moment, so one older than this was left by a writer that died.
constexpr std::string_view kUnmarkedPrefix = ".tally-";
constexpr time_t kUnmarkedAge = 10 * 60;

bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The start time of a process (field 22 of /proc/PID/stat), "" when there
// is no such process.
std::string StartTimeOf(std::string_view pid) {
    std::ifstream in("/proc/" + std::string(pid) + "/stat");
    std::stringstream s;
    s << in.rdbuf();
    const std::string stat = s.str();
    // The command's name stands in parentheses and may itself hold spaces and parentheses, as in
    // "42 (a b) c) S 1", so the fields are counted from the last one.
    const size_t name = stat.rfind(')');
    if (name == std::string::npos) return {};
    std::istringstream fields(stat.substr(name + 1));
    std::string field;
    // The fields after the command's name start with the third.
    for (int k = 3; k <= 22; ++k) {
        if (!(fields >> field)) return {};
    }
    return field;
}

bool Running(std::string_view pid) {
    int id = 0;
    const auto [p, ec] = std::from_chars(pid.data(), pid.data() + pid.size(), id);
    // A number too large for an int counts as not running. Zero and below are turned away because
    // kill takes them for groups of processes. EPERM below means that the process exists but may
    // not be signalled.
    if (ec != std::errc() || id <= 0) return false;
    return ::kill(id, 0) == 0 || errno == EPERM;
}

std::vector<std::string_view> Split(std::string_view text, char by) {
    std::vector<std::string_view> parts;
    while (true) {
        const size_t at = text.find(by);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

}  // namespace

std::string OwnerMark() {
    static std::mutex mutex;
    static pid_t markedPid = 0;
    static std::string mark;
    const std::lock_guard<std::mutex> lock(mutex);
    // A forked child is a process of its own.
    if (markedPid != ::getpid()) {
        markedPid = ::getpid();
        const std::string pid = std::to_string(markedPid);
        mark = pid + "-" + StartTimeOf(pid);
    }
    return mark;
}

// Target "A.TXT" with suffix "0" gives a name such as ".A.TXT.tmp-412-98765-0". The suffix must
// not be empty or hold a '-': IsDeadTemporary wants exactly three parts after the marker and
// leaves other such names alone.
std::string TemporaryNameFor(std::string_view target, std::string_view suffix) {
    std::string name = ".";
    name.append(target);
    name.append(kMarker);
    name += OwnerMark();
    name += '-';
    name.append(suffix);
    return name;
}

bool IsDeadTemporary(std::string_view name) {
    if (name.size() == kUnmarkedPrefix.size() + 6 && name.starts_with(kUnmarkedPrefix)) {
        return false;  // decided by its age, below
    }
    if (!name.starts_with('.')) return false;
    const size_t at = name.rfind(kMarker);
    if (at == std::string_view::npos || at == 0) return false;
    const std::vector<std::string_view> parts = Split(name.substr(at + kMarker.size()), '-');
    if (parts.size() == 3 && AllDigits(parts[0]) && AllDigits(parts[1]) && !parts[2].empty()) {
        // A process that is gone gives "", and an id in use again gives another start time; both
        // differ from the digits in the name.
        return StartTimeOf(parts[0]) != parts[1];
    }
    if (parts.size() == 2 && AllDigits(parts[0]) && AllDigits(parts[1])) {
        return !Running(parts[0]);
    }
    return false;
}

int RemoveDeadTemporaries(const std::filesystem::path& folder, std::filesystem::path& failed) {
    const int dir = sys::Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        failed = folder;
        return errno;
    }
    DIR* stream = sys::FdOpenDir(dir);
    if (stream == nullptr) {
        const int err = errno;
        // The errno was saved first, since closing may change it.
        sys::Close(dir);
        failed = folder;
        return err;
    }
    // Names are copied because the next read may overwrite the entry, and removed after the
    // listing so that deletions cannot disturb it.
    std::vector<std::string> dead;
    const time_t now = std::time(nullptr);
    int err = 0;
    while (true) {
        errno = 0;
        const dirent* entry = sys::ReadDir(stream);
        if (entry == nullptr) {
            err = errno;
            break;
        }
        const std::string_view name = entry->d_name;
        if (!name.starts_with('.')) continue;
        bool remove = IsDeadTemporary(name);
        if (!remove && name.size() == kUnmarkedPrefix.size() + 6 &&
            name.starts_with(kUnmarkedPrefix)) {
            struct stat st {};
            remove =
                sys::FstatAt(sys::DirFd(stream), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(st.st_mode) && now - st.st_mtime > kUnmarkedAge;
        }
        if (remove) dead.emplace_back(name);
    }
    for (const std::string& name : dead) {
        // A failed listing removes nothing, and the first failed removal stops the rest. ENOENT is
        // no failure: the file is already gone.
        if (err != 0) break;
        if (sys::UnlinkAt(sys::DirFd(stream), name.c_str(), 0) != 0 && errno != ENOENT) {
            err = errno;
            failed = folder / name;
        }
    }
    if (err != 0 && failed.empty()) failed = folder;
    // This closes the folder's descriptor too, so dir must not be closed again.
    sys::CloseDir(stream);
    return err;
}

}  // namespace host
