/*
 * Swaps a file's content in one step. A ReplacementFile goes through open(), which picks the
 * temporary and its mode, then write() or handOver(), then commit(), which syncs the data, renames
 * and syncs the folder. The object owns the descriptor and the temporary's name between these
 * calls, so a failure at a step before the rename leaves cleaning up to the destructor.
 * ReplaceFileContent() runs the chain for content held in memory; ReadWholeFile() is independent
 * of it. Failures come back as false plus a message.
 */
#include "host/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "host/dos_fs.h"
#include "host/sys_calls.h"
#include "host/temporaries.h"

namespace host {

namespace {

std::string Failure(const std::filesystem::path& file, std::string_view what, int err) {
    return file.string() + ": " + std::string(what) + " (" + HostErrorText(err) + ")";
}

}  // namespace

// Covers each early return: the descriptor is closed if still held, and the temporary is unlinked
// unless the rename has already consumed its name.
ReplacementFile::~ReplacementFile() {
    if (fd_ >= 0) sys::Close(fd_);
    if (!temporary_.empty() && !committed_) sys::Unlink(temporary_.c_str());
}

bool ReplacementFile::open(const std::filesystem::path& target, std::string& error,
                           bool ownerOnly) {
    target_ = target;
    struct stat st {};
    mode_t mode = 0644;
    // lstat looks at a link itself, where stat would follow it and hide it from the next test.
    // ENOENT leaves st zeroed, which later marks the target as new.
    if (sys::Lstat(target.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            error = target.string() + ": " + std::string(kSymbolicLinkText);
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            error = target.string() + ": is not a regular file";
            return false;
        }
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        error = Failure(target, "cannot be looked at", errno);
        return false;
    }
    if (ownerOnly) mode = 0600;
    // A name of our own beside the target, marked as this process's, so that
    // one left by a writer that died is known as such; O_EXCL never takes
    // over one that is there, and the umask applies to a new file's
    // permissions.
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            folder / TemporaryNameFor(target.filename().string(), std::to_string(attempt));
        // The umask cuts the mode here: with umask 022 an old file's 0664 gives 0644, and the
        // Fchmod below restores 0664.
        fd_ = sys::Open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                        mode);
        if (fd_ >= 0) {
            // Recorded before the Fchmod, so that the destructor removes the file if that call
            // fails.
            temporary_ = candidate;
            // The old file's mode (or owner-only), whatever the umask.
            if ((st.st_mode != 0 || ownerOnly) && sys::Fchmod(fd_, mode) != 0) {
                error = Failure(target, "cannot create a temporary file beside it", errno);
                return false;
            }
            return true;
        }
        // Only a taken name is worth another number; other errors would meet the next candidate
        // too.
        if (errno != EEXIST) break;
    }
    error = Failure(target, "cannot create a temporary file beside it", errno);
    return false;
}

// The temporary still belongs to this object: commit() or the destructor deals with it. The
// reference is valid only as long as the object.
const std::filesystem::path& ReplacementFile::handOver() {
    if (fd_ >= 0) sys::Close(fd_);
    fd_ = -1;
    return temporary_;
}

bool ReplacementFile::write(std::string_view data, std::string& error) {
    while (!data.empty()) {
        const ssize_t n = sys::Write(fd_, data.data(), data.size());
        if (n < 0) {
            error = Failure(target_, "cannot be written", errno);
            return false;
        }
        // A write may take fewer bytes than asked: if 4 of 10 are taken, the next round offers the
        // other 6. Empty data succeeds without a call.
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool ReplacementFile::commit(std::string& error) {
    if (fd_ < 0) {
        // Written by name by another writer: open it again to flush it.
        fd_ = sys::Open(temporary_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd_ < 0) {
            error = Failure(target_, "was not written", errno);
            return false;
        }
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the target's
    // name on incomplete content.
    const bool synced = sys::Fsync(fd_) == 0;
    // Kept now because Close may overwrite errno.
    const int syncError = errno;
    sys::Close(fd_);
    fd_ = -1;
    if (!synced) {
        error = Failure(target_, "cannot be written", syncError);
        return false;
    }
    if (sys::Rename(temporary_.c_str(), target_.c_str()) != 0) {
        error = Failure(target_, "cannot be replaced", errno);
        return false;
    }
    // Set before the folder is synced, since the temporary's name is gone by now. A false return
    // below therefore means that the target already has the new content.
    committed_ = true;
    // The rename made durable too: the folder synced.
    const std::filesystem::path folder =
        target_.parent_path().empty() ? "." : target_.parent_path();
    const int dir = sys::Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || sys::Fsync(dir) != 0) {
        const int err = errno;
        if (dir >= 0) sys::Close(dir);
        error = Failure(target_, "was replaced, but its folder cannot be synced", err);
        return false;
    }
    sys::Close(dir);
    return true;
}

bool ReplaceFileContent(const std::filesystem::path& target, std::string_view content,
                        std::string& error, bool ownerOnly) {
    ReplacementFile file;
    // Each step runs only if the one before succeeded, so error holds the first failure.
    return file.open(target, error, ownerOnly) && file.write(content, error) && file.commit(error);
}

bool ReadWholeFile(const std::filesystem::path& file, std::string& content, std::string& error) {
    const int fd = sys::Open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = Failure(file, "cannot be read", errno);
        return false;
    }
    // Cleared only once the file is open: a failed open leaves the caller's content alone, while a
    // failed read leaves the part read so far.
    content.clear();
    char buffer[64 * 1024];
    while (true) {
        const ssize_t n = sys::Read(fd, buffer, sizeof buffer);
        if (n < 0) {
            const int err = errno;
            sys::Close(fd);
            error = Failure(file, "cannot be read", err);
            return false;
        }
        if (n == 0) break;
        content.append(buffer, static_cast<size_t>(n));
    }
    sys::Close(fd);
    return true;
}

}  // namespace host
