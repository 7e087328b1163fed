/*
 * Sends file calls to the file system installed for the calling thread, or to the system call when
 * there is none. Most wrappers pass a lambda to Retried, which first asks Injected whether the
 * plan fails this call, then makes the call and starts over on EINTR. FdOpenDir and ReadDir have
 * loops of their own, since they report failure with a null pointer and not with -1. The plan and
 * the file system are borrowed, per-thread pointers, so a thread must install them before the
 * calls they are meant for.
 */
#include "host/sys_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace host::sys {

namespace {

// A new thread starts with both pointers null: until it installs a plan and a file system of its
// own, its calls are uncounted and go to the host.
thread_local FaultPlan* t_plan = nullptr;
thread_local FileSystem* t_fs = nullptr;

// Counts the call; true (with errno set) when the plan makes it fail.
bool Injected() {
    FaultPlan* plan = t_plan;
    if (plan == nullptr) return false;
    // The old count plus one is this call's number: with failAt 3, the third call finds 2 and
    // matches. A fresh plan numbers from 1, so failAt 0 never matches. The count is atomic because
    // threads may share a plan, and each number must go to one call.
    if (std::atomic_ref<int64_t>(plan->calls).fetch_add(1) + 1 != plan->failAt) return false;
    if (plan->crash) ::_exit(kCrashExit);
    std::atomic_ref<bool>(plan->failed).store(true);
    errno = plan->err;
    return true;
}

// Runs a call that answers -1 with errno, counted by the plan and retried on
// EINTR.
template <typename Call>
auto Retried(Call call) -> decltype(call()) {
    for (;;) {
        if (Injected()) {
            // The retry is counted too, so it gets past failAt: with EINTR planned at 2, the
            // second call is turned back here and the real one is made as number 3.
            if (errno == EINTR) continue;
            return -1;
        }
        auto r = call();
        if (r < 0 && errno == EINTR) continue;
        return r;
    }
}

}  // namespace

void SetFaultPlan(FaultPlan* plan) { t_plan = plan; }
FaultPlan* CurrentFaultPlan() { return t_plan; }
void SetFileSystem(FileSystem* fs) { t_fs = fs; }
FileSystem* CurrentFileSystem() { return t_fs; }
bool HostFileSystem() { return t_fs == nullptr; }

int Open(const char* path, int flags, mode_t mode) {
    return Retried([&] {
        return t_fs ? t_fs->openAt(AT_FDCWD, path, flags, mode) : ::open(path, flags, mode);
    });
}

int OpenAt(int dirFd, const char* path, int flags, mode_t mode) {
    return Retried([&] {
        return t_fs ? t_fs->openAt(dirFd, path, flags, mode) : ::openat(dirFd, path, flags, mode);
    });
}

ssize_t Read(int fd, void* buffer, size_t n) {
    return Retried([&] { return t_fs ? t_fs->read(fd, buffer, n) : ::read(fd, buffer, n); });
}

ssize_t Write(int fd, const void* buffer, size_t n) {
    // Only a failure with EINTR is retried. A short count goes back as it is, so a caller that
    // needs everything written must go on with the rest.
    return Retried([&] { return t_fs ? t_fs->write(fd, buffer, n) : ::write(fd, buffer, n); });
}

ssize_t Pwrite(int fd, const void* buffer, size_t n, off_t offset) {
    return Retried([&] {
        return t_fs ? t_fs->pwrite(fd, buffer, n, offset) : ::pwrite(fd, buffer, n, offset);
    });
}

ssize_t Pread(int fd, void* buffer, size_t n, off_t offset) {
    return Retried(
        [&] { return t_fs ? t_fs->pread(fd, buffer, n, offset) : ::pread(fd, buffer, n, offset); });
}

int Fsync(int fd) {
    return Retried([&] { return t_fs ? t_fs->fsync(fd) : ::fsync(fd); });
}

int Syncfs(int fd) {
    return Retried([&] { return t_fs ? t_fs->syncfs(fd) : ::syncfs(fd); });
}

int Ftruncate(int fd, off_t size) {
    return Retried([&] { return t_fs ? t_fs->ftruncate(fd, size) : ::ftruncate(fd, size); });
}

int Rename(const char* from, const char* to) {
    return Retried([&] { return t_fs ? t_fs->rename(from, to, true) : ::rename(from, to); });
}

int RenameNoReplace(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
    return Retried([&] {
        return t_fs ? t_fs->rename(from, to, false)
                    : ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
    });
#else
    // The installed file system needs no RENAME_NOREPLACE from the headers. The ENOSYS answer
    // below does not pass through Retried, so a plan does not count it.
    if (t_fs) return Retried([&] { return t_fs->rename(from, to, false); });
    errno = ENOSYS;
    return -1;
#endif
}

int RenameAt(int fromDir, const char* from, int toDir, const char* to) {
    return Retried([&] {
        return t_fs ? t_fs->renameAt(fromDir, from, toDir, to, true)
                    : ::renameat(fromDir, from, toDir, to);
    });
}

int RenameNoReplaceAt(int fromDir, const char* from, int toDir, const char* to) {
#ifdef RENAME_NOREPLACE
    return Retried([&] {
        return t_fs ? t_fs->renameAt(fromDir, from, toDir, to, false)
                    : ::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE);
    });
#else
    if (t_fs) return Retried([&] { return t_fs->renameAt(fromDir, from, toDir, to, false); });
    errno = ENOSYS;
    return -1;
#endif
}

int UnlinkAt(int dirFd, const char* path, int flags) {
    return Retried(
        [&] { return t_fs ? t_fs->unlinkAt(dirFd, path, flags) : ::unlinkat(dirFd, path, flags); });
}

int Unlink(const char* path) {
    return Retried([&] { return t_fs ? t_fs->unlink(path) : ::unlink(path); });
}

int Stat(const char* path, struct stat* st) {
    return Retried([&] { return t_fs ? t_fs->statAt(AT_FDCWD, path, st, 0) : ::stat(path, st); });
}

int Lstat(const char* path, struct stat* st) {
    return Retried([&] {
        return t_fs ? t_fs->statAt(AT_FDCWD, path, st, AT_SYMLINK_NOFOLLOW) : ::lstat(path, st);
    });
}

int Fstat(int fd, struct stat* st) {
    return Retried([&] { return t_fs ? t_fs->fstat(fd, st) : ::fstat(fd, st); });
}

int FstatAt(int dirFd, const char* name, struct stat* st, int flags) {
    return Retried([&] {
        return t_fs ? t_fs->statAt(dirFd, name, st, flags) : ::fstatat(dirFd, name, st, flags);
    });
}

int Mkostemp(char* pathTemplate, int flags) {
    return Retried([&] {
        return t_fs ? t_fs->mkostemp(pathTemplate, flags) : ::mkostemp(pathTemplate, flags);
    });
}

int Flock(int fd, int operation) {
    // A wait for the lock that a signal cuts short begins again, so a signal handler that returns
    // does not get the caller out of it.
    return Retried([&] { return t_fs ? t_fs->flock(fd, operation) : ::flock(fd, operation); });
}

int Fchmod(int fd, mode_t mode) {
    return Retried([&] { return t_fs ? t_fs->fchmod(fd, mode) : ::fchmod(fd, mode); });
}

int Mkdir(const char* path, mode_t mode) {
    return Retried([&] { return t_fs ? t_fs->mkdir(path, mode) : ::mkdir(path, mode); });
}

int Rmdir(const char* path) {
    return Retried([&] { return t_fs ? t_fs->rmdir(path) : ::rmdir(path); });
}

// Tried once only: on Linux the descriptor is released even when close reports EINTR, and a second
// try could close a file another thread has just opened under that number.
int Close(int fd) { return t_fs ? t_fs->close(fd) : ::close(fd); }

DIR* FdOpenDir(int fd) {
    for (;;) {
        if (Injected()) {
            if (errno == EINTR) continue;
            return nullptr;
        }
        // The look at the folder (fstat) may be cut short by a signal too.
        DIR* d = t_fs ? t_fs->fdOpenDir(fd) : ::fdopendir(fd);
        if (d == nullptr && errno == EINTR) continue;
        // On success the stream owns fd, and CloseDir closes both. On null the caller still has to
        // close fd.
        return d;
    }
}

struct dirent* ReadDir(DIR* dir) {
    for (;;) {
        if (Injected()) {
            if (errno == EINTR) continue;
            return nullptr;
        }
        // A read of the folder cut short by a signal leaves the stream where
        // it was: the same call again goes on from there.
        errno = 0;
        struct dirent* e = t_fs ? t_fs->readDir(dir) : ::readdir(dir);
        if (e == nullptr && errno == EINTR) continue;
        return e;
    }
}

int DirFd(DIR* dir) { return t_fs ? t_fs->dirFd(dir) : ::dirfd(dir); }

int CloseDir(DIR* dir) { return t_fs ? t_fs->closeDir(dir) : ::closedir(dir); }

}  // namespace host::sys
