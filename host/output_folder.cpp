// Output folders held for a run: file calls relative to the folder's
// descriptor, answered from the names the run keeps.
#include "host/output_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <functional>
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

}  // namespace

struct alignas(64) OutputFolders::Folder {
    std::string dos;  // the folder's DOS path in capitals, with its backslash
    int fd = -1;
    Listing listing;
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

    // The entry a DOS name stands for, as a path lookup finds it: its DOS
    // name (plain or alias), else its host name regardless of case.
    const Listing::Item* find(std::string_view name) const {
        const std::string upper = UpperDos(name);
        const Listing::Item* e = listing.byDos(upper);
        return e != nullptr ? e : listing.byUpperHost(upper);
    }
    void made(const std::string& host, bool isPlain) {
        links.erase(host);
        listing.put(host, false);
        if (isPlain) {
            plain.insert(host);
        } else {
            plain.erase(host);
        }
    }
    // A listed file that another took the place of, under its own name.
    void replaced(const std::string& host, bool isPlain) {
        if (isPlain) {
            plain.insert(host);
        } else {
            plain.erase(host);
        }
    }
    void gone(const std::string& host) {
        listing.erase(host);
        links.erase(host);
        plain.erase(host);
    }
    // Whether the listed file `host` may be removed or replaced: known to
    // the run for a plain file, or looked at now. 0, or the code; with
    // `unforeseen` the general way is to answer (a link, or a look that
    // met what the kept names did not foresee).
    int16_t mayGo(const std::string& host, bool& unforeseen) const {
        if (plain.count(host) != 0) return dos::kOk;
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
    return f->listing.byDos(FcbName(ToFcb(name))) != nullptr ? dos::kOk : dos::kNoMoreFiles;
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
    if (const Listing::Item* e = f->find(name)) {
        const std::string host = e->first;
        // Output never goes into a folder or through a link, and a new file
        // never takes a name that is there.
        if (e->second.isDir || f->links.count(host) != 0 || mode == OpenMode::CreateNew) {
            return dos::kAccessDenied;
        }
        // Cut to nothing only once it is known to be a file that may be written.
        if (mode == OpenMode::CreateTruncate && f->plain.count(host) == 0) return generalWay();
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
            f->plain.erase(host);
            return dos::kAccessDenied;
        }
        f->plain.insert(host);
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
    const Listing::Item* e = f->find(name);
    if (e == nullptr) return deleting ? dos::kFileNotFound : dos::kOk;
    const std::string host = e->first;
    if (e->second.isDir) return dos::kAccessDenied;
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
        const Listing::Item* old = f->find(toName);
        if (old != nullptr && (old->first == toName || old->first == HostSpelling(toName)) &&
            !old->second.isDir && f->links.count(old->first) == 0) {
            const std::string toHost = old->first;
            bool unforeseen = false;
            if (int16_t code = f->mayGo(toHost, unforeseen))
                return unforeseen ? generalWay() : code;
            const Listing::Item* src = f->find(fromName);
            if (src == nullptr || src->second.isDir || f->links.count(src->first) != 0) {
                return generalWay();
            }
            const std::string fromHost = src->first;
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
            const bool isPlain = f->plain.count(fromHost) != 0;
            f->gone(fromHost);
            f->replaced(toHost, isPlain);
            return dos::kOk;
        }
        if (int16_t code = removeIn(f, lock, to, toName, false)) return code;
        if (f == nullptr) return general([&] { return fs_.moveIntoPlace(from, to, false); });
    }
    const Listing::Item* src = f->find(fromName);
    if (src == nullptr || src->second.isDir || f->links.count(src->first) != 0) return generalWay();
    const std::string fromHost = src->first;
    if (f->find(toName) != nullptr) return dos::kAccessDenied;  // no name is replaced
    if (!IsCreatableName(toName)) return dos::kAccessDenied;
    const std::string toHost = HostSpelling(toName);
    // The rename itself refuses a name that appeared meanwhile.
    if (Unlocked(lock, [&] {
            return sys::RenameNoReplaceAt(f->fd, fromHost.c_str(), f->fd, toHost.c_str());
        }) != 0) {
        const int err = errno;
        return Unforeseen(err) ? generalWay() : DosCodeFromErrno(err);
    }
    const bool isPlain = f->plain.count(fromHost) != 0;
    f->gone(fromHost);
    f->made(toHost, isPlain);
    return dos::kOk;
}

}  // namespace host
