// DOS paths, names and result codes over the host file system.
//
// Every DOS path is parsed into drive and components, the components are
// matched against the host entries of each folder on the way (regardless of
// case, aliases included), and host errors come back as DOS codes through the
// one table below.
#include "host/dos_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <map>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "host/settings.h"

namespace host {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Host errors as DOS codes

int16_t DosCodeFromErrno(int err) {
    struct Row {
        int err;
        int16_t code;
    };
    static constexpr Row kTable[] = {
        {0, dos::kOk},
        {ENOENT, dos::kFileNotFound},
        {ENOTDIR, dos::kPathNotFound},
        {ENAMETOOLONG, dos::kPathNotFound},
        {ELOOP, dos::kPathNotFound},
        {EACCES, dos::kAccessDenied},
        {EPERM, dos::kAccessDenied},
        {EEXIST, dos::kAccessDenied},
        {ENOTEMPTY, dos::kAccessDenied},
        {EISDIR, dos::kAccessDenied},
        {EBUSY, dos::kAccessDenied},
        {ETXTBSY, dos::kAccessDenied},
        {EINVAL, dos::kAccessDenied},  // e.g. a folder moved into itself
        {EROFS, dos::kWriteProtect},
        {EXDEV, dos::kNotSameDevice},
        {EMFILE, dos::kTooManyOpenFiles},
        {ENFILE, dos::kTooManyOpenFiles},
        {ENOSPC, dos::kDiskFull},
        {EDQUOT, dos::kDiskFull},
        {EFBIG, dos::kDiskFull},
        {ENOMEM, dos::kInsufficientMemory},
        {ENXIO, dos::kDriveNotReady},
        {ENODEV, dos::kDriveNotReady},
        {ENOMEDIUM, dos::kDriveNotReady},
        {EIO, dos::kGeneralFailure},
    };
    for (const Row& row : kTable) {
        if (row.err == err) return row.code;
    }
    return dos::kGeneralFailure;
}

// ---------------------------------------------------------------------------
// DOS names

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string UpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = UpperAscii(c);
    return out;
}

// Characters DOS refuses in any name it is asked to create.
bool IsForbiddenNameChar(unsigned char c) {
    return c < 0x20 || std::strchr("\"*+,/:;<=>?[\\]|", c) != nullptr;
}

// A name the program may create: not empty, not starting with a dot (that
// would be a hidden host file, or "." / ".."), no character DOS refuses.
bool IsCreatableName(std::string_view name) {
    if (name.empty() || name.front() == '.') return false;
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return IsForbiddenNameChar(static_cast<unsigned char>(c)); });
}

std::string CleanForAlias(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == ' ' || c == '.') continue;
        c = UpperAscii(c);
        out += IsShortNameChar(static_cast<unsigned char>(c)) ? c : '_';
    }
    return out;
}

std::string MakeAlias(std::string_view host, std::unordered_set<std::string>& used) {
    size_t dot = host.rfind('.');
    std::string_view base = host, ext;
    if (dot != std::string_view::npos && dot != 0) {
        base = host.substr(0, dot);
        ext = host.substr(dot + 1);
    }
    std::string b = CleanForAlias(base);
    std::string e = CleanForAlias(ext).substr(0, 3);
    if (b.empty()) b = "_";
    for (unsigned n = 1;; ++n) {
        std::string tail = "~" + std::to_string(n);
        std::string candidate = b.substr(0, std::min<size_t>(6, 8 - tail.size())) + tail;
        if (!e.empty()) candidate += "." + e;
        if (used.insert(candidate).second) return candidate;
    }
}

}  // namespace

std::vector<std::string> ShortNames(const std::vector<std::string>& hostNames) {
    std::vector<size_t> order(hostNames.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return hostNames[a] < hostNames[b]; });

    std::vector<std::string> out(hostNames.size());
    std::unordered_set<std::string> used;
    // Valid names keep their own spelling first, so no alias can take one;
    // of names differing only in case the first in sorted order (the one in
    // capitals, if any) keeps it.
    for (size_t i : order) {
        std::string upper = UpperAscii(hostNames[i]);
        if (IsShortName(upper) && used.insert(upper).second) out[i] = upper;
    }
    for (size_t i : order) {
        if (out[i].empty()) out[i] = MakeAlias(hostNames[i], used);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Host folders

namespace {

struct HostEntry {
    std::string host;
    std::string dos;
    bool isDir = false;
    bool haveStat = false;  // `st` holds the entry's stat() already
    struct stat st {};
};

bool IsListable(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode); }

bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// One folder's entries under their DOS names, in host-name order (the order a
// search reports them in), with the indexes a lookup needs. Hidden dot files
// and entries that are neither files nor folders are not listed.
class Listing {
public:
    struct Entry {
        std::string dos;
        bool isDir = false;
    };
    using Entries = std::map<std::string, Entry, std::less<>>;
    using Item = Entries::value_type;

    const Entries& entries() const { return entries_; }

    // Replaces the whole listing with these host names.
    void assign(std::vector<std::string>& names, const std::vector<bool>& dirs);
    // Lists one host name (again), as a folder or a file.
    void put(const std::string& host, bool isDir);
    void erase(const std::string& host);

    // The entry listed under a DOS name, or null.
    const Item* byDos(const std::string& dos) const {
        auto it = byDos_.find(dos);
        return it == byDos_.end() ? nullptr : &*it->second;
    }
    // The first entry, in host-name order, whose host name in capitals is `upper`.
    const Item* byUpperHost(const std::string& upper) const {
        auto it = byUpper_.find(upper);
        return it == byUpper_.end() ? nullptr : &*it->second.front();
    }

private:
    void renumber();

    Entries entries_;
    std::unordered_map<std::string, Entries::iterator> byDos_;
    // Host names in capitals -> the entries spelt so, in host-name order.
    std::unordered_map<std::string, std::vector<Entries::iterator>> byUpper_;
};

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
        byUpper_[UpperAscii(it->first)].push_back(it);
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
    if (auto it = entries_.find(host); it != entries_.end()) {
        it->second.isDir = isDir;
        return;
    }
    std::string upper = UpperAscii(host);
    const bool plain = IsShortName(upper) && byDos_.find(upper) == byDos_.end();
    auto it = entries_.emplace(host, Entry{plain ? upper : std::string(), isDir}).first;
    std::vector<Entries::iterator>& twins = byUpper_[upper];
    twins.insert(std::upper_bound(
                     twins.begin(), twins.end(), it,
                     [](Entries::iterator a, Entries::iterator b) { return a->first < b->first; }),
                 it);
    if (plain) {
        byDos_.emplace(std::move(upper), it);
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
    const std::string upper = UpperAscii(host);
    auto twins = byUpper_.find(upper);
    const bool alone = it->second.dos == upper && twins->second.size() == 1 &&
                       upper.find('~') == std::string::npos;
    std::erase(twins->second, it);
    if (twins->second.empty()) byUpper_.erase(twins);
    if (auto d = byDos_.find(it->second.dos); d != byDos_.end() && d->second == it) byDos_.erase(d);
    entries_.erase(it);
    if (!alone) renumber();
}

// Reads a host folder (`path` relative to the folder `at`) into a listing.
// `hasLinks` tells whether it holds symbolic links. Returns 0 or a DOS code.
int16_t ReadFolder(int at, const char* path, Listing& out, bool& hasLinks) {
    hasLinks = false;
    int fd = ::openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return DosCodeFromErrno(errno);
    DIR* d = ::fdopendir(fd);
    if (d == nullptr) {
        int err = errno;
        ::close(fd);
        return DosCodeFromErrno(err);
    }
    std::vector<std::string> names;
    std::vector<bool> dirs;
    errno = 0;
    while (struct dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        bool isDir = false;
        if (e->d_type == DT_REG) {
            isDir = false;
        } else if (e->d_type == DT_DIR) {
            isDir = true;
        } else {
            struct stat st;
            if (e->d_type == DT_LNK) {
                hasLinks = true;
            } else if (e->d_type == DT_UNKNOWN &&
                       ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISLNK(st.st_mode)) {
                hasLinks = true;
            }
            if (::fstatat(::dirfd(d), e->d_name, &st, 0) != 0 || !IsListable(st)) {
                errno = 0;
                continue;
            }
            isDir = S_ISDIR(st.st_mode);
        }
        names.emplace_back(e->d_name);
        dirs.push_back(isDir);
    }
    int err = errno;
    ::closedir(d);
    if (err != 0) return DosCodeFromErrno(err);
    out.assign(names, dirs);
    return dos::kOk;
}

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

// The listings of the folders looked into, kept from call to call so that a
// name is found without reading its whole folder again (and giving every
// entry its DOS name again).
//
// A kept folder is watched with inotify, which reports every entry created,
// deleted or renamed in it, by this program or by any other, at once: before
// a listing is used, the reports that came in bring each name they mention up
// to date. One stat() of the folder guards the rest: another folder now at
// that path is another listing, and a folder whose times or size moved with
// no report to explain it, or whose permissions changed, is read again, as is
// one whose reports were lost (queue overflow) or one that holds symbolic
// links (their targets change without a report). Folders on file systems
// where reports may be missing, and every folder when inotify is not
// available, are read on each call, as without the cache.
class FolderCache {
public:
    FolderCache() = default;
    ~FolderCache();
    FolderCache(const FolderCache&) = delete;
    FolderCache& operator=(const FolderCache&) = delete;

    // The entries of a host folder as they are now; valid until the next call.
    // Returns 0 or a DOS code (258 when the folder is missing).
    int16_t list(const fs::path& dir, const Listing*& out);

private:
    struct Folder {
        int fd = -1;            // the folder itself (O_PATH); reports are checked against it
        int watch = -1;         // its inotify watch
        struct stat st {};      // as seen when the listing was last handed out
        bool stale = true;      // to be read again before use
        bool reported = false;  // reports applied since `st` was taken
        bool hasLinks = false;
        uint64_t lastUse = 0;
        Listing listing;
    };
    static constexpr size_t kMaxFolders = 16;
    // Entries coming and going. A folder moved elsewhere keeps its entries
    // (listings go by the folder's identity, not its path), and one deleted
    // is never found again under a path.
    static constexpr uint32_t kWatchMask =
        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

    Folder* find(const struct stat& st);
    Folder* keep(const fs::path& dir, const struct stat& st);
    void drop(Folder* f);
    void applyReports();
    void apply(const struct inotify_event& ev);
    void update(Folder& f, const char* name);

    int notify_ = -1;
    bool notifyFailed_ = false;
    uint64_t uses_ = 0;
    std::vector<std::unique_ptr<Folder>> folders_;
    Listing scratch_;  // a folder that is not kept
};

FolderCache::~FolderCache() {
    for (const auto& f : folders_) ::close(f->fd);
    if (notify_ >= 0) ::close(notify_);
}

int16_t FolderCache::list(const fs::path& dir, const Listing*& out) {
    applyReports();
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) return DosCodeFromErrno(errno);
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
    if (::fstatat(f.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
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

namespace {

// Finds the host entry a DOS path component names in a host folder: its DOS
// name (plain or alias), else the host name regardless of case. Returns 0,
// 258 when there is none, or the folder's listing error.
int16_t Lookup(FolderCache& folders, const fs::path& dir, std::string_view component,
               HostEntry& found) {
    if (HasWildcard(component)) return dos::kFileNotFound;
    std::string upper = UpperAscii(component);
    // Fast path: the name exists in capitals, so it owns its DOS name.
    if (IsShortName(upper)) {
        struct stat st;
        if (::stat((dir / upper).c_str(), &st) == 0 && IsListable(st)) {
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

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// DOS reads a name up to its NUL.
std::string_view CutAtNul(std::string_view s) {
    size_t nul = s.find('\0');
    return nul == std::string_view::npos ? s : s.substr(0, nul);
}

struct ParsedPath {
    int drive = 0;  // 1 = A
    bool absolute = false;
    std::vector<std::string> parts;
    bool trailingSeparator = false;
};

int16_t ParseDosPath(std::string_view path, int currentDrive, ParsedPath& out) {
    path = CutAtNul(path);
    out = ParsedPath{};
    out.drive = currentDrive;
    if (path.size() >= 2 && path[1] == ':') {
        char letter = UpperAscii(path[0]);
        if (letter < 'A' || letter > 'Z') return dos::kPathNotFound;
        out.drive = letter - 'A' + 1;
        path.remove_prefix(2);
    }
    if (!path.empty() && IsSeparator(path.front())) {
        out.absolute = true;
        path.remove_prefix(1);
    }
    if (!path.empty() && IsSeparator(path.back())) {
        out.trailingSeparator = true;
        path.remove_suffix(1);
    }
    if (path.empty()) return dos::kOk;
    size_t start = 0;
    for (;;) {
        size_t sep = start;
        while (sep < path.size() && !IsSeparator(path[sep])) ++sep;
        if (sep == start) return dos::kPathNotFound;  // an empty component ("A\\B")
        out.parts.emplace_back(path.substr(start, sep - start));
        if (sep == path.size()) break;
        start = sep + 1;
    }
    return dos::kOk;
}

// Applies "." and ".." to components that start at the drive's root.
int16_t Normalize(std::vector<std::string>& parts) {
    std::vector<std::string> out;
    for (std::string& p : parts) {
        if (p == ".") continue;
        if (p == "..") {
            if (out.empty()) return dos::kPathNotFound;
            out.pop_back();
            continue;
        }
        out.push_back(std::move(p));
    }
    parts = std::move(out);
    return dos::kOk;
}

// DOS ignores a final dot of a name ("README." names README).
void DropFinalDot(std::string& name) {
    if (name.size() > 1 && name.back() == '.' && name != "..") name.pop_back();
}

bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

void PackDosDateTime(time_t t, uint16_t& dosDate, uint16_t& dosTime) {
    struct tm tm {};
    if (::localtime_r(&t, &tm) == nullptr || tm.tm_year + 1900 < 1980) {
        dosDate = (1 << 5) | 1;  // 1 January 1980, the earliest DOS date
        dosTime = 0;
        return;
    }
    if (tm.tm_year + 1900 > 2107) {
        dosDate = uint16_t((127 << 9) | (12 << 5) | 31);
        dosTime = uint16_t((23 << 11) | (59 << 5) | 29);
        return;
    }
    dosDate = uint16_t(((tm.tm_year + 1900 - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    dosTime = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (std::min(tm.tm_sec, 59) / 2));
}

DirEntry EntryFromStat(std::string name, const struct stat& st) {
    DirEntry e;
    e.name = std::move(name);
    e.attr = S_ISDIR(st.st_mode) ? dos::kDirectory : dos::kArchive;
    if (IsReadOnly(st)) e.attr |= dos::kReadOnly;
    PackDosDateTime(st.st_mtime, e.dosDate, e.dosTime);
    e.size =
        S_ISDIR(st.st_mode) ? 0 : uint32_t(std::min<uint64_t>(uint64_t(st.st_size), UINT32_MAX));
    return e;
}

// A name in the 11-character form DOS compares during a search: eight name
// characters and three extension characters, blank-padded, "*" filling its
// part with "?".
std::array<char, 11> ToFcb(std::string_view s) {
    std::array<char, 11> f;
    f.fill(' ');
    size_t i = 0;
    size_t k = 0;
    for (; i < s.size() && s[i] != '.'; ++i) {
        if (k >= 8) continue;
        if (s[i] == '*') {
            std::fill(f.begin() + k, f.begin() + 8, '?');
            k = 8;
        } else {
            f[k++] = UpperAscii(s[i]);
        }
    }
    if (i < s.size()) ++i;  // the dot
    k = 8;
    for (; i < s.size() && s[i] != '.'; ++i) {
        if (k >= 11) continue;
        if (s[i] == '*') {
            std::fill(f.begin() + k, f.end(), '?');
            k = 11;
        } else {
            f[k++] = UpperAscii(s[i]);
        }
    }
    return f;
}

// The name an 11-character form without wildcards stands for ("A       TXT" is
// "A.TXT").
std::string FcbName(const std::array<char, 11>& f) {
    std::string_view base(f.data(), 8), ext(f.data() + 8, 3);
    base = base.substr(0, base.find_last_not_of(' ') + 1);
    ext = ext.substr(0, ext.find_last_not_of(' ') + 1);
    std::string name(base);
    if (!ext.empty()) name.append(".").append(ext);
    return name;
}

bool FcbMatches(const std::array<char, 11>& pattern, const std::array<char, 11>& name) {
    for (size_t i = 0; i < 11; ++i) {
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    }
    return true;
}

// The "." and ".." entries of a subfolder match only patterns that take any
// name and extension, or themselves.
bool DotEntryMatches(std::string_view pattern, std::string_view dotName) {
    if (pattern == dotName) return true;
    std::array<char, 11> p = ToFcb(pattern);
    return std::all_of(p.begin(), p.end(), [](char c) { return c == '?'; });
}

// DOS returns an entry when every hidden, system and directory bit it has is
// also in the mask; a mask of exactly 08h asks for the volume label alone
// (there is none here).
bool AttributesMatch(uint8_t attr, uint8_t mask) {
    constexpr uint8_t kSpecial = dos::kHidden | dos::kSystem | dos::kDirectory;
    return (attr & kSpecial & ~mask) == 0;
}

mode_t CurrentUmask() {
    mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

int16_t WriteAll(int fd, const void* buf, size_t n) {
    const char* p = static_cast<const char*>(buf);
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return DosCodeFromErrno(errno);
        }
        if (w == 0) return dos::kDiskFull;
        p += w;
        n -= size_t(w);
    }
    return dos::kOk;
}

}  // namespace

// ---------------------------------------------------------------------------
// File

File::~File() { close(); }

File& File::operator=(File&& o) noexcept {
    if (this != &o) {
        close();
        fd_ = o.fd_;
        o.fd_ = -1;
    }
    return *this;
}

long File::read(void* buf, size_t n, int16_t& code) {
    code = dos::kOk;
    if (fd_ < 0) {
        code = 256 + 6;  // DOS: invalid handle
        return -1;
    }
    for (;;) {
        ssize_t r = ::read(fd_, buf, n);
        if (r >= 0) return long(r);
        if (errno == EINTR) continue;
        code = DosCodeFromErrno(errno);
        return -1;
    }
}

int16_t File::write(const void* buf, size_t n) {
    if (fd_ < 0) return 256 + 6;  // DOS: invalid handle
    return WriteAll(fd_, buf, n);
}

int16_t File::close() {
    if (fd_ < 0) return dos::kOk;
    int r = ::close(fd_);
    fd_ = -1;
    // The descriptor is gone even when close reports an error (EINTR included).
    return (r == 0 || errno == EINTR) ? dos::kOk : DosCodeFromErrno(errno);
}

// ---------------------------------------------------------------------------
// DosFs

struct DosFs::Drive {
    fs::path root;
    std::vector<std::string> cwd;  // DOS names of the components of the current directory
};

struct DosFs::Resolved {
    int drive = 0;
    fs::path host;                      // host path of the whole name
    std::vector<std::string> dosParts;  // its DOS components (the last as given when missing)
    std::string last;                   // last component as given (empty for a root)
    bool exists = false;
    struct stat st {};
};

DosFs::DosFs(std::vector<DriveMapping> drives, char currentDrive)
    : folders_(std::make_unique<FolderCache>()) {
    drives_.resize(26);
    for (DriveMapping& m : drives) mapDrive(m.letter, std::move(m.root));
    char letter = UpperAscii(currentDrive);
    current_ = (letter >= 'A' && letter <= 'Z') ? letter - 'A' + 1 : 3;
}

DosFs::~DosFs() = default;

bool DosFs::mapped(char letter) const {
    letter = UpperAscii(letter);
    return letter >= 'A' && letter <= 'Z' && drives_[size_t(letter - 'A')] != nullptr;
}

fs::path DosFs::driveRoot(char letter) const {
    return mapped(letter) ? drives_[size_t(UpperAscii(letter) - 'A')]->root : fs::path();
}

void DosFs::mapDrive(char letter, fs::path root) {
    letter = UpperAscii(letter);
    if (letter < 'A' || letter > 'Z') return;
    auto d = std::make_unique<Drive>();
    d->root = std::move(root);
    drives_[size_t(letter - 'A')] = std::move(d);
}

int DosFs::currentDrive() const { return current_; }

int16_t DosFs::setCurrentDrive(int drive) {
    const Drive* d = nullptr;
    if (drive < 1 || driveFor(drive, d) != dos::kOk) return dos::kInvalidDrive;
    current_ = drive;  // selecting a drive does not touch it, so a drive not ready is selected
    return dos::kOk;
}

int16_t DosFs::driveFor(int drive, const Drive*& d) const {
    if (drive == 0) drive = current_;
    if (drive < 1 || drive > 26 || drives_[size_t(drive - 1)] == nullptr) {
        d = nullptr;
        return dos::kInvalidDrive;
    }
    d = drives_[size_t(drive - 1)].get();
    return dos::kOk;
}

int16_t DosFs::currentDirectory(int drive, std::string& dir) const {
    const Drive* d = nullptr;
    if (int16_t code = driveFor(drive, d)) return code;
    dir.clear();
    for (const std::string& part : d->cwd) {
        if (!dir.empty()) dir += '\\';
        dir += part;
    }
    return dos::kOk;
}

namespace {

// Whether a drive's folder can be reached: 0, 2 (drive not ready) or a code.
int16_t CheckRoot(const fs::path& root) {
    struct stat st;
    if (::stat(root.c_str(), &st) != 0) {
        return (errno == ENOENT || errno == ENOTDIR) ? dos::kDriveNotReady
                                                     : DosCodeFromErrno(errno);
    }
    return S_ISDIR(st.st_mode) ? dos::kOk : dos::kDriveNotReady;
}

// Walks folder components (DOS names) down from a host folder.
int16_t WalkFolders(FolderCache& folders, const fs::path& root,
                    const std::vector<std::string>& parts, fs::path& hostDir,
                    std::vector<std::string>& dosParts) {
    hostDir = root;
    for (const std::string& part : parts) {
        HostEntry e;
        int16_t code = Lookup(folders, hostDir, part, e);
        if (code == dos::kFileNotFound) return dos::kPathNotFound;
        if (code != dos::kOk) return code;
        if (!e.isDir) return dos::kPathNotFound;
        hostDir /= e.host;
        dosParts.push_back(e.dos);
    }
    return dos::kOk;
}

}  // namespace

int16_t DosFs::resolvePath(std::string_view dosPath, bool mayNotExist, Resolved& out) const {
    out = Resolved{};
    ParsedPath pp;
    if (int16_t code = ParseDosPath(dosPath, current_, pp)) return code;
    const Drive* d = nullptr;
    if (driveFor(pp.drive, d) != dos::kOk) return dos::kPathNotFound;
    if (int16_t code = CheckRoot(d->root)) return code;
    out.drive = pp.drive;

    std::vector<std::string> parts = pp.absolute ? std::vector<std::string>{} : d->cwd;
    parts.insert(parts.end(), pp.parts.begin(), pp.parts.end());
    if (int16_t code = Normalize(parts)) return code;

    if (parts.empty()) {  // the root itself
        out.host = d->root;
        out.exists = ::stat(out.host.c_str(), &out.st) == 0;
        return out.exists ? dos::kOk : dos::kDriveNotReady;
    }
    out.last = parts.back();
    parts.pop_back();
    DropFinalDot(out.last);
    fs::path dir;
    if (int16_t code = WalkFolders(*folders_, d->root, parts, dir, out.dosParts)) return code;

    HostEntry e;
    int16_t code = Lookup(*folders_, dir, out.last, e);
    if (code == dos::kOk) {
        out.host = dir / e.host;
        out.dosParts.push_back(e.dos);
        if (e.haveStat) {
            out.st = e.st;
        } else if (::stat(out.host.c_str(), &out.st) != 0) {
            return DosCodeFromErrno(errno);
        }
        out.exists = true;
        return dos::kOk;
    }
    if (code == dos::kFileNotFound && mayNotExist) {
        out.host = dir / out.last;
        out.dosParts.push_back(out.last);
        return dos::kOk;
    }
    return code;
}

int16_t DosFs::resolve(std::string_view dosPath, fs::path& hostPath, bool mayNotExist) const {
    Resolved r;
    int16_t code = resolvePath(dosPath, mayNotExist, r);
    if (code == dos::kOk) hostPath = r.host;
    return code;
}

int16_t DosFs::changeDirectory(std::string_view dosPath) {
    if (CutAtNul(dosPath).empty()) return dos::kPathNotFound;
    Resolved r;
    int16_t code = resolvePath(dosPath, false, r);
    if (code == dos::kFileNotFound) return dos::kPathNotFound;
    if (code != dos::kOk) return code;
    if (!S_ISDIR(r.st.st_mode)) return dos::kPathNotFound;
    drives_[size_t(r.drive - 1)]->cwd = r.dosParts;
    return dos::kOk;
}

int16_t DosFs::makeDirectory(std::string_view dosPath) {
    Resolved r;
    if (int16_t code = resolvePath(dosPath, true, r)) return code;
    if (r.exists || !IsCreatableName(r.last)) return dos::kAccessDenied;
    if (::mkdir(r.host.c_str(), 0777) != 0) return DosCodeFromErrno(errno);
    return dos::kOk;
}

int16_t DosFs::removeDirectory(std::string_view dosPath) {
    Resolved r;
    int16_t code = resolvePath(dosPath, false, r);
    if (code == dos::kFileNotFound) return dos::kPathNotFound;
    if (code != dos::kOk) return code;
    if (!S_ISDIR(r.st.st_mode)) return dos::kPathNotFound;
    if (r.dosParts.empty()) return dos::kAccessDenied;  // a drive's root
    if (drives_[size_t(r.drive - 1)]->cwd == r.dosParts) return dos::kCurrentDirectory;
    if (::rmdir(r.host.c_str()) != 0) return DosCodeFromErrno(errno);
    return dos::kOk;
}

int16_t DosFs::findFirst(std::unique_ptr<Search>& state, std::string_view pattern, uint8_t attrMask,
                         DirEntry& entry) {
    state.reset();
    ParsedPath pp;
    if (int16_t code = ParseDosPath(pattern, current_, pp)) return code;
    // A search needs a name to look for: "C:" or "C:\LOG\" name none.
    if (pp.parts.empty() || pp.trailingSeparator) return dos::kPathNotFound;
    const Drive* d = nullptr;
    if (driveFor(pp.drive, d) != dos::kOk) return dos::kPathNotFound;
    if (int16_t code = CheckRoot(d->root)) return code;

    std::string name = pp.parts.back();
    pp.parts.pop_back();
    std::vector<std::string> parts = pp.absolute ? std::vector<std::string>{} : d->cwd;
    parts.insert(parts.end(), pp.parts.begin(), pp.parts.end());
    if (int16_t code = Normalize(parts)) return code;
    for (const std::string& p : parts) {
        if (HasWildcard(p)) return dos::kPathNotFound;
    }
    fs::path dir;
    std::vector<std::string> dosParts;
    if (int16_t code = WalkFolders(*folders_, d->root, parts, dir, dosParts)) return code;

    const Listing* listing = nullptr;
    int16_t code = folders_->list(dir, listing);
    if (code == dos::kFileNotFound) return dos::kPathNotFound;
    if (code != dos::kOk) return code;

    auto s = std::make_unique<Search>();
    if (attrMask != dos::kVolume) {
        struct stat st;
        if (!parts.empty() && (attrMask & dos::kDirectory) && ::stat(dir.c_str(), &st) == 0) {
            for (const char* dot : {".", ".."}) {
                if (DotEntryMatches(name, dot)) s->entries.push_back(EntryFromStat(dot, st));
            }
        }
        const std::array<char, 11> want = ToFcb(name);
        auto consider = [&](const Listing::Item& e) {
            if (!FcbMatches(want, ToFcb(e.second.dos))) return;
            if (::stat((dir / e.first).c_str(), &st) != 0 || !IsListable(st)) return;
            DirEntry found = EntryFromStat(e.second.dos, st);
            if (AttributesMatch(found.attr, attrMask)) s->entries.push_back(std::move(found));
        };
        if (HasWildcard(name)) {
            for (const Listing::Item& e : listing->entries()) consider(e);
        } else if (const Listing::Item* e = listing->byDos(FcbName(want))) {
            consider(*e);  // DOS names are 8.3 names: only the one spelt so can match
        }
    }
    if (s->entries.empty()) return dos::kNoMoreFiles;
    state = std::move(s);
    return findNext(state, entry);
}

int16_t DosFs::findNext(std::unique_ptr<Search>& state, DirEntry& entry) {
    if (!state || state->next >= state->entries.size()) return dos::kNoMoreFiles;
    entry = state->entries[state->next++];
    return dos::kOk;
}

int16_t DosFs::deleteFile(std::string_view dosPath) {
    Resolved r;
    if (int16_t code = resolvePath(dosPath, false, r)) return code;
    if (!S_ISREG(r.st.st_mode) || IsReadOnly(r.st)) return dos::kAccessDenied;
    if (::unlink(r.host.c_str()) != 0) return DosCodeFromErrno(errno);
    return dos::kOk;
}

int16_t DosFs::renameFile(std::string_view oldPath, std::string_view newPath) {
    ParsedPath from, to;
    if (int16_t code = ParseDosPath(oldPath, current_, from)) return code;
    if (int16_t code = ParseDosPath(newPath, current_, to)) return code;
    if (from.drive != to.drive) return dos::kNotSameDevice;

    Resolved src, dst;
    if (int16_t code = resolvePath(oldPath, false, src)) return code;
    if (src.dosParts.empty()) return dos::kAccessDenied;  // a root cannot be renamed
    if (int16_t code = resolvePath(newPath, true, dst)) return code;
    // The target exists (the source itself included, as DOS sees names in
    // capitals only), or is no name DOS would create.
    if (dst.exists || !IsCreatableName(dst.last)) return dos::kAccessDenied;
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, src.host.c_str(), AT_FDCWD, dst.host.c_str(), RENAME_NOREPLACE) ==
        0) {
        return dos::kOk;
    }
    if (errno != EINVAL && errno != ENOSYS) return DosCodeFromErrno(errno);
#endif
    if (::rename(src.host.c_str(), dst.host.c_str()) != 0) return DosCodeFromErrno(errno);
    return dos::kOk;
}

int16_t DosFs::diskSpace(int drive, uint64_t& freeBytes, uint64_t& totalBytes) const {
    const Drive* d = nullptr;
    if (int16_t code = driveFor(drive, d)) return code;
    if (int16_t code = CheckRoot(d->root)) return code;
    struct statvfs v;
    if (::statvfs(d->root.c_str(), &v) != 0) return DosCodeFromErrno(errno);
    freeBytes = uint64_t(v.f_bavail) * v.f_frsize;
    totalBytes = uint64_t(v.f_blocks) * v.f_frsize;
    return dos::kOk;
}

int16_t DosFs::open(std::string_view dosPath, OpenMode mode, File& file) {
    Resolved r;
    if (int16_t code = resolvePath(dosPath, mode != OpenMode::Read, r)) return code;
    int flags = O_CLOEXEC;
    switch (mode) {
        case OpenMode::Read:
            flags |= O_RDONLY;
            break;
        case OpenMode::CreateTruncate:
            flags |= O_WRONLY | O_CREAT | O_TRUNC;
            break;
        case OpenMode::Append:
            flags |= O_WRONLY | O_CREAT | O_APPEND;
            break;
    }
    if (r.exists) {
        if (!S_ISREG(r.st.st_mode)) return dos::kAccessDenied;
        if (mode != OpenMode::Read && IsReadOnly(r.st)) return dos::kAccessDenied;
    } else if (!IsCreatableName(r.last)) {
        return dos::kAccessDenied;
    }
    int fd = ::open(r.host.c_str(), flags, 0644);
    if (fd < 0) return DosCodeFromErrno(errno);
    file = File(fd);
    return dos::kOk;
}

int16_t DosFs::writeWhole(std::string_view dosPath, std::string_view content, bool ownerOnly) {
    Resolved r;
    if (int16_t code = resolvePath(dosPath, true, r)) return code;
    if (r.exists) {
        if (!S_ISREG(r.st.st_mode) || IsReadOnly(r.st)) return dos::kAccessDenied;
    } else if (!IsCreatableName(r.last)) {
        return dos::kAccessDenied;
    }
    fs::path dir = r.host.parent_path();
    std::string tmpl = (dir / ".tally-XXXXXX").string();
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return DosCodeFromErrno(errno);

    mode_t mode = ownerOnly ? 0600 : (0644 & ~CurrentUmask());
    int16_t code = dos::kOk;
    if (::fchmod(fd, mode) != 0) code = DosCodeFromErrno(errno);
    if (code == dos::kOk) code = WriteAll(fd, content.data(), content.size());
    if (code == dos::kOk && ::fsync(fd) != 0) code = DosCodeFromErrno(errno);
    if (::close(fd) != 0 && code == dos::kOk && errno != EINTR) code = DosCodeFromErrno(errno);
    if (code == dos::kOk && ::rename(tmpl.c_str(), r.host.c_str()) != 0) {
        code = DosCodeFromErrno(errno);
    }
    if (code != dos::kOk) {
        ::unlink(tmpl.c_str());
        return code;
    }
    // Make the rename itself durable; a failure here leaves a complete file.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return dos::kOk;
}

void DosFs::setProgramDirectory(std::string dosDir) {
    for (char& c : dosDir) c = (c == '/') ? '\\' : UpperAscii(c);
    if (dosDir.empty() || dosDir.back() != '\\') dosDir += '\\';
    programDir_ = std::move(dosDir);
}

std::unique_ptr<DosFs> MakeDosFs(const Settings& settings) {
    std::vector<DriveMapping> drives;
    fs::path data = settings.dataFolder.empty() ? fs::current_path() : settings.dataFolder;
    drives.push_back({'C', fs::absolute(data)});
    for (const auto& [letter, root] : settings.drives) {
        if (UpperAscii(letter) != 'C')
            drives.push_back({letter, root.empty() ? root : fs::absolute(root)});
    }
    auto fsys = std::make_unique<DosFs>(std::move(drives), 'C');
    fsys->setProgramDirectory(settings.homeDir.empty() ? "C:\\" : settings.homeDir);
    return fsys;
}

// ---------------------------------------------------------------------------
// LineReader

LineReader::LineReader(File& file, size_t bufferBytes, size_t maxLine)
    : file_(file), buf_(std::max<size_t>(bufferBytes, 2)), maxLine_(std::max<size_t>(maxLine, 1)) {}

// Moves what is left to the front of the buffer and reads more behind it.
// Returns false when nothing more could be read (end of file or an error).
bool LineReader::fill() {
    if (eof_) return false;
    if (pos_ > 0) {
        std::memmove(buf_.data(), buf_.data() + pos_, len_ - pos_);
        len_ -= pos_;
        pos_ = 0;
    }
    if (len_ == buf_.size()) return true;
    int16_t code = dos::kOk;
    long n = file_.read(buf_.data() + len_, buf_.size() - len_, code);
    if (n <= 0) {
        eof_ = true;
        if (n < 0) code_ = code;
        return false;
    }
    len_ += size_t(n);
    return true;
}

bool LineReader::next(std::string& line) {
    line.clear();
    auto ensure = [this](size_t want) {
        while (len_ - pos_ < want) {
            if (!fill()) return false;
        }
        return true;
    };
    if (!ensure(1)) return false;
    for (;;) {
        if (!ensure(1)) break;  // a last line without a line end
        char c = buf_[pos_];
        if (c == '\n') {
            ++pos_;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            break;
        }
        if (line.size() >= maxLine_) {
            // Cut here; a line end right at the cut belongs to this piece.
            if (c == '\r' && ensure(2) && buf_[pos_ + 1] == '\n') pos_ += 2;
            break;
        }
        size_t take = std::min(maxLine_ - line.size(), len_ - pos_);
        const char* start = buf_.data() + pos_;
        const void* lf = std::memchr(start, '\n', take);
        if (lf != nullptr) take = size_t(static_cast<const char*>(lf) - start);
        line.append(start, take);
        pos_ += take;
    }
    return code_ == dos::kOk;
}

bool LineReader::atEnd() {
    while (len_ == pos_) {
        if (!fill()) return true;
    }
    return false;
}

}  // namespace host
