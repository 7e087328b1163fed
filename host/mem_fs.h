// A file system in memory behind the host file calls (host/sys_calls.h), so
// that the whole engine can run on files that never touch the disk: a fuzz
// target then runs thousands of inputs a second, and a test can give it a
// disk of any size.
//
// Folders and regular files only (no links); one owner; timestamps from a
// counter, so every change gives a new one. The engine's writer thread and
// the thread that reads may use it at once: one call at a time.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host/sys_calls.h"

namespace host {

class MemFs : public sys::FileSystem {
  public:
    MemFs();
    ~MemFs() override;

    // Setting up and looking in, for the test or target (not counted as calls).
    void makeFolders(std::string_view path);  // with every folder on the way
    void putFile(std::string_view path, std::string_view content);
    // False when there is no such file.
    bool getFile(std::string_view path, std::string& content) const;
    // The names in a folder, sorted; empty when there is none.
    std::vector<std::string> names(std::string_view folder) const;
    // Removes everything below the root.
    void clear();
    // The bytes all files may hold together; writes beyond fail with ENOSPC.
    void setCapacity(uint64_t bytes) { capacity_ = bytes; }
    size_t openFiles() const { return files_.size(); }

    // Sends the calling thread's host file calls here while it lives.
    class Installed {
      public:
        explicit Installed(MemFs& fs) { sys::SetFileSystem(&fs); }
        ~Installed() { sys::SetFileSystem(nullptr); }
        Installed(const Installed&) = delete;
        Installed& operator=(const Installed&) = delete;
    };

    int openAt(int dirFd, const char* path, int flags, mode_t mode) override;
    ssize_t read(int fd, void* buffer, size_t n) override;
    ssize_t write(int fd, const void* buffer, size_t n) override;
    ssize_t pwrite(int fd, const void* buffer, size_t n, off_t offset) override;
    int fsync(int fd) override;
    ssize_t pread(int fd, void* buffer, size_t n, off_t offset) override;
    int syncfs(int fd) override;
    int ftruncate(int fd, off_t size) override;
    int fchmod(int fd, mode_t mode) override;
    int close(int fd) override;
    int rename(const char* from, const char* to, bool replace) override;
    int unlink(const char* path) override;
    int renameAt(int fromDir, const char* from, int toDir, const char* to, bool replace) override;
    int unlinkAt(int dirFd, const char* path, int flags) override;
    int mkdir(const char* path, mode_t mode) override;
    int rmdir(const char* path) override;
    int statAt(int dirFd, const char* path, struct stat* st, int flags) override;
    int fstat(int fd, struct stat* st) override;
    int mkostemp(char* pathTemplate, int flags) override;
    int flock(int fd, int operation) override;
    DIR* fdOpenDir(int fd) override;
    struct dirent* readDir(DIR* dir) override;
    int dirFd(DIR* dir) override;
    int closeDir(DIR* dir) override;

  private:
    struct Node;
    struct OpenFile;
    struct DirStream;
    using NodePtr = std::shared_ptr<Node>;

    // The folder a path's last component is in, and that component ("" for
    // the root or a path ending in "."); -1 with errno when a folder on the
    // way is missing.
    int locate(int dirFd, std::string_view path, NodePtr& folder, std::string& name) const;
    NodePtr lookup(int dirFd, std::string_view path) const;
    NodePtr newNode(bool folder, mode_t mode);
    void fill(const Node& node, struct stat* st) const;
    uint64_t used() const;
    OpenFile* file(int fd);
    int grow(Node& node, uint64_t size);

    NodePtr root_;
    std::map<int, std::unique_ptr<OpenFile>> files_;
    std::map<DIR*, std::unique_ptr<DirStream>> dirs_;
    int nextFd_ = 1 << 20;  // far from the host's descriptors
    uint64_t nextIno_ = 1;
    int64_t clock_ = 0;
    uint64_t capacity_ = UINT64_MAX;
    uint64_t tempCounter_ = 0;
    mutable std::recursive_mutex mutex_;
};

}  // namespace host
