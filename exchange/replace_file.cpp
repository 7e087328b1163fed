/*
 * Replaces a file whole by writing a temporary file beside it and renaming that over the target,
 * so a reader finds either the old content or the new. The calls go open, then write or handOver,
 * then commit. The members fd_, temporary_ and committed_ record how far this has come, and the
 * destructor uses them to remove a temporary file that was not committed.
 */
#include "exchange/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace exchange {

namespace {

std::string Failure(const std::filesystem::path& file, std::string_view what, int err) {
    return file.string() + ": " + std::string(what) + " (" + std::strerror(err) + ")";
}

}  // namespace

// After a commit the temporary name no longer exists, and after a failed open it is empty; in both
// cases there is nothing to unlink.
ReplacementFile::~ReplacementFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty() && !committed_) ::unlink(temporary_.c_str());
}

bool ReplacementFile::open(const std::filesystem::path& target, std::string& error) {
    target_ = target;
    struct stat st {};
    mode_t mode = 0644;
    // lstat looks at a link itself, where stat would follow it and hide it from the check below.
    if (::lstat(target.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            error = target.string() + ": is a symbolic link; it is not written through";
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
    // A name of our own beside the target; O_EXCL never takes over one that
    // is there, and the umask applies to a new file's permissions.
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            folder / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) +
                      "-" + std::to_string(attempt));
        // If the name is taken, the next attempt number is tried; any other error ends the loop.
        // Staying in the target's folder lets rename work, as it cannot cross file systems.
        fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd_ >= 0) {
            temporary_ = candidate;
            // st_mode is still zero when there was no target. Otherwise the umask may have cut the
            // mode at creation: 0664 under umask 022 became 0644 and is set back here.
            if (st.st_mode != 0) ::fchmod(fd_, mode);  // the old file's, whatever the umask
            return true;
        }
        if (errno != EEXIST) break;
    }
    error = Failure(target, "cannot create a temporary file beside it", errno);
    return false;
}

// The file stays in place for a writer that opens it by name. With fd_ at -1, write can no longer
// be used, and commit knows that it must reopen the file.
const std::filesystem::path& ReplacementFile::handOver() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return temporary_;
}

bool ReplacementFile::write(std::string_view data, std::string& error) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd_, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            error = Failure(target_, "cannot be written", errno);
            return false;
        }
        // The system may take only part of the data, so the loop goes on with the rest.
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool ReplacementFile::commit(std::string& error) {
    if (fd_ < 0) {
        // Written by name by another writer: open it again to flush it.
        fd_ = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd_ < 0) {
            error = Failure(target_, "was not written", errno);
            return false;
        }
    }
    // The data is flushed before the rename; otherwise a crash could leave the target's name on a
    // file whose content never reached the disk.
    const bool synced = ::fsync(fd_) == 0;
    // Kept now, because close may overwrite errno.
    const int syncError = errno;
    const bool closed = ::close(fd_) == 0;
    // Reset before any return, so that the destructor does not close the descriptor a second time.
    fd_ = -1;
    if (!synced || !closed) {
        error = Failure(target_, "cannot be written", synced ? errno : syncError);
        return false;
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error = Failure(target_, "cannot be replaced", errno);
        return false;
    }
    committed_ = true;
    return true;
}

bool ReplaceFileContent(const std::filesystem::path& target, std::string_view content,
                        std::string& error) {
    ReplacementFile file;
    return file.open(target, error) && file.write(content, error) && file.commit(error);
}

bool ReadWholeFile(const std::filesystem::path& file, std::string& content, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = Failure(file, "cannot be read", errno);
        return false;
    }
    std::ostringstream s;
    // For an empty file this sets the fail bit on s, not on in, so the result is empty content and
    // success.
    s << in.rdbuf();
    if (in.bad()) {
        error = Failure(file, "cannot be read", errno);
        return false;
    }
    content = s.str();
    return true;
}

}  // namespace exchange
