/*
 * Keeps a list of locked folders, each known by device and inode. Both ways of taking a folder go
 * through lock(), and only one newly locked is then cleaned up after a dead writer. sync() walks
 * the same list, so it covers just the folders taken before it.
 */
#include "quotes/store_gate.h"

#include <sys/stat.h>

#include <cerrno>

#include "host/sys_calls.h"
#include "host/temporaries.h"
#include "quotes/tkr_journal.h"

namespace quotes {

int16_t StoreGate::lock(const std::filesystem::path& host, std::string name, bool& fresh) {
    fresh = false;
    struct stat st {};
    if (host::sys::Stat(host.c_str(), &st) != 0) return host::DosCodeFromErrno(errno);
    if (!S_ISDIR(st.st_mode)) return host::dos::kPathNotFound;
    // Two spellings of one folder give the same device and inode, so the second is found here and
    // not locked again.
    for (const Held& h : held_) {
        if (h.device == st.st_dev && h.inode == st.st_ino) return 0;
    }
    Held held;
    if (int16_t code = host::DosFs::lockHostFolder(host, held.lock)) return code;
    held.name = std::move(name);
    held.device = st.st_dev;
    held.inode = st.st_ino;
    held_.push_back(std::move(held));
    fresh = true;
    return 0;
}

int16_t StoreGate::take(std::string_view dosFolder, std::string& failedPath, bool& recovering) {
    recovering = false;
    failedPath = std::string(dosFolder);
    std::filesystem::path host;
    if (int16_t code = fs_.resolve(dosFolder, host)) return code;
    bool fresh = false;
    if (int16_t code = lock(host, std::string(dosFolder), fresh)) return code;
    // A journal in a folder already held may be this gate's own; rolling it back would undo work
    // under way.
    if (!fresh) return 0;
    recovering = true;
    return RecoverFolder(fs_, dosFolder, failedPath);
}

int16_t StoreGate::takeHostFolder(const std::filesystem::path& folder, std::string& failedPath) {
    failedPath = folder.string();
    bool fresh = false;
    if (int16_t code = lock(folder, folder.string(), fresh)) return code;
    if (!fresh) return 0;
    std::filesystem::path failed;
    if (int err = host::RemoveDeadTemporaries(folder, failed); err != 0) {
        failedPath = failed.string();
        return host::DosCodeFromErrno(err);
    }
    return 0;
}

// Compares spelling only: a folder taken under two names is found by the first.
bool StoreGate::holds(std::string_view dosFolder) const {
    for (const Held& h : held_) {
        if (h.name == dosFolder) return true;
    }
    return false;
}

int16_t StoreGate::sync(std::string& failedPath) {
    std::vector<dev_t> synced;
    for (const Held& h : held_) {
        bool done = false;
        // For folders on devices 1, 1 and 2, the second is skipped and two calls are made.
        for (dev_t d : synced) done = done || d == h.device;
        if (done) continue;
        if (host::sys::Syncfs(h.lock.fd()) != 0) {
            failedPath = h.name;
            return host::DosCodeFromErrno(errno);
        }
        synced.push_back(h.device);
    }
    return 0;
}

}  // namespace quotes
