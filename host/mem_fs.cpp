/*
 * Keeps a whole file tree in memory and answers POSIX-style file calls from it, setting errno and
 * returning -1 or a null pointer on failure. A call that takes a path walks the tree through
 * locate and acts on the folder and name it gets back; one that takes a descriptor finds its open
 * file and works on the node behind it. Open files share ownership of their nodes, so an unlinked
 * or replaced file stays usable until its last descriptor is closed. The private helpers take no
 * lock: the caller must hold the mutex, which is recursive because public calls use one another.
 */
#include "host/mem_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace host {

// The entries map owns the children. A folder's data stays empty, so its size is reported as 0.
struct MemFs::Node {
    bool folder = false;
    mode_t mode = 0;
    uint64_t ino = 0;
    int64_t stamp = 0;
    std::string data;
    std::map<std::string, NodePtr> entries;
    // Not owning, since a shared pointer back up would make a cycle that is never freed. Whoever
    // puts a node into entries must set it: locate follows it for ".." and to find a folder's
    // shared pointer. It stays null for the root.
    Node* parent = nullptr;
    int lockedBy = -1;  // descriptor holding the flock
};

struct MemFs::OpenFile {
    NodePtr node;
    int flags = 0;
    // Moved by read and write alone; pread and pwrite leave it where it is.
    uint64_t pos = 0;
};

// The names are copied when the stream is opened, so what is made or removed later does not show
// in it.
struct MemFs::DirStream {
    int fd = -1;
    std::vector<std::pair<std::string, unsigned char>> entries;
    size_t next = 0;
    struct dirent entry {};
};

namespace {

int Fail(int err) {
    errno = err;
    return -1;
}

// Empty parts are dropped, so repeated, leading and trailing slashes do not matter: "/a//b/" gives
// "a" and "b". The loop runs one step past the end to take in a last part with no slash after it.
// The views point into the caller's path and must not outlive it.
std::vector<std::string_view> Split(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (i > start) parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// The access mode is a small number under a mask and O_RDONLY is 0, so it cannot be tested as a
// single bit.
bool Writes(int flags) { return (flags & O_ACCMODE) != O_RDONLY; }

}  // namespace

MemFs::MemFs() : root_(newNode(true, 0755)) {}
MemFs::~MemFs() = default;

// Only permission and special bits are kept in the mode; fill adds the file type from the folder
// flag. The node is not linked anywhere yet: the caller sets its parent and its entry.
MemFs::NodePtr MemFs::newNode(bool folder, mode_t mode) {
    auto n = std::make_shared<Node>();
    n->folder = folder;
    n->mode = mode & 07777;
    n->ino = nextIno_++;
    n->stamp = ++clock_;
    return n;
}

// There is no current folder: AT_FDCWD starts at the root, and an absolute path ignores the
// descriptor. The last component is not looked up, so a caller can create it; "a/b" gives folder a
// and name "b" whether or not b exists.
int MemFs::locate(int dirFd, std::string_view path, NodePtr& folder, std::string& name) const {
    Node* at = root_.get();
    if (dirFd != AT_FDCWD && (path.empty() || path[0] != '/')) {
        auto it = files_.find(dirFd);
        if (it == files_.end()) return Fail(EBADF);
        if (!it->second->node->folder) return Fail(ENOTDIR);
        at = it->second->node.get();
    }
    std::vector<std::string_view> parts = Split(path);
    std::string last = parts.empty() ? "" : std::string(parts.back());
    if (!parts.empty()) parts.pop_back();
    if (last == ".") last.clear();
    // A final ".." names a folder, not an entry, so it is walked like the others: "a/b/.." gives
    // folder a with an empty name.
    if (last == "..") {
        parts.push_back("..");
        last.clear();
    }
    for (std::string_view p : parts) {
        if (p == ".") continue;
        if (p == "..") {
            // At the root ".." stays at the root.
            if (at->parent != nullptr) at = at->parent;
            continue;
        }
        auto it = at->entries.find(std::string(p));
        if (it == at->entries.end()) return Fail(ENOENT);
        if (!it->second->folder) return Fail(ENOTDIR);
        at = it->second.get();
    }
    // The shared pointer of `at`: its parent's entry, or the root.
    if (at == root_.get()) {
        folder = root_;
    } else {
        // The walk used plain pointers, but callers need one that shares ownership, so the folder
        // is searched for by address among its siblings.
        for (const auto& [n, child] : at->parent->entries) {
            if (child.get() == at) folder = child;
        }
    }
    name = last;
    return 0;
}

MemFs::NodePtr MemFs::lookup(int dirFd, std::string_view path) const {
    NodePtr folder;
    std::string name;
    if (locate(dirFd, path, folder, name) != 0) return nullptr;
    // An empty name means the path led to the folder itself.
    if (name.empty()) return folder;
    auto it = folder->entries.find(name);
    if (it == folder->entries.end()) {
        errno = ENOENT;
        return nullptr;
    }
    return it->second;
}

void MemFs::makeFolders(std::string_view path) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Node* at = root_.get();
    for (std::string_view p : Split(path)) {
        // A missing name gets an empty slot here, filled through the reference; a folder already
        // there is kept with its contents.
        NodePtr& child = at->entries[std::string(p)];
        if (!child) {
            child = newNode(true, 0755);
            child->parent = at;
        }
        at = child.get();
    }
}

// The capacity is not checked here, though the content counts towards it when a later write needs
// room.
void MemFs::putFile(std::string_view path, std::string_view content) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const size_t slash = path.rfind('/');
    const std::string_view dir = slash == std::string_view::npos ? "" : path.substr(0, slash);
    makeFolders(dir);
    NodePtr folder = lookup(AT_FDCWD, dir.empty() ? "/" : dir);
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name; "a/b/c" has its last
    // slash at 3 and gives "c".
    NodePtr& node = folder->entries[std::string(path.substr(slash + 1))];
    // A new node rather than new data in the old one: descriptors opened earlier go on with the
    // old content.
    node = newNode(false, 0644);
    node->parent = folder.get();
    node->data.assign(content);
}

bool MemFs::getFile(std::string_view path, std::string& content) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    NodePtr node = lookup(AT_FDCWD, path);
    if (!node || node->folder) return false;
    content = node->data;
    return true;
}

std::vector<std::string> MemFs::names(std::string_view folder) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<std::string> out;
    NodePtr node = lookup(AT_FDCWD, folder);
    if (!node || !node->folder) return out;
    for (const auto& [name, child] : node->entries) out.push_back(name);
    return out;
}

// Descriptors and streams from before fail with EBADF afterwards, as the numbering of descriptors
// is not reset.
void MemFs::clear() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    root_->entries.clear();
    files_.clear();
    dirs_.clear();
}

// Walks the whole tree at each call and counts only what can be reached from the root, so a file
// that is unlinked but still open is left out.
uint64_t MemFs::used() const {
    uint64_t total = 0;
    std::vector<const Node*> todo = {root_.get()};
    while (!todo.empty()) {
        const Node* n = todo.back();
        todo.pop_back();
        total += n->data.size();
        for (const auto& [name, child] : n->entries) todo.push_back(child.get());
    }
    return total;
}

MemFs::OpenFile* MemFs::file(int fd) {
    auto it = files_.find(fd);
    if (it == files_.end()) {
        errno = EBADF;
        return nullptr;
    }
    return it->second.get();
}

int MemFs::grow(Node& node, uint64_t size) {
    // Only growth is checked, so shrinking works even on a full disk. With a capacity of 100 and
    // 90 bytes used, a file of 20 may grow to 30 but not to 31.
    if (size > node.data.size() && used() + (size - node.data.size()) > capacity_) {
        return Fail(ENOSPC);
    }
    // Added bytes are zero, as for a hole in a real file.
    node.data.resize(size);
    node.stamp = ++clock_;
    return 0;
}

void MemFs::fill(const Node& node, struct stat* st) const {
    std::memset(st, 0, sizeof *st);
    st->st_dev = 1;
    st->st_ino = node.ino;
    st->st_mode = (node.folder ? S_IFDIR : S_IFREG) | node.mode;
    st->st_nlink = 1;
    st->st_uid = 0;
    st->st_size = off_t(node.data.size());
    // One tick of the counter is one whole second, so a reader that compares only seconds still
    // sees the change.
    st->st_mtim.tv_sec = 1000000000 + node.stamp;
    st->st_ctim = st->st_mtim;
    st->st_atim = st->st_mtim;
}

int MemFs::openAt(int dirFd, const char* path, int flags, mode_t mode) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    NodePtr folder;
    std::string name;
    if (locate(dirFd, path, folder, name) != 0) return -1;
    NodePtr node = folder;
    if (!name.empty()) {
        auto it = folder->entries.find(name);
        if (it != folder->entries.end()) {
            if ((flags & O_CREAT) && (flags & O_EXCL)) return Fail(EEXIST);
            node = it->second;
        } else {
            if (!(flags & O_CREAT)) return Fail(ENOENT);
            // Only the owner's permission bits are looked at, here and below.
            if ((folder->mode & 0200) == 0) return Fail(EACCES);
            node = newNode(false, mode);
            node->parent = folder.get();
            folder->entries[name] = node;
            folder->stamp = ++clock_;
        }
    }
    if ((flags & O_DIRECTORY) && !node->folder) return Fail(ENOTDIR);
    if (node->folder && Writes(flags)) return Fail(EISDIR);
    if (Writes(flags) && (node->mode & 0200) == 0) return Fail(EACCES);
    if (!Writes(flags) && !(flags & O_PATH) && (node->mode & 0400) == 0) return Fail(EACCES);
    // Done after every check, so a refused open leaves the content as it was. With a read-only
    // descriptor O_TRUNC has no effect.
    if ((flags & O_TRUNC) && Writes(flags)) {
        node->data.clear();
        node->stamp = ++clock_;
    }
    auto f = std::make_unique<OpenFile>();
    f->node = node;
    f->flags = flags;
    const int fd = nextFd_++;
    files_[fd] = std::move(f);
    return fd;
}

ssize_t MemFs::read(int fd, void* buffer, size_t n) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    OpenFile* f = file(fd);
    if (f == nullptr) return -1;
    if (f->node->folder) return Fail(EISDIR);
    if (!Writes(f->flags) || (f->flags & O_ACCMODE) == O_RDWR) {
        const std::string& d = f->node->data;
        // Must come before the subtraction below, which would wrap around if the position lay past
        // the end, as it can after a truncation.
        if (f->pos >= d.size()) return 0;
        // With 10 bytes and the position at 8, a read of 4 takes 2; the next one returns 0 for the
        // end.
        const size_t take = std::min<size_t>(n, d.size() - f->pos);
        std::memcpy(buffer, d.data() + f->pos, take);
        f->pos += take;
        return ssize_t(take);
    }
    return Fail(EBADF);
}

ssize_t MemFs::write(int fd, const void* buffer, size_t n) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    OpenFile* f = file(fd);
    if (f == nullptr) return -1;
    if (!Writes(f->flags)) return Fail(EBADF);
    // The end is looked up at each write, so several appending descriptors do not overwrite one
    // another.
    if (f->flags & O_APPEND) f->pos = f->node->data.size();
    const ssize_t r = pwrite(fd, buffer, n, off_t(f->pos));
    if (r > 0) f->pos += uint64_t(r);
    return r;
}

ssize_t MemFs::pwrite(int fd, const void* buffer, size_t n, off_t offset) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    OpenFile* f = file(fd);
    if (f == nullptr) return -1;
    if (!Writes(f->flags)) return Fail(EBADF);
    if (offset < 0) return Fail(EINVAL);
    Node& node = *f->node;
    // Writing 2 bytes at offset 5 of a 3-byte file gives an end of 7, and bytes 3 and 4 become
    // zero. When there is no room the whole write fails and nothing is stored, never a part of it.
    const uint64_t end = uint64_t(offset) + n;
    if (end > node.data.size() && grow(node, end) != 0) return -1;
    std::memcpy(node.data.data() + offset, buffer, n);
    node.stamp = ++clock_;
    return ssize_t(n);
}

// There is no disk to flush to; only the descriptor is checked.
int MemFs::fsync(int fd) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return file(fd) == nullptr ? -1 : 0;
}

int MemFs::syncfs(int fd) { return fsync(fd); }

ssize_t MemFs::pread(int fd, void* buffer, size_t n, off_t offset) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    OpenFile* f = file(fd);
    if (f == nullptr) return -1;
    if (f->node->folder) return Fail(EISDIR);
    if (Writes(f->flags) && (f->flags & O_ACCMODE) != O_RDWR) return Fail(EBADF);
    if (offset < 0) return Fail(EINVAL);
    const std::string& d = f->node->data;
    if (uint64_t(offset) >= d.size()) return 0;
    const size_t take = std::min<size_t>(n, d.size() - size_t(offset));
    std::memcpy(buffer, d.data() + offset, take);
    return ssize_t(take);
}

int MemFs::ftruncate(int fd, off_t size) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    OpenFile* f = file(fd);
    if (f == nullptr) return -1;
    if (!Writes(f->flags) || size < 0) return Fail(EINVAL);
    return grow(*f->node, uint64_t(size));
}

int MemFs::fchmod(int fd, mode_t mode) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    OpenFile* f = file(fd);
    if (f == nullptr) return -1;
    f->node->mode = mode & 07777;
    return 0;
}

int MemFs::close(int fd) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = files_.find(fd);
    if (it == files_.end()) return Fail(EBADF);
    // A lock ends with the descriptor that holds it; closing another one on the same file leaves
    // it in place.
    if (it->second->node->lockedBy == fd) it->second->node->lockedBy = -1;
    files_.erase(it);
    return 0;
}

int MemFs::rename(const char* from, const char* to, bool replace) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return renameAt(AT_FDCWD, from, AT_FDCWD, to, replace);
}

int MemFs::renameAt(int fromAt, const char* from, int toAt, const char* to, bool replace) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    NodePtr fromDir, toDir;
    std::string fromName, toName;
    if (locate(fromAt, from, fromDir, fromName) != 0) return -1;
    if (locate(toAt, to, toDir, toName) != 0) return -1;
    if (fromName.empty() || toName.empty()) return Fail(EBUSY);
    auto src = fromDir->entries.find(fromName);
    if (src == fromDir->entries.end()) return Fail(ENOENT);
    NodePtr node = src->second;
    if (auto dst = toDir->entries.find(toName); dst != toDir->entries.end()) {
        // Both paths name the same entry; going on would erase it and put it back for nothing.
        if (dst->second == node) return 0;
        if (!replace) return Fail(EEXIST);
        if (dst->second->folder && !node->folder) return Fail(EISDIR);
        if (!dst->second->folder && node->folder) return Fail(ENOTDIR);
        if (dst->second->folder && !dst->second->entries.empty()) return Fail(ENOTEMPTY);
    }
    // Climbs from the target folder to the root before anything is changed. Moving "a" to "a/b"
    // meets a itself on the way and is refused; otherwise the folder would be cut off from the
    // root.
    for (Node* up = toDir.get(); up != nullptr; up = up->parent) {
        if (up == node.get()) return Fail(EINVAL);  // a folder into itself
    }
    // The local shared pointer keeps the node alive between the erase and its new entry. Assigning
    // that entry also drops the file or empty folder that was there.
    fromDir->entries.erase(src);
    toDir->entries[toName] = node;
    node->parent = toDir.get();
    fromDir->stamp = toDir->stamp = ++clock_;
    return 0;
}

int MemFs::unlink(const char* path) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return unlinkAt(AT_FDCWD, path, 0);
}

int MemFs::unlinkAt(int dirFd, const char* path, int flags) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (flags != 0) return Fail(EINVAL);  // folders go by rmdir
    NodePtr folder;
    std::string name;
    if (locate(dirFd, path, folder, name) != 0) return -1;
    auto it = folder->entries.find(name);
    if (name.empty() || it == folder->entries.end()) return Fail(ENOENT);
    if (it->second->folder) return Fail(EISDIR);
    folder->entries.erase(it);
    folder->stamp = ++clock_;
    return 0;
}

int MemFs::mkdir(const char* path, mode_t mode) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    NodePtr folder;
    std::string name;
    if (locate(AT_FDCWD, path, folder, name) != 0) return -1;
    if (name.empty() || folder->entries.count(name)) return Fail(EEXIST);
    NodePtr node = newNode(true, mode);
    node->parent = folder.get();
    folder->entries[name] = node;
    folder->stamp = ++clock_;
    return 0;
}

int MemFs::rmdir(const char* path) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    NodePtr folder;
    std::string name;
    if (locate(AT_FDCWD, path, folder, name) != 0) return -1;
    auto it = folder->entries.find(name);
    if (name.empty()) return Fail(EBUSY);
    if (it == folder->entries.end()) return Fail(ENOENT);
    if (!it->second->folder) return Fail(ENOTDIR);
    if (!it->second->entries.empty()) return Fail(ENOTEMPTY);
    folder->entries.erase(it);
    folder->stamp = ++clock_;
    return 0;
}

int MemFs::statAt(int dirFd, const char* path, struct stat* st, int flags) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    NodePtr node = lookup(dirFd, path);
    if (!node) return -1;
    fill(*node, st);
    return 0;
}

int MemFs::fstat(int fd, struct stat* st) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    OpenFile* f = file(fd);
    if (f == nullptr) return -1;
    fill(*f->node, st);
    return 0;
}

int MemFs::mkostemp(char* pathTemplate, int flags) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const size_t len = std::strlen(pathTemplate);
    if (len < 6 || std::strcmp(pathTemplate + len - 6, "XXXXXX") != 0) return Fail(EINVAL);
    for (int tries = 0; tries < 1000; ++tries) {
        // Gives exactly the six characters to fill in: a counter of 0 makes "100000", 899999 makes
        // "999999", and 900000 starts over.
        std::string digits = std::to_string(100000 + tempCounter_++ % 900000);
        std::memcpy(pathTemplate + len - 6, digits.data(), 6);
        const int fd = openAt(AT_FDCWD, pathTemplate, O_RDWR | O_CREAT | O_EXCL | flags, 0600);
        // O_EXCL turns a name in use into EEXIST, the one error worth another try; any other is
        // returned at once.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return Fail(EEXIST);
}

// Never waits: a lock held through another descriptor gives EWOULDBLOCK at once, whether or not
// LOCK_NB was asked for. Shared and exclusive requests are treated alike, with one holder at a
// time.
int MemFs::flock(int fd, int operation) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    OpenFile* f = file(fd);
    if (f == nullptr) return -1;
    Node& node = *f->node;
    if (operation & LOCK_UN) {
        // Unlocking through a descriptor that is not the holder succeeds and changes nothing.
        if (node.lockedBy == fd) node.lockedBy = -1;
        return 0;
    }
    if (node.lockedBy >= 0 && node.lockedBy != fd) return Fail(EWOULDBLOCK);
    node.lockedBy = fd;
    return 0;
}

// The stream takes over the descriptor, which closeDir then closes.
DIR* MemFs::fdOpenDir(int fd) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    OpenFile* f = file(fd);
    if (f == nullptr) return nullptr;
    if (!f->node->folder) {
        errno = ENOTDIR;
        return nullptr;
    }
    auto d = std::make_unique<DirStream>();
    d->fd = fd;
    d->entries.push_back({".", DT_DIR});
    d->entries.push_back({"..", DT_DIR});
    for (const auto& [name, child] : f->node->entries) {
        d->entries.push_back({name, child->folder ? DT_DIR : DT_REG});
    }
    // The handle is the stream's own address, used only as a key into dirs_ and never read as a
    // real DIR. It is taken before the move, which empties d but leaves the object where it is.
    DIR* handle = reinterpret_cast<DIR*>(d.get());
    dirs_[handle] = std::move(d);
    return handle;
}

struct dirent* MemFs::readDir(DIR* dir) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = dirs_.find(dir);
    if (it == dirs_.end()) {
        errno = EBADF;
        return nullptr;
    }
    DirStream& d = *it->second;
    // The end of the listing leaves errno alone, which tells it from the EBADF above.
    if (d.next >= d.entries.size()) return nullptr;
    const auto& [name, type] = d.entries[d.next++];
    // The entry belongs to the stream and is overwritten by the next call on it. Clearing it first
    // also ends the name with a NUL, since the copy below stops one byte short of the buffer.
    std::memset(&d.entry, 0, sizeof d.entry);
    std::strncpy(d.entry.d_name, name.c_str(), sizeof d.entry.d_name - 1);
    d.entry.d_type = type;
    return &d.entry;
}

int MemFs::dirFd(DIR* dir) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = dirs_.find(dir);
    if (it == dirs_.end()) return Fail(EBADF);
    return it->second->fd;
}

int MemFs::closeDir(DIR* dir) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = dirs_.find(dir);
    if (it == dirs_.end()) return Fail(EBADF);
    close(it->second->fd);
    dirs_.erase(it);
    return 0;
}

}  // namespace host
