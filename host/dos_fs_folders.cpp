// The folder listings a DosFs keeps between calls, and the lookup of a DOS
// name in a host folder.
#include "host/dos_fs_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "host/dos_fs.h"
#include "host/dos_fs_names.h"
#include "host/sys_calls.h"

namespace host {

namespace fs = std::filesystem;

using namespace dosfs;

namespace dosfs {

void Listing::assign(std::vector<std::string>& names, const std::vector<bool>& dirs) {
    entries_.clear();
    byDos_.clear();
    byUpper_.clear();
    std::vector<std::string> dosNames = ShortNames(names);
    for (size_t i = 0; i < names.size(); ++i) {
        entries_.emplace(std::move(names[i]), Entry{std::move(dosNames[i]), dirs[i]});
    }
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        byDos_.emplace(it->second.dos, it);
        byUpper_[UpperKey(it->first)].push_back(it);
    }
}

// The DOS names of the whole folder afresh, as ShortNames gives them.
void Listing::renumber() {
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const Item& e : entries_) names.push_back(e.first);
    std::vector<std::string> dosNames = ShortNames(names);
    byDos_.clear();
    size_t i = 0;
    for (auto it = entries_.begin(); it != entries_.end(); ++it, ++i) {
        it->second.dos = std::move(dosNames[i]);
        byDos_.emplace(it->second.dos, it);
    }
}

// A valid 8.3 name whose capitals no entry is listed under takes them without
// moving any other name: no alias was that name, so every alias is chosen as
// before. Anything else (an alias needed, a case twin, a name an alias holds)
// gives the folder its DOS names afresh.
void Listing::put(const std::string& host, bool isDir) {
    // One descent of the names finds the entry or where it goes.
    const auto at = entries_.lower_bound(host);
    if (at != entries_.end() && at->first == host) {
        at->second.isDir = isDir;
        return;
    }
    std::string dos = PlainDosName(host);
    const bool plain = !dos.empty() && byDos_.find(dos) == byDos_.end();
    auto it = entries_.emplace_hint(at, host, Entry{plain ? dos : std::string(), isDir});
    std::vector<Entries::iterator>& twins = byUpper_[UpperKey(host)];
    twins.insert(std::upper_bound(
                     twins.begin(), twins.end(), it,
                     [](Entries::iterator a, Entries::iterator b) { return a->first < b->first; }),
                 it);
    if (plain) {
        byDos_.emplace(std::move(dos), it);
    } else {
        renumber();
    }
}

// Likewise, a name listed under its own capitals, without a case twin that
// could take them and without a "~" (so no alias could), frees nothing that
// another entry would be given.
void Listing::erase(const std::string& host) {
    auto it = entries_.find(host);
    if (it == entries_.end()) return;
    auto twins = byUpper_.find(UpperKey(host));
    const bool alone = !it->second.dos.empty() && it->second.dos == PlainDosName(host) &&
                       twins->second.size() == 1 && it->second.dos.find('~') == std::string::npos;
    std::erase(twins->second, it);
    if (twins->second.empty()) byUpper_.erase(twins);
    if (auto d = byDos_.find(it->second.dos); d != byDos_.end() && d->second == it) byDos_.erase(d);
    entries_.erase(it);
    if (!alone) renumber();
}

int16_t ReadFolder(int at, const char* path, Listing& out, bool& hasLinks,
                   std::vector<std::string>* links) {
    hasLinks = false;
    if (links != nullptr) links->clear();
    int fd = sys::OpenAt(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return DosCodeFromErrno(errno);
    DIR* d = sys::FdOpenDir(fd);
    if (d == nullptr) {
        int err = errno;
        sys::Close(fd);
        return DosCodeFromErrno(err);
    }
    std::vector<std::string> names;
    std::vector<bool> dirs;
    errno = 0;
    while (struct dirent* e = sys::ReadDir(d)) {
        if (e->d_name[0] == '.') continue;
        bool isDir = false;
        if (e->d_type == DT_REG) {
            isDir = false;
        } else if (e->d_type == DT_DIR) {
            isDir = true;
        } else {
            struct stat st;
            const bool link = e->d_type == DT_LNK || (e->d_type == DT_UNKNOWN &&
                                                      sys::FstatAt(sys::DirFd(d), e->d_name, &st,
                                                                   AT_SYMLINK_NOFOLLOW) == 0 &&
                                                      S_ISLNK(st.st_mode));
            hasLinks = hasLinks || link;
            if (sys::FstatAt(sys::DirFd(d), e->d_name, &st, 0) != 0 || !IsListable(st)) {
                errno = 0;
                continue;
            }
            isDir = S_ISDIR(st.st_mode);
            if (link && links != nullptr) links->emplace_back(e->d_name);
        }
        names.emplace_back(e->d_name);
        dirs.push_back(isDir);
    }
    int err = errno;
    sys::CloseDir(d);
    if (err != 0) return DosCodeFromErrno(err);
    out.assign(names, dirs);
    return dos::kOk;
}

}  // namespace dosfs

namespace {

// File systems on which inotify reports every change to a folder, whoever
// makes it (on network file systems other machines' changes go unreported).
bool ReportsEveryChange(uint32_t fsType) {
    static constexpr uint32_t kLocal[] = {
        0xEF53,      // ext2, ext3, ext4
        0x58465342,  // xfs
        0x9123683E,  // btrfs
        0x01021994,  // tmpfs
        0x858458F6,  // ramfs
        0xF2F52010,  // f2fs
        0xCA451A4E,  // bcachefs
        0x2FC12FC1,  // zfs
        0x794C7630,  // overlay
    };
    return std::find(std::begin(kLocal), std::end(kLocal), fsType) != std::end(kLocal);
}

bool SameAccess(const struct stat& a, const struct stat& b) {
    return a.st_mode == b.st_mode && a.st_uid == b.st_uid && a.st_gid == b.st_gid;
}

bool SameContentStamp(const struct stat& a, const struct stat& b) {
    return a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec &&
           a.st_size == b.st_size;
}

}  // namespace

FolderCache::~FolderCache() {
    for (const auto& f : folders_) ::close(f->fd);
    if (notify_ >= 0) ::close(notify_);
}

int16_t FolderCache::list(const fs::path& dir, const Listing*& out) {
    applyReports();
    struct stat st;
    if (sys::Stat(dir.c_str(), &st) != 0) return DosCodeFromErrno(errno);
    if (!S_ISDIR(st.st_mode)) return DosCodeFromErrno(ENOTDIR);
    Folder* f = find(st);
    if (f == nullptr) f = keep(dir, st);
    if (f == nullptr) {
        bool hasLinks = false;
        out = &scratch_;
        return ReadFolder(AT_FDCWD, dir.c_str(), scratch_, hasLinks);
    }
    f->lastUse = ++uses_;
    if (f->stale || f->hasLinks || !SameAccess(f->st, st) ||
        (!SameContentStamp(f->st, st) && !f->reported)) {
        if (int16_t code = ReadFolder(f->fd, ".", f->listing, f->hasLinks)) {
            drop(f);
            return code;
        }
        f->stale = false;
    }
    f->st = st;
    f->reported = false;
    out = &f->listing;
    return dos::kOk;
}

FolderCache::Folder* FolderCache::find(const struct stat& st) {
    for (const auto& f : folders_) {
        if (f->st.st_dev == st.st_dev && f->st.st_ino == st.st_ino) {
            if (f->watch >= 0) return f.get();
            drop(f.get());  // its watch is gone: start afresh
            return nullptr;
        }
    }
    return nullptr;
}

// Starts keeping a folder: watch it, then hold it open, and make sure both are
// still the folder `st` describes. Null when it cannot be kept.
FolderCache::Folder* FolderCache::keep(const fs::path& dir, const struct stat& st) {
    if (!sys::HostFileSystem()) return nullptr;  // nothing to watch: read afresh
    if (notify_ < 0) {
        if (notifyFailed_) return nullptr;
        notify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (notify_ < 0) {
            notifyFailed_ = true;
            return nullptr;
        }
    }
    struct statfs sfs;
    if (::statfs(dir.c_str(), &sfs) != 0 || !ReportsEveryChange(uint32_t(sfs.f_type))) {
        return nullptr;
    }
    int watch = ::inotify_add_watch(notify_, dir.c_str(), kWatchMask);
    if (watch < 0) return nullptr;
    for (const auto& f : folders_) {
        if (f->watch == watch) return nullptr;  // not expected: the folder is kept already
    }
    int fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat now;
    if (fd < 0 || ::fstat(fd, &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
        if (fd >= 0) ::close(fd);
        ::inotify_rm_watch(notify_, watch);
        return nullptr;
    }
    if (folders_.size() >= kMaxFolders) {
        auto oldest =
            std::min_element(folders_.begin(), folders_.end(),
                             [](const auto& a, const auto& b) { return a->lastUse < b->lastUse; });
        drop(oldest->get());
    }
    auto f = std::make_unique<Folder>();
    f->fd = fd;
    f->watch = watch;
    f->st = st;
    folders_.push_back(std::move(f));
    return folders_.back().get();
}

void FolderCache::forget(const fs::path& dir) {
    if (folders_.empty()) return;
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) return;
    for (const auto& f : folders_) {
        if (f->st.st_dev == st.st_dev && f->st.st_ino == st.st_ino) {
            drop(f.get());
            return;
        }
    }
}

void FolderCache::drop(Folder* f) {
    if (f->watch >= 0) ::inotify_rm_watch(notify_, f->watch);
    ::close(f->fd);
    std::erase_if(folders_, [f](const auto& p) { return p.get() == f; });
}

void FolderCache::applyReports() {
    if (notify_ < 0) return;
    alignas(struct inotify_event) char buf[8192];
    for (;;) {
        ssize_t n = ::read(notify_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // EAGAIN: nothing more
        for (ssize_t pos = 0; pos < n;) {
            const auto* ev = reinterpret_cast<const struct inotify_event*>(buf + pos);
            pos += ssize_t(sizeof(struct inotify_event) + ev->len);
            apply(*ev);
        }
        // A read takes every report that fits: with room left for the
        // longest one, the queue was empty, and whatever came since came
        // after this look.
        if (size_t(n) + sizeof(struct inotify_event) + NAME_MAX + 1 <= sizeof buf) return;
    }
}

void FolderCache::apply(const struct inotify_event& ev) {
    if (ev.mask & IN_Q_OVERFLOW) {  // reports were lost
        for (const auto& f : folders_) f->stale = true;
        return;
    }
    auto it = std::find_if(folders_.begin(), folders_.end(),
                           [&](const auto& f) { return f->watch == ev.wd; });
    if (it == folders_.end()) return;
    Folder& f = **it;
    if (ev.mask & IN_IGNORED) {  // the watch is gone (file system unmounted, ...)
        f.watch = -1;
        f.stale = true;
    } else if ((ev.mask & IN_UNMOUNT) || ev.len == 0) {  // about the folder itself
        f.stale = true;
    } else if (!f.stale) {
        update(f, ev.name);
    }
}

// Brings one name of a kept folder up to date with what the host holds now.
void FolderCache::update(Folder& f, const char* name) {
    if (name[0] == '.') return;  // never listed
    struct stat st;
    if (sys::FstatAt(f.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            f.listing.erase(name);
            f.reported = true;
        } else {
            f.stale = true;
        }
        return;
    }
    if (S_ISLNK(st.st_mode)) {  // listed by what it points to: read the folder again
        f.stale = true;
        return;
    }
    if (IsListable(st)) {
        f.listing.put(name, S_ISDIR(st.st_mode));
    } else {
        f.listing.erase(name);
    }
    f.reported = true;
}

namespace dosfs {

// Finds the host entry a DOS path component names in a host folder: its DOS
// name (plain or alias), else the host name regardless of case (in code
// page 437 or byte for byte). Returns 0, 258 when there is none, or the
// folder's listing error.
int16_t Lookup(FolderCache& folders, const fs::path& dir, std::string_view component,
               HostEntry& found) {
    if (HasWildcard(component)) return dos::kFileNotFound;
    std::string upper = UpperDos(component);
    // Fast path: the name exists in capitals, so it owns its DOS name. (A
    // name in code page 437 may be on the host in either spelling, and either
    // may be listed under it: the listing tells.)
    if (IsAscii(upper) && IsShortName(upper)) {
        struct stat st;
        if (sys::Stat((dir / upper).c_str(), &st) == 0 && IsListable(st)) {
            found = {upper, upper, S_ISDIR(st.st_mode), true, st};
            return dos::kOk;
        }
    }
    const Listing* listing = nullptr;
    int16_t code = folders.list(dir, listing);
    if (code == dos::kFileNotFound) return dos::kPathNotFound;  // the folder vanished
    if (code != dos::kOk) return code;
    const Listing::Item* e = listing->byDos(upper);
    if (e == nullptr) e = listing->byUpperHost(upper);
    if (e == nullptr) return dos::kFileNotFound;
    found = {e->first, e->second.dos, e->second.isDir, false, {}};
    return dos::kOk;
}

}  // namespace dosfs

}  // namespace host
