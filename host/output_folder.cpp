// Output folders held for a run: file calls relative to the folder's
// descriptor, answered from the names the run keeps.
#include "host/output_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <unordered_set>

#include "host/dos_fs_folders.h"
#include "host/dos_fs_names.h"
#include "host/dos_fs_paths.h"
#include "host/sys_calls.h"

namespace host {

using namespace dosfs;

namespace {

// What a call relative to a held folder may meet that the kept names did not
// foresee: a name that appeared or vanished, a link, the folder itself gone,
// a file system without the call. The general way then answers.
bool Unforeseen(int err) {
    return err == ENOENT || err == EEXIST || err == ELOOP || err == ENOTDIR || err == EISDIR ||
           err == EINVAL || err == ENOSYS;
}

// A system call in a held folder, made without the folder's lock. The
// kernel orders the calls on one folder itself; holding the lock across them
// would make every writer wait out the others' calls whole, the freeing of a
// replaced file's pages among them. What was looked up before the call still
// holds after it: no two writers work on one name at once (an issue whose
// file an earlier issue of the run writes waits for that issue), and the
// kept names are brought up to date after the call, under the lock again, by
// calls that take a name already listed, or already gone, for done. errno is
// the call's own.
template <typename Call>
auto Unlocked(std::unique_lock<BriefLock>& lock, Call call) {
    lock.unlock();
    auto result = call();
    const int err = errno;
    lock.lock();
    errno = err;
    return result;
}

// The names a run makes in a folder that are their own DOS names, packed:
// a name is up to 12 ASCII characters, kept in 12 bytes (NUL after a
// shorter one), and the high bit of its first character tells that it is
// known to be a plain file (see Folder::plain). An open-addressing table.
class OwnNames {
  public:
    static constexpr size_t kMaxLength = 12;

    size_t size() const { return count_; }
    bool has(std::string_view name) const { return findSlot(name) != kNone; }
    // Whether `name` is there, and then whether it is a plain file.
    std::optional<bool> plain(std::string_view name) const {
        const size_t i = findSlot(name);
        if (i == kNone) return std::nullopt;
        return (static_cast<unsigned char>(slots_[i][0]) & 0x80) != 0;
    }
    void setPlain(std::string_view name, bool isPlain) {
        const size_t i = findSlot(name);
        if (i != kNone) mark(slots_[i], isPlain);
    }
    void insert(std::string_view name, bool isPlain) {
        if ((used_ + 1) * 8 > slots_.size() * 7) rehash();
        const size_t mask = slots_.size() - 1;
        size_t i = hash(name) & mask;
        while (slots_[i][0] != kFree && slots_[i][0] != kGone) i = (i + 1) & mask;
        if (slots_[i][0] == kFree) ++used_;
        slots_[i] = Pack(name);
        mark(slots_[i], isPlain);
        ++count_;
    }
    bool erase(std::string_view name) {
        const size_t i = findSlot(name);
        if (i == kNone) return false;
        slots_[i][0] = kGone;
        --count_;
        return true;
    }
    // Calls `f` with each name and whether it is a plain file; then holds none.
    template <typename F>
    void takeAll(F f) {
        for (const Slot& s : slots_) {
            if (s[0] == kFree || s[0] == kGone) continue;
            Slot name = s;
            const bool isPlain = (static_cast<unsigned char>(name[0]) & 0x80) != 0;
            name[0] = static_cast<char>(name[0] & 0x7F);
            f(std::string(name.data(), strnlen(name.data(), kMaxLength)), isPlain);
        }
        clear();
    }
    void clear() {
        slots_.clear();
        slots_.shrink_to_fit();
        count_ = used_ = 0;
    }

  private:
    using Slot = std::array<char, kMaxLength>;
    static constexpr char kFree = 0, kGone = 1;
    static constexpr size_t kNone = SIZE_MAX;

    static Slot Pack(std::string_view name) {
        Slot s{};
        std::memcpy(s.data(), name.data(), std::min(name.size(), kMaxLength));
        return s;
    }
    static void mark(Slot& s, bool isPlain) {
        s[0] = static_cast<char>(isPlain ? (s[0] | 0x80) : (s[0] & 0x7F));
    }
    static size_t hash(std::string_view name) { return std::hash<std::string_view>()(name); }
    size_t findSlot(std::string_view name) const {
        if (slots_.empty() || name.empty() || name.size() > kMaxLength) return kNone;
        Slot want = Pack(name);
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash(name) & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s[0] == kFree) return kNone;
            if (s[0] != kGone && static_cast<char>(s[0] & 0x7F) == want[0] &&
                std::memcmp(s.data() + 1, want.data() + 1, kMaxLength - 1) == 0) {
                return i;
            }
        }
    }
    // Room for as many again as are held, without the names that have gone.
    void rehash() {
        std::vector<Slot> old;
        old.swap(slots_);
        size_t size = 64;
        while (size * 7 < (count_ + 1) * 16) size *= 2;
        slots_.assign(size, Slot{});
        count_ = used_ = 0;
        for (const Slot& s : old) {
            if (s[0] == kFree || s[0] == kGone) continue;
            Slot name = s;
            name[0] = static_cast<char>(name[0] & 0x7F);
            insert(std::string_view(name.data(), strnlen(name.data(), kMaxLength)),
                   (static_cast<unsigned char>(s[0]) & 0x80) != 0);
        }
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;  // names held
    size_t used_ = 0;   // slots not free: held or gone
};

// A name the run made that needs none of a listing's work: in ASCII
// capitals, a valid 8.3 name, its own DOS name, with no "~" an alias could
// have.
bool OwnName(std::string_view host) {
    return host.size() <= OwnNames::kMaxLength && IsAscii(host) &&
           host.find('~') == std::string_view::npos && PlainDosName(host) == host;
}

}  // namespace

struct alignas(64) OutputFolders::Folder {
    std::string dos;  // the folder's DOS path in capitals, with its backslash
    int fd = -1;
    Listing listing;
    // Files the run made under their own DOS names, with no case twin and
    // no other entry under that DOS name, held apart from the listing: a
    // run makes hundreds of thousands. Whatever would make one of them
    // matter to another entry's DOS name (a name that needs the listing's
    // work) moves them all into the listing first.
    OwnNames own;
    std::unordered_set<std::string> links;  // host names that are symbolic links
    // Host names known to be regular files with the owner's write
    // permission: made by the run, or looked at by it since the names were
    // read. Anything else is looked at before it is removed.
    std::unordered_set<std::string> plain;
    // Held while a call works in the folder and on what is kept of it.
    BriefLock mutex;
    // Let go after its names could not be read again: the calls take the
    // general way from then on.
    std::atomic<bool> dropped{false};

    Folder() = default;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() {
        if (fd >= 0) sys::Close(fd);
    }

    struct Found {
        std::string host;
        bool isDir = false;
    };
    // The entry a DOS name stands for, as a path lookup finds it: its DOS
    // name (plain or alias), else its host name regardless of case.
    std::optional<Found> find(std::string_view name) const {
        const std::string upper = UpperDos(name);
        const Listing::Item* e = listing.byDos(upper);
        if (e == nullptr && own.has(upper)) return Found{upper, false};
        if (e == nullptr) e = listing.byUpperHost(upper);
        if (e == nullptr) return std::nullopt;
        return Found{e->first, e->second.isDir};
    }
    // Whether an entry is listed under the DOS name `dosName`.
    bool hasDos(const std::string& dosName) const {
        return listing.byDos(dosName) != nullptr || own.has(dosName);
    }
    bool isPlain(const std::string& host) const {
        if (std::optional<bool> p = own.plain(host)) return *p;
        return plain.count(host) != 0;
    }
    void made(const std::string& host, bool isPlain) {
        links.erase(host);
        if (own.has(host)) {
            own.setPlain(host, isPlain);
            return;
        }
        if (OwnName(host) && listing.entries().count(host) == 0 && listing.byDos(host) == nullptr &&
            listing.byUpperHost(host) == nullptr) {
            own.insert(host, isPlain);
            return;
        }
        if (listing.entries().count(host) == 0) {
            own.takeAll([&](const std::string& name, bool p) {
                listing.put(name, false);
                if (p) plain.insert(name);
            });
        }
        listing.put(host, false);
        setPlain(host, isPlain);
    }
    // A listed file that another took the place of, under its own name.
    void replaced(const std::string& host, bool isPlain) {
        if (own.has(host)) {
            own.setPlain(host, isPlain);
        } else {
            setPlain(host, isPlain);
        }
    }
    void gone(const std::string& host) {
        if (own.erase(host)) return;
        listing.erase(host);
        links.erase(host);
        plain.erase(host);
    }
    void setPlain(const std::string& host, bool isPlain) {
        if (isPlain) {
            plain.insert(host);
        } else {
            plain.erase(host);
        }
    }
    // Whether the listed file `host` may be removed or replaced: known to
    // the run for a plain file, or looked at now. 0, or the code; with
    // `unforeseen` the general way is to answer (a link, or a look that
    // met what the kept names did not foresee).
    int16_t mayGo(const std::string& host, bool& unforeseen) const {
        if (isPlain(host)) return dos::kOk;
        struct stat st;
        if (sys::FstatAt(fd, host.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const int err = errno;
            unforeseen = Unforeseen(err);
            return DosCodeFromErrno(err);
        }
        if (S_ISLNK(st.st_mode)) {
            unforeseen = true;
            return dos::kAccessDenied;
        }
        if (!S_ISREG(st.st_mode) || IsReadOnly(st)) return dos::kAccessDenied;
        return dos::kOk;
    }
    int16_t read() {
        bool hasLinks = false;
        std::vector<std::string> linkNames;
        if (int16_t code = ReadFolder(fd, ".", listing, hasLinks, &linkNames)) return code;
        links = std::unordered_set<std::string>(linkNames.begin(), linkNames.end());
        plain.clear();
        own.clear();
        return dos::kOk;
    }
};

namespace {

// A last path component the kept names can answer for; anything else (a
// wildcard, a separator, a final dot DOS drops, "." and "..") goes the
// general way.
bool SimpleName(std::string_view name) {
    if (name.empty() || name.back() == '.') return false;
    return name.find_first_of(std::string_view("\\/:*?\0", 6)) == std::string_view::npos;
}

}  // namespace

OutputFolders::OutputFolders(DosFs& fs) : fs_(fs) {}
OutputFolders::~OutputFolders() { letGoReplaced(); }

void OutputFolders::keepReplaced(bool on) {
    keepReplaced_.store(on);
    if (!on) letGoReplaced();
}

void OutputFolders::letGoReplaced() {
    std::vector<int> kept;
    {
        const std::lock_guard<std::mutex> lock(keptMutex_);
        kept.swap(kept_);
    }
    for (int fd : kept) sys::Close(fd);
}

int16_t OutputFolders::hold(std::string_view dosDir) {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::string dos = UpperAscii(CutAtNul(dosDir));
    if (dos.empty() || !IsSeparator(dos.back())) dos += '\\';
    if (holdsLocked(dos)) return dos::kOk;
    std::filesystem::path hostDir;
    if (int16_t code = fs_.resolve(dos, hostDir)) return code;
    auto f = std::make_unique<Folder>();
    f->dos = std::move(dos);
    f->fd = sys::Open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (f->fd < 0) return DosCodeFromErrno(errno);
    if (int16_t code = f->read()) return code;
    // From here on the run keeps the folder's names itself.
    fs_.forgetFolder(hostDir);
    folders_.push_back(std::move(f));
    return dos::kOk;
}

bool OutputFolders::holds(std::string_view dosDir) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return holdsLocked(dosDir);
}

bool OutputFolders::holdsLocked(std::string_view dosDir) const {
    std::string dos = UpperAscii(dosDir);
    if (dos.empty() || !IsSeparator(dos.back())) dos += '\\';
    for (const auto& f : folders_) {
        if (f->dos == dos) return true;
    }
    return false;
}

void OutputFolders::release() {
    const std::lock_guard<std::mutex> lock(mutex_);
    folders_.clear();
}

OutputFolders::Folder* OutputFolders::folderOf(std::string_view dosPath,
                                               std::string_view& name) const {
    for (const auto& f : folders_) {
        const std::string& dir = f->dos;
        if (dosPath.size() <= dir.size()) continue;
        // Usually spelt as held; else in other letters or separators.
        bool same = dosPath.compare(0, dir.size(), dir) == 0;
        if (!same) {
            same = true;
            for (size_t i = 0; i < dir.size() && same; ++i) {
                same =
                    UpperAscii(dosPath[i]) == dir[i] || (IsSeparator(dosPath[i]) && dir[i] == '\\');
            }
        }
        if (!same) continue;
        name = dosPath.substr(dir.size());
        return SimpleName(name) && !f->dropped.load() ? f.get() : nullptr;
    }
    return nullptr;
}

void OutputFolders::reload(Folder*& f) {
    if (f == nullptr) return;
    if (f->read() != dos::kOk) {
        drop(f);
        f = nullptr;
    }
}

void OutputFolders::drop(Folder* f) { f->dropped.store(true); }

std::unique_lock<BriefLock> OutputFolders::locked(Folder*& f) {
    if (f == nullptr) return {};
    std::unique_lock<BriefLock> lock(f->mutex);
    if (f->dropped.load()) {
        f = nullptr;
        return {};
    }
    return lock;
}

std::pair<std::unique_lock<BriefLock>, std::unique_lock<BriefLock>> OutputFolders::lockedBoth(
    Folder*& f, Folder*& g) {
    if (f == g) {
        auto lock = locked(f);
        g = f;
        return {std::move(lock), std::unique_lock<BriefLock>()};
    }
    // Two folders are locked in one order, whatever the call.
    const bool fFirst = std::less<Folder*>()(f, g);
    auto first = locked(fFirst ? f : g);
    auto second = locked(fFirst ? g : f);
    return {std::move(first), std::move(second)};
}

int16_t OutputFolders::exists(std::string_view dosPath) {
    std::string_view name;
    Folder* f = folderOf(dosPath, name);
    const auto lock = locked(f);
    if (f == nullptr) {
        std::unique_ptr<DosFs::Search> search;
        DirEntry entry;
        return general([&] { return fs_.findFirst(search, dosPath, 0x3F, entry); });
    }
    // A search compares 8.3 names: only the entry listed under this one can match.
    return f->hasDos(FcbName(ToFcb(name))) ? dos::kOk : dos::kNoMoreFiles;
}

int16_t OutputFolders::open(std::string_view dosPath, OpenMode mode, File& file, uint64_t* size) {
    std::string_view name;
    Folder* f = mode == OpenMode::Read ? nullptr : folderOf(dosPath, name);
    auto lock = locked(f);
    if (f != nullptr) return openIn(f, lock, dosPath, name, mode, file, size);
    int16_t code = general([&] { return fs_.open(dosPath, mode, file); });
    if (code == dos::kOk && size != nullptr) code = file.size(*size);
    if (code != dos::kOk) (void)file.close();  // the failure told is the first
    return code;
}

int16_t OutputFolders::openIn(Folder*& f, std::unique_lock<BriefLock>& lock,
                              std::string_view dosPath, std::string_view name, OpenMode mode,
                              File& file, uint64_t* size) {
    auto generalWay = [&] {
        int16_t code = general([&] { return fs_.open(dosPath, mode, file); });
        if (code == dos::kOk && size != nullptr) code = file.size(*size);
        if (code != dos::kOk) (void)file.close();  // the failure told is the first
        reload(f);
        return code;
    };
    if (const std::optional<Folder::Found> e = f->find(name)) {
        const std::string host = e->host;
        // Output never goes into a folder or through a link, and a new file
        // never takes a name that is there.
        if (e->isDir || f->links.count(host) != 0 || mode == OpenMode::CreateNew) {
            return dos::kAccessDenied;
        }
        // Cut to nothing only once it is known to be a file that may be written.
        if (mode == OpenMode::CreateTruncate && !f->isPlain(host)) return generalWay();
        const int flags =
            O_WRONLY | O_NOFOLLOW | O_CLOEXEC | (mode == OpenMode::Append ? O_APPEND : O_TRUNC);
        struct stat st;
        int statResult = -1;
        File opened(Unlocked(lock, [&] {
            const int fd = sys::OpenAt(f->fd, host.c_str(), flags);
            if (fd >= 0) statResult = sys::Fstat(fd, &st);
            return fd;
        }));
        if (!opened.isOpen()) {
            const int err = errno;
            if (err == ENOENT && mode == OpenMode::Append) {  // gone since the names were read
                reload(f);
                if (f != nullptr) return dos::kFileNotFound;
                return general([&] { return fs_.open(dosPath, mode, file); });
            }
            if (Unforeseen(err)) return generalWay();
            return DosCodeFromErrno(err);
        }
        if (statResult != 0) return DosCodeFromErrno(errno);
        if (!S_ISREG(st.st_mode) || IsReadOnly(st)) {
            f->replaced(host, false);
            return dos::kAccessDenied;
        }
        f->replaced(host, true);
        if (size != nullptr) *size = uint64_t(st.st_size);
        file = std::move(opened);
        return dos::kOk;
    }
    if (!IsCreatableName(name)) return dos::kAccessDenied;
    // Nothing of that name as far as the run knows: O_EXCL makes sure.
    const std::string host = HostSpelling(name);
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC |
                      (mode == OpenMode::Append ? O_APPEND : 0);
    File made(Unlocked(lock, [&] { return sys::OpenAt(f->fd, host.c_str(), flags, 0644); }));
    if (!made.isOpen()) {
        const int err = errno;
        if (Unforeseen(err)) return generalWay();
        return DosCodeFromErrno(err);
    }
    f->made(host, true);
    if (size != nullptr) *size = 0;
    file = std::move(made);
    return dos::kOk;
}

int16_t OutputFolders::removeOutput(std::string_view dosPath) {
    std::string_view name;
    Folder* f = folderOf(dosPath, name);
    auto lock = locked(f);
    if (f == nullptr) return general([&] { return fs_.removeOutput(dosPath); });
    return removeIn(f, lock, dosPath, name, false);
}

int16_t OutputFolders::deleteFile(std::string_view dosPath) {
    std::string_view name;
    Folder* f = folderOf(dosPath, name);
    auto lock = locked(f);
    if (f == nullptr) return general([&] { return fs_.deleteFile(dosPath); });
    return removeIn(f, lock, dosPath, name, true);
}

// removeOutput, or with `deleting` deleteFile: the one refuses a link and
// takes a missing name for done, the other removes a link to a file and
// reports a missing name.
int16_t OutputFolders::removeIn(Folder*& f, std::unique_lock<BriefLock>& lock,
                                std::string_view dosPath, std::string_view name, bool deleting) {
    auto generalWay = [&] {
        const int16_t code =
            general([&] { return deleting ? fs_.deleteFile(dosPath) : fs_.removeOutput(dosPath); });
        reload(f);
        return code;
    };
    const std::optional<Folder::Found> e = f->find(name);
    if (!e) return deleting ? dos::kFileNotFound : dos::kOk;
    const std::string host = e->host;
    if (e->isDir) return dos::kAccessDenied;
    if (f->links.count(host) != 0) return deleting ? generalWay() : dos::kAccessDenied;
    bool unforeseen = false;
    if (int16_t code = f->mayGo(host, unforeseen)) return unforeseen ? generalWay() : code;
    if (Unlocked(lock, [&] { return sys::UnlinkAt(f->fd, host.c_str(), 0); }) != 0) {
        const int err = errno;
        return Unforeseen(err) ? generalWay() : DosCodeFromErrno(err);
    }
    f->gone(host);
    return dos::kOk;
}

int16_t OutputFolders::moveIntoPlace(std::string_view from, std::string_view to, bool replace) {
    std::string_view fromName, toName;
    Folder* f = folderOf(from, fromName);
    Folder* g = folderOf(to, toName);
    auto locks = lockedBoth(f, g);
    if (f != nullptr && f == g && !replace) {
        return renameIn(f, locks.first, from, to, fromName, toName, false);
    }
    const int16_t code = general([&] { return fs_.moveIntoPlace(from, to, replace); });
    reload(f);
    if (g != f) reload(g);
    return code;
}

int16_t OutputFolders::replaceOutput(std::string_view from, std::string_view to) {
    std::string_view fromName, toName;
    Folder* f = folderOf(from, fromName);
    Folder* g = folderOf(to, toName);
    auto locks = lockedBoth(f, g);
    if (f != nullptr && f == g) return renameIn(f, locks.first, from, to, fromName, toName, true);
    const int16_t code = general([&] {
        int16_t c = fs_.removeOutput(to);
        if (c == dos::kOk) c = fs_.moveIntoPlace(from, to, false);
        return c;
    });
    reload(f);
    if (g != f) reload(g);
    return code;
}

int16_t OutputFolders::renameIn(Folder*& f, std::unique_lock<BriefLock>& lock,
                                std::string_view from, std::string_view to,
                                std::string_view fromName, std::string_view toName,
                                bool removeFirst) {
    auto generalWay = [&] {
        const int16_t code = general([&] {
            int16_t c = removeFirst ? fs_.removeOutput(to) : dos::kOk;
            if (c == dos::kOk) c = fs_.moveIntoPlace(from, to, false);
            return c;
        });
        reload(f);
        return code;
    };
    if (removeFirst) {
        // A file of the same host name is replaced by the rename itself, in
        // one step: there is no moment without a file of that name. One
        // spelt otherwise goes first, so that the new file takes the name
        // as the run spells it.
        const std::optional<Folder::Found> old = f->find(toName);
        if (old && (old->host == toName || old->host == HostSpelling(toName)) && !old->isDir &&
            f->links.count(old->host) == 0) {
            const std::string toHost = old->host;
            bool unforeseen = false;
            if (int16_t code = f->mayGo(toHost, unforeseen))
                return unforeseen ? generalWay() : code;
            const std::optional<Folder::Found> src = f->find(fromName);
            if (!src || src->isDir || f->links.count(src->host) != 0) return generalWay();
            const std::string fromHost = src->host;
            // The replaced file, kept open: its pages are freed when it is
            // let go. Not opened, it goes with the rename as usual.
            int kept = -1;
            if (Unlocked(lock, [&] {
                    if (keepReplaced_.load()) {
                        kept =
                            sys::OpenAt(f->fd, toHost.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
                    }
                    return sys::RenameAt(f->fd, fromHost.c_str(), f->fd, toHost.c_str());
                }) != 0) {
                const int err = errno;
                if (kept >= 0) sys::Close(kept);
                return Unforeseen(err) ? generalWay() : DosCodeFromErrno(err);
            }
            if (kept >= 0) {
                int oldest = -1;
                {
                    const std::lock_guard<std::mutex> keptLock(keptMutex_);
                    kept_.push_back(kept);
                    if (kept_.size() > kKeptReplaced) {
                        oldest = kept_.front();
                        kept_.erase(kept_.begin());
                    }
                }
                if (oldest >= 0) sys::Close(oldest);
            }
            // The name stays listed as the file it was, and keeps its DOS name.
            const bool isPlain = f->isPlain(fromHost);
            f->gone(fromHost);
            f->replaced(toHost, isPlain);
            return dos::kOk;
        }
        if (int16_t code = removeIn(f, lock, to, toName, false)) return code;
        if (f == nullptr) return general([&] { return fs_.moveIntoPlace(from, to, false); });
    }
    const std::optional<Folder::Found> src = f->find(fromName);
    if (!src || src->isDir || f->links.count(src->host) != 0) return generalWay();
    const std::string fromHost = src->host;
    if (f->find(toName)) return dos::kAccessDenied;  // no name is replaced
    if (!IsCreatableName(toName)) return dos::kAccessDenied;
    const std::string toHost = HostSpelling(toName);
    // The rename itself refuses a name that appeared meanwhile.
    if (Unlocked(lock, [&] {
            return sys::RenameNoReplaceAt(f->fd, fromHost.c_str(), f->fd, toHost.c_str());
        }) != 0) {
        const int err = errno;
        return Unforeseen(err) ? generalWay() : DosCodeFromErrno(err);
    }
    const bool isPlain = f->isPlain(fromHost);
    f->gone(fromHost);
    f->made(toHost, isPlain);
    return dos::kOk;
}

}  // namespace host
