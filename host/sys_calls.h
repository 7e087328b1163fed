// The host file calls the DOS file system makes, in one narrow place.
//
// Every call that can fail in a way the program must report goes through
// here, so that a test can make the Nth of them fail with a chosen errno
// (a FaultPlan) and check that nothing is lost and every failure is told.
// Without a plan each call is the system call itself, retried on EINTR.
//
// The calls reach the host's file system unless another is installed: the
// in-memory one of host/mem_fs.h lets a fuzz target or a test run the whole
// engine without touching the disk.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>

namespace host::sys {

// Which calls fail: the `failAt`th call counted from the plan's installation
// (1 is the first; 0 never), with `err`. EINTR is retried as the system's
// own would be, so a plan with EINTR tests the retries. `calls` counts every
// call made while the plan is installed. With `crash`, the process ends
// (_exit with kCrashExit) at that call instead, before making it, as a
// program killed there would: only a test's forked child installs such a plan.
struct FaultPlan {
    int64_t failAt = 0;
    int err = 0;
    int64_t calls = 0;
    bool failed = false;  // the call at failAt has been made
    bool crash = false;
};
inline constexpr int kCrashExit = 86;

// Installs a plan for the calling thread (nullptr removes it). Only tests
// install one; the plan must outlive its installation. A thread that works
// for another (the engine's writer thread) installs the other's plan too:
// the calls of both are then counted together, one at a time.
void SetFaultPlan(FaultPlan* plan);
FaultPlan* CurrentFaultPlan();

// A file system the calls can be sent to instead of the host's. Each member
// answers as the system call of its name does (-1 with errno on failure).
// Paths are absolute host paths; a relative one is taken from "/".
class FileSystem {
  public:
    virtual ~FileSystem() = default;
    virtual int openAt(int dirFd, const char* path, int flags, mode_t mode) = 0;
    virtual ssize_t read(int fd, void* buffer, size_t n) = 0;
    virtual ssize_t write(int fd, const void* buffer, size_t n) = 0;
    virtual ssize_t pwrite(int fd, const void* buffer, size_t n, off_t offset) = 0;
    virtual ssize_t pread(int fd, void* buffer, size_t n, off_t offset) = 0;
    virtual int fsync(int fd) = 0;
    // Everything written to the file system that holds `fd` made durable.
    virtual int syncfs(int fd) = 0;
    virtual int ftruncate(int fd, off_t size) = 0;
    virtual int fchmod(int fd, mode_t mode) = 0;
    virtual int close(int fd) = 0;
    virtual int rename(const char* from, const char* to, bool replace) = 0;
    virtual int unlink(const char* path) = 0;
    // Relative to folders held open (AT_FDCWD: as the paths say).
    virtual int renameAt(int fromDir, const char* from, int toDir, const char* to,
                         bool replace) = 0;
    virtual int unlinkAt(int dirFd, const char* path, int flags) = 0;
    virtual int mkdir(const char* path, mode_t mode) = 0;
    virtual int rmdir(const char* path) = 0;
    // flags: 0 or AT_SYMLINK_NOFOLLOW.
    virtual int statAt(int dirFd, const char* path, struct stat* st, int flags) = 0;
    virtual int fstat(int fd, struct stat* st) = 0;
    virtual int mkostemp(char* pathTemplate, int flags) = 0;
    virtual int flock(int fd, int operation) = 0;
    virtual DIR* fdOpenDir(int fd) = 0;
    virtual struct dirent* readDir(DIR* dir) = 0;
    virtual int dirFd(DIR* dir) = 0;
    virtual int closeDir(DIR* dir) = 0;
};

// Sends the calls of the calling thread to `fs` (nullptr: the host's again).
// Only tests and fuzz targets install one; it must outlive its installation.
void SetFileSystem(FileSystem* fs);
FileSystem* CurrentFileSystem();
// Whether the host's own file system is in use (then folder changes can be
// watched with inotify).
bool HostFileSystem();

int Open(const char* path, int flags, mode_t mode = 0);
int OpenAt(int dirFd, const char* path, int flags, mode_t mode = 0);
ssize_t Read(int fd, void* buffer, size_t n);
ssize_t Write(int fd, const void* buffer, size_t n);
ssize_t Pwrite(int fd, const void* buffer, size_t n, off_t offset);
ssize_t Pread(int fd, void* buffer, size_t n, off_t offset);
int Fsync(int fd);
int Syncfs(int fd);
int Ftruncate(int fd, off_t size);
int Rename(const char* from, const char* to);
// rename without replacing an existing target (RENAME_NOREPLACE); errno
// EINVAL or ENOSYS where the file system cannot do it.
int RenameNoReplace(const char* from, const char* to);
int Unlink(const char* path);
// The same relative to folders held open: a rename that never replaces a
// name (errno EEXIST when it is taken; EINVAL or ENOSYS where the file
// system cannot rename so), and unlinkat.
int RenameNoReplaceAt(int fromDir, const char* from, int toDir, const char* to);
// renameat: the target, when there is one, is replaced in the same step.
int RenameAt(int fromDir, const char* from, int toDir, const char* to);
int UnlinkAt(int dirFd, const char* path, int flags);
int Stat(const char* path, struct stat* st);
int Lstat(const char* path, struct stat* st);
int Fstat(int fd, struct stat* st);
int FstatAt(int dirFd, const char* name, struct stat* st, int flags);
int Mkostemp(char* pathTemplate, int flags);
int Flock(int fd, int operation);
int Fchmod(int fd, mode_t mode);
int Mkdir(const char* path, mode_t mode);
int Rmdir(const char* path);
// Not counted by a fault plan: a failing close is not one the program can
// act on.
int Close(int fd);
// Directory search: the directory stream of an open folder, and its next
// entry (nullptr at the end, with errno 0, or on a failure, with errno set).
DIR* FdOpenDir(int fd);
struct dirent* ReadDir(DIR* dir);
int DirFd(DIR* dir);
int CloseDir(DIR* dir);

}  // namespace host::sys
