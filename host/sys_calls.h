// The host file calls the DOS file system makes, in one narrow place.
//
// Every call that can fail in a way the program must report goes through
// here, so that a test can make the Nth of them fail with a chosen errno
// (a FaultPlan) and check that nothing is lost and every failure is told.
// Without a plan each call is the system call itself, retried on EINTR.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>

namespace host::sys {

// Which calls fail: the `failAt`th call counted from the plan's installation
// (1 is the first; 0 never), with `err`. EINTR is retried as the system's
// own would be, so a plan with EINTR tests the retries. `calls` counts every
// call made while the plan is installed.
struct FaultPlan {
    int64_t failAt = 0;
    int err = 0;
    int64_t calls = 0;
    bool failed = false;  // the call at failAt has been made
};

// Installs a plan for the calling thread (nullptr removes it). Only tests
// install one; the plan must outlive its installation.
void SetFaultPlan(FaultPlan* plan);

int Open(const char* path, int flags, mode_t mode = 0);
int OpenAt(int dirFd, const char* path, int flags, mode_t mode = 0);
ssize_t Read(int fd, void* buffer, size_t n);
ssize_t Write(int fd, const void* buffer, size_t n);
ssize_t Pwrite(int fd, const void* buffer, size_t n, off_t offset);
int Fsync(int fd);
int Ftruncate(int fd, off_t size);
int Rename(const char* from, const char* to);
// rename without replacing an existing target (RENAME_NOREPLACE); errno
// EINVAL or ENOSYS where the file system cannot do it.
int RenameNoReplace(const char* from, const char* to);
int Unlink(const char* path);
int Stat(const char* path, struct stat* st);
int Lstat(const char* path, struct stat* st);
int Fstat(int fd, struct stat* st);
int FstatAt(int dirFd, const char* name, struct stat* st, int flags);
int Mkostemp(char* pathTemplate, int flags);
int Flock(int fd, int operation);
// Directory search: the directory stream of an open folder, and its next
// entry (nullptr at the end, with errno 0, or on a failure, with errno set).
DIR* FdOpenDir(int fd);
struct dirent* ReadDir(DIR* dir);

}  // namespace host::sys
