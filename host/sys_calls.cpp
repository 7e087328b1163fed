#include "host/sys_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace host::sys {

namespace {

thread_local FaultPlan* t_plan = nullptr;

// Counts the call; true (with errno set) when the plan makes it fail.
bool Injected() {
    FaultPlan* plan = t_plan;
    if (plan == nullptr) return false;
    if (++plan->calls != plan->failAt) return false;
    plan->failed = true;
    errno = plan->err;
    return true;
}

// Runs a call that answers -1 with errno, counted by the plan and retried on
// EINTR.
template <typename Call>
auto Retried(Call call) -> decltype(call()) {
    for (;;) {
        if (Injected()) {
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

int Open(const char* path, int flags, mode_t mode) {
    return Retried([&] { return ::open(path, flags, mode); });
}

int OpenAt(int dirFd, const char* path, int flags, mode_t mode) {
    return Retried([&] { return ::openat(dirFd, path, flags, mode); });
}

ssize_t Read(int fd, void* buffer, size_t n) {
    return Retried([&] { return ::read(fd, buffer, n); });
}

ssize_t Write(int fd, const void* buffer, size_t n) {
    return Retried([&] { return ::write(fd, buffer, n); });
}

ssize_t Pwrite(int fd, const void* buffer, size_t n, off_t offset) {
    return Retried([&] { return ::pwrite(fd, buffer, n, offset); });
}

int Fsync(int fd) {
    return Retried([&] { return ::fsync(fd); });
}

int Ftruncate(int fd, off_t size) {
    return Retried([&] { return ::ftruncate(fd, size); });
}

int Rename(const char* from, const char* to) {
    return Retried([&] { return ::rename(from, to); });
}

int RenameNoReplace(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
    return Retried([&] { return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE); });
#else
    errno = ENOSYS;
    return -1;
#endif
}

int Unlink(const char* path) {
    return Retried([&] { return ::unlink(path); });
}

int Stat(const char* path, struct stat* st) {
    return Retried([&] { return ::stat(path, st); });
}

int Lstat(const char* path, struct stat* st) {
    return Retried([&] { return ::lstat(path, st); });
}

int Fstat(int fd, struct stat* st) {
    return Retried([&] { return ::fstat(fd, st); });
}

int FstatAt(int dirFd, const char* name, struct stat* st, int flags) {
    return Retried([&] { return ::fstatat(dirFd, name, st, flags); });
}

int Mkostemp(char* pathTemplate, int flags) {
    return Retried([&] { return ::mkostemp(pathTemplate, flags); });
}

int Flock(int fd, int operation) {
    return Retried([&] { return ::flock(fd, operation); });
}

DIR* FdOpenDir(int fd) {
    while (Injected()) {
        if (errno != EINTR) return nullptr;
    }
    return ::fdopendir(fd);
}

struct dirent* ReadDir(DIR* dir) {
    for (;;) {
        if (Injected()) {
            if (errno == EINTR) continue;
            return nullptr;
        }
        errno = 0;
        return ::readdir(dir);
    }
}

}  // namespace host::sys
