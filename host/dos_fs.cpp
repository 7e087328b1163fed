// DOS paths, names and result codes over the host file system.
//
// Every DOS path is parsed into drive and components, the components are
// matched against the host entries of each folder on the way (regardless of
// case, aliases included), and host errors come back as DOS codes through the
// one table below.
#include "host/dos_fs.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "host/dos_fs_files.h"
#include "host/dos_fs_folders.h"
#include "host/dos_fs_names.h"
#include "host/dos_fs_paths.h"
#include "host/settings.h"
#include "host/sys_calls.h"
#include "host/temporaries.h"

namespace host {

namespace fs = std::filesystem;

using namespace dosfs;

// ---------------------------------------------------------------------------
// Host errors as DOS codes

namespace {

// The host error behind the latest 295, of any thread: the texts of messages
// tell a full disk from the file-size limit by it.
std::atomic<int> g_diskFullErr{ENOSPC};

}  // namespace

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
        if (row.err != err) continue;
        if (row.code == dos::kDiskFull) g_diskFullErr.store(err, std::memory_order_relaxed);
        return row.code;
    }
    return dos::kGeneralFailure;
}

std::string HostErrorText(int err) {
    if (err == EFBIG) return std::string(kFileSizeLimitText);
    return std::strerror(err);
}

std::string SystemErrorText(int16_t code) {
    // The errno a code stands for first; the table above read backwards.
    struct Row {
        int16_t code;
        int err;
    };
    static constexpr Row kTable[] = {
        {dos::kDriveNotReady, ENXIO},
        {dos::kGeneralFailure, EIO},
        {dos::kFileNotFound, ENOENT},
        {dos::kPathNotFound, ENOENT},
        {dos::kTooManyOpenFiles, EMFILE},
        {dos::kAccessDenied, EACCES},
        {dos::kInsufficientMemory, ENOMEM},
        {dos::kNotSameDevice, EXDEV},
        {dos::kDiskFull, ENOSPC},
        {dos::kWriteProtect, EROFS},
        {dos::kSharingViolation, EWOULDBLOCK},
    };
    if (code == dos::kDiskFull) return HostErrorText(g_diskFullErr.load(std::memory_order_relaxed));
    for (const Row& row : kTable) {
        if (row.code == code) return std::strerror(row.err);
    }
    return "DOS error " + std::to_string(code >= 256 ? code - 256 : code);
}

// ---------------------------------------------------------------------------
// DosFs

struct DosFs::Drive {
    // May be empty or name no folder. The drive still counts as mapped, and CheckRoot reports it
    // as not ready once it is used.
    fs::path root;
    std::vector<std::string> cwd;  // DOS names of the components of the current directory
};

// What resolvePath found out about a path. An empty dosParts means the root of the drive, which
// removeDirectory and renameFile rely on to refuse it. When exists is false, st is all zeros and
// must not be consulted.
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
    // One slot for each letter, A in slot 0 to Z in slot 25; a null slot is a drive that is not
    // mapped. Drive numbers are one higher than the slot, because 0 stands for the current drive.
    drives_.resize(26);
    for (DriveMapping& m : drives) mapDrive(m.letter, std::move(m.root));
    char letter = UpperAscii(currentDrive);
    // 'C' gives 'C' - 'A' + 1 = 3, and anything that is not a letter falls back to the same 3.
    // Whether that drive is mapped is not checked here.
    current_ = (letter >= 'A' && letter <= 'Z') ? letter - 'A' + 1 : 3;
}

// Defined in this file because destroying the drive table needs the complete Drive type.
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
    // Mapping a letter again replaces the whole Drive, so its current directory goes back to the
    // root and any Drive pointer obtained from driveFor before is no longer valid.
    auto d = std::make_unique<Drive>();
    d->root = std::move(root);
    drives_[size_t(letter - 'A')] = std::move(d);
}

int DosFs::currentDrive() const { return current_; }

int16_t DosFs::setCurrentDrive(int drive) {
    const Drive* d = nullptr;
    // Number 0 means the current drive to driveFor, but it is no drive to select, so it is refused
    // before the lookup.
    if (drive < 1 || driveFor(drive, d) != dos::kOk) return dos::kInvalidDrive;
    current_ = drive;  // selecting a drive does not touch it, so a drive not ready is selected
    return dos::kOk;
}

int16_t DosFs::driveFor(int drive, const Drive*& d) const {
    // Resolves 0 to the current drive, then checks the range and the slot. On failure d is null;
    // on success it points into drives_, which keeps ownership.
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
    // Success is zero, which this form of test depends on throughout the file: any other value is
    // passed straight to the caller. Here dir keeps its old content in that case.
    if (int16_t code = driveFor(drive, d)) return code;
    dir.clear();
    // The root gives an empty string; the parts LOG and OLD give LOG\OLD, without a drive letter
    // or a leading backslash.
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
    // A root that is missing, or that turns out to be no folder, is treated like a drive without a
    // disk. Other errors, such as a refused permission, keep their own code.
    if (sys::Stat(root.c_str(), &st) != 0) {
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
        // A missing folder on the way is a path error. File-not-found is kept for the last
        // component, where resolvePath may accept it as a name still to be created.
        if (code == dos::kFileNotFound) return dos::kPathNotFound;
        if (code != dos::kOk) return code;
        if (!e.isDir) return dos::kPathNotFound;
        // The host path grows by the real entry name while dosParts gets the DOS name: for
        // SUBDIR~1 standing for "sub dir", one gets "sub dir" and the other SUBDIR~1. Because
        // dosParts never holds the spelling the caller used, two lists for the same folder can be
        // compared directly.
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
    out.drive = pp.drive;
    // A lookup that gets anywhere has reached the drive's folder: only a
    // failure needs the look at it that tells a drive that is not ready.
    auto failed = [&](int16_t code) {
        const int16_t rootCode = CheckRoot(d->root);
        return rootCode != dos::kOk ? rootCode : code;
    };

    std::vector<std::string> parts = pp.absolute ? std::vector<std::string>{} : d->cwd;
    parts.insert(parts.end(), pp.parts.begin(), pp.parts.end());
    if (int16_t code = Normalize(parts)) return failed(code);

    if (parts.empty()) {  // the root itself
        if (int16_t code = CheckRoot(d->root)) return code;
        out.host = d->root;
        out.exists = sys::Stat(out.host.c_str(), &out.st) == 0;
        return out.exists ? dos::kOk : dos::kDriveNotReady;
    }
    out.last = parts.back();
    parts.pop_back();
    DropFinalDot(out.last);
    // "..." loses its final dot and would name the folder above.
    if (out.last == "." || out.last == "..") return failed(dos::kPathNotFound);
    fs::path dir;
    if (int16_t code = WalkFolders(*folders_, d->root, parts, dir, out.dosParts)) {
        return failed(code);
    }

    HostEntry e;
    int16_t code = Lookup(*folders_, dir, out.last, e);
    if (code == dos::kOk) {
        out.host = dir / e.host;
        out.dosParts.push_back(e.dos);
        if (e.haveStat) {
            out.st = e.st;
        } else if (sys::Stat(out.host.c_str(), &out.st) != 0) {
            return failed(DosCodeFromErrno(errno));
        }
        out.exists = true;
        return dos::kOk;
    }
    if (code == dos::kFileNotFound && mayNotExist) {
        out.host = dir / HostSpelling(out.last);
        out.dosParts.push_back(out.last);
        return dos::kOk;
    }
    return failed(code);
}

int16_t DosFs::resolve(std::string_view dosPath, fs::path& hostPath, bool mayNotExist) const {
    Resolved r;
    int16_t code = resolvePath(dosPath, mayNotExist, r);
    // hostPath is left untouched on failure.
    if (code == dos::kOk) hostPath = r.host;
    return code;
}

int16_t DosFs::resolveOwnName(std::string_view dosPath, fs::path& hostPath) const {
    const std::string_view path = CutAtNul(dosPath);
    size_t cut = path.size();
    while (cut > 0 && !IsSeparator(path[cut - 1])) --cut;
    const std::string_view name = path.substr(cut);
    if (cut > 0 && !name.empty() && IsAscii(name) && PlainDosName(name) == name) {
        fs::path dir;
        struct stat st;
        if (resolve(path.substr(0, cut), dir) == dos::kOk &&
            sys::Stat((dir / name).c_str(), &st) == 0 && IsListable(st)) {
            hostPath = dir / name;
            return dos::kOk;
        }
    }
    return resolve(dosPath, hostPath, true);
}

void DosFs::forgetFolder(const fs::path& dir) { folders_->forget(dir); }

int16_t DosFs::changeDirectory(std::string_view dosPath) {
    if (CutAtNul(dosPath).empty()) return dos::kPathNotFound;
    Resolved r;
    int16_t code = resolvePath(dosPath, false, r);
    if (code == dos::kFileNotFound) return dos::kPathNotFound;
    if (code != dos::kOk) return code;
    if (!S_ISDIR(r.st.st_mode)) return dos::kPathNotFound;
    // Only the drive named in the path gets a new directory; the current drive stays selected.
    // Keeping dosParts rather than the caller's text makes the comparison in removeDirectory work.
    drives_[size_t(r.drive - 1)]->cwd = r.dosParts;
    return dos::kOk;
}

int16_t DosFs::makeDirectory(std::string_view dosPath) {
    Resolved r;
    if (int16_t code = resolvePath(dosPath, true, r)) return code;
    // A root comes back as existing, so it is refused here before its empty last name matters.
    if (r.exists || !IsCreatableName(r.last)) return dos::kAccessDenied;
    if (sys::Mkdir(r.host.c_str(), 0777) != 0) return DosCodeFromErrno(errno);
    return dos::kOk;
}

int16_t DosFs::removeDirectory(std::string_view dosPath) {
    Resolved r;
    int16_t code = resolvePath(dosPath, false, r);
    if (code == dos::kFileNotFound) return dos::kPathNotFound;
    if (code != dos::kOk) return code;
    if (!S_ISDIR(r.st.st_mode)) return dos::kPathNotFound;
    if (r.dosParts.empty()) return dos::kAccessDenied;  // a drive's root
    // Compares with the directory of the drive in the path, whichever drive is current. Both lists
    // hold DOS names, so another case or an alias in the request makes no difference.
    if (drives_[size_t(r.drive - 1)]->cwd == r.dosParts) return dos::kCurrentDirectory;
    if (sys::Rmdir(r.host.c_str()) != 0) return DosCodeFromErrno(errno);
    return dos::kOk;
}

// Collects all matches at once into a Search, which findNext then walks. Files created or deleted
// after this call therefore do not change the result, and a listed file may be gone by the time
// the caller opens it.
int16_t DosFs::findFirst(std::unique_ptr<Search>& state, std::string_view pattern, uint8_t attrMask,
                         DirEntry& entry) {
    // Dropped before anything can fail, so that findNext after a failed search reports no more
    // files instead of continuing an earlier one.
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
    // Wildcards are accepted in the last component only: C:\L*\A.TXT is a path error.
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
    // A search for the volume label alone collects nothing and ends as no more files. With other
    // bits in the mask the folder is scanned as usual.
    if (attrMask != dos::kVolume) {
        struct stat st;
        // The root of a drive has no dot entries. Below it both are made from the data of the
        // searched folder itself, so ".." shows that folder's time, not its parent's.
        if (!parts.empty() && (attrMask & dos::kDirectory) && sys::Stat(dir.c_str(), &st) == 0) {
            for (const char* dot : {".", ".."}) {
                if (DotEntryMatches(name, dot)) s->entries.push_back(EntryFromStat(dot, st));
            }
        }
        const std::array<char, 11> want = ToFcb(name);
        auto consider = [&](const Listing::Item& e) {
            if (!FcbMatches(want, ToFcb(e.second.dos))) return;
            // An entry that vanished since the listing, or a link that leads nowhere, is passed
            // over without failing the search.
            if (sys::Stat((dir / e.first).c_str(), &st) != 0 || !IsListable(st)) return;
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
    // Hands out the first entry through the same code as the later ones; it cannot fail, as the
    // list is not empty.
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
    // The read-only test is needed because the host decides on deletion by the rights of the
    // folder, not of the file, and would remove a read-only file without complaint.
    if (!S_ISREG(r.st.st_mode) || IsReadOnly(r.st)) return dos::kAccessDenied;
    if (sys::Unlink(r.host.c_str()) != 0) return DosCodeFromErrno(errno);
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
    // DOS stores the new name in capitals, whatever case it was given in.
    dst.host.replace_filename(HostSpelling(UpperDos(dst.last)));
    if (sys::RenameNoReplace(src.host.c_str(), dst.host.c_str()) == 0) return dos::kOk;
    if (errno != EINVAL && errno != ENOSYS) return DosCodeFromErrno(errno);
    if (sys::Rename(src.host.c_str(), dst.host.c_str()) != 0) return DosCodeFromErrno(errno);
    return dos::kOk;
}

int16_t DosFs::diskSpace(int drive, uint64_t& freeBytes, uint64_t& totalBytes) const {
    const Drive* d = nullptr;
    if (int16_t code = driveFor(drive, d)) return code;
    if (int16_t code = CheckRoot(d->root)) return code;
    struct statvfs v;
    if (::statvfs(d->root.c_str(), &v) != 0) return DosCodeFromErrno(errno);
    // Counts the blocks open to ordinary users, in fragments: 1000 blocks of 4096 bytes give
    // 4,096,000. The cast comes before the product so that it is computed in 64 bits.
    freeBytes = uint64_t(v.f_bavail) * v.f_frsize;
    totalBytes = uint64_t(v.f_blocks) * v.f_frsize;
    return dos::kOk;
}

namespace {

// A name output may be written under: nothing there yet, or a regular file
// (a link is not followed). With `mustBeNew`, nothing may be there.
int16_t CheckOutputName(const fs::path& host, bool mustBeNew) {
    struct stat st;
    if (sys::Lstat(host.c_str(), &st) != 0) {
        return errno == ENOENT ? dos::kOk : DosCodeFromErrno(errno);
    }
    if (mustBeNew || !S_ISREG(st.st_mode)) return dos::kAccessDenied;
    return dos::kOk;
}

}  // namespace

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
        case OpenMode::CreateNew:
            // An existing file is refused by the open itself: EEXIST comes back as access denied.
            flags |= O_WRONLY | O_CREAT | O_EXCL;
            break;
    }
    if (mode != OpenMode::Read) {
        // Output never goes through a link: the name itself must be a
        // regular file, or nothing yet. The open itself refuses a link
        // (O_NOFOLLOW; O_EXCL refuses anything there), and the folders on
        // the way were looked up already, so a loop can only be the name.
        flags |= O_NOFOLLOW;
    }
    if (r.exists) {
        // Checked before the open, since opening a pipe, for example, could block until its other
        // end is opened.
        if (!S_ISREG(r.st.st_mode)) return dos::kAccessDenied;
        if (mode != OpenMode::Read && IsReadOnly(r.st)) return dos::kAccessDenied;
    } else if (!IsCreatableName(r.last)) {
        return dos::kAccessDenied;
    }
    int fd = sys::Open(r.host.c_str(), flags, 0644);
    if (fd < 0) {
        // The table would turn ELOOP into path not found. For output it means that the name is a
        // link, which is refused like any other non-regular file.
        return (errno == ELOOP && mode != OpenMode::Read) ? dos::kAccessDenied
                                                          : DosCodeFromErrno(errno);
    }
    file = File(fd);
    return dos::kOk;
}

int16_t DosFs::writeWhole(std::string_view dosPath, std::string_view content, bool ownerOnly) {
    Resolved r;
    if (int16_t code = resolvePath(dosPath, true, r)) return code;
    if (int16_t code = CheckOutputName(r.host, false)) return code;
    if (r.exists) {
        if (!S_ISREG(r.st.st_mode) || IsReadOnly(r.st)) return dos::kAccessDenied;
    } else if (!IsCreatableName(r.last)) {
        return dos::kAccessDenied;
    }
    fs::path dir = r.host.parent_path();
    // What a writer that died left beside it goes first: it may hold the
    // password.
    fs::path failed;
    (void)RemoveDeadTemporaries(dir, failed);
    std::string tmpl = (dir / TemporaryNameFor(r.host.filename().string(), "XXXXXX")).string();
    int fd = sys::Mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return DosCodeFromErrno(errno);

    mode_t mode = ownerOnly ? 0600 : (0644 & ~CurrentUmask());
    int16_t code = dos::kOk;
    if (sys::Fchmod(fd, mode) != 0) code = DosCodeFromErrno(errno);
    if (code == dos::kOk) code = WriteAll(fd, content.data(), content.size());
    if (code == dos::kOk && sys::Fsync(fd) != 0) code = DosCodeFromErrno(errno);
    if (sys::Close(fd) != 0 && code == dos::kOk && errno != EINTR) code = DosCodeFromErrno(errno);
    if (code == dos::kOk && sys::Rename(tmpl.c_str(), r.host.c_str()) != 0) {
        code = DosCodeFromErrno(errno);
    }
    if (code != dos::kOk) {
        sys::Unlink(tmpl.c_str());
        return code;
    }
    // Make the rename itself durable; a failure here leaves a complete file.
    int dfd = sys::Open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        sys::Fsync(dfd);
        sys::Close(dfd);
    }
    return dos::kOk;
}

int16_t DosFs::moveIntoPlace(std::string_view from, std::string_view to, bool replace) {
    Resolved src, dst;
    if (int16_t code = resolvePath(from, false, src)) return code;
    if (int16_t code = resolvePath(to, true, dst)) return code;
    // Compared after resolving, so two spellings of one folder still match. Different folders are
    // refused even on the same drive.
    if (src.host.parent_path() != dst.host.parent_path()) return dos::kNotSameDevice;
    if (!dst.exists && !IsCreatableName(dst.last)) return dos::kAccessDenied;
    int r = 0;
    if (replace) {
        if (int16_t code = CheckOutputName(dst.host, false)) return code;
        // A rename would replace a read-only file without asking, so its mode is tested first.
        if (dst.exists && IsReadOnly(dst.st)) return dos::kAccessDenied;
        r = sys::Rename(src.host.c_str(), dst.host.c_str());
    } else {
        // The rename itself refuses a name that is taken.
        if (dst.exists) return dos::kAccessDenied;
        r = sys::RenameNoReplace(src.host.c_str(), dst.host.c_str());
        if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // No such rename here: a look at the name stands in for it.
            if (int16_t code = CheckOutputName(dst.host, true)) return code;
            r = sys::Rename(src.host.c_str(), dst.host.c_str());
        }
    }
    if (r != 0) return DosCodeFromErrno(errno);
    return dos::kOk;
}

int16_t DosFs::removeOutput(std::string_view dosPath) {
    Resolved r;
    if (int16_t code = resolvePath(dosPath, true, r)) return code;
    // Nothing to remove is a success, also when the file disappears just before the unlink. A
    // missing folder on the way still fails.
    if (!r.exists) return dos::kOk;
    if (int16_t code = CheckOutputName(r.host, false)) return code;
    if (IsReadOnly(r.st)) return dos::kAccessDenied;
    if (sys::Unlink(r.host.c_str()) != 0 && errno != ENOENT) return DosCodeFromErrno(errno);
    return dos::kOk;
}

std::string DosFs::failureText(std::string_view dosPath, int16_t code, bool output) const {
    if (output && code == dos::kAccessDenied) {
        // Output is never written through a link (open, moveIntoPlace,
        // removeOutput and the output folders all refuse one with 261), so
        // an output refused at a name that is a link was refused for that.
        Resolved r;
        struct stat st;
        if (resolvePath(dosPath, true, r) == dos::kOk && sys::Lstat(r.host.c_str(), &st) == 0 &&
            S_ISLNK(st.st_mode)) {
            return std::string(kSymbolicLinkText);
        }
    }
    std::string text = SystemErrorText(code);
    if (code == dos::kDiskFull && g_diskFullErr.load(std::memory_order_relaxed) != EFBIG) {
        text = "disk full: " + text;
    }
    return text;
}

DosFs::FolderLock::~FolderLock() { reset(); }

DosFs::FolderLock& DosFs::FolderLock::operator=(FolderLock&& o) noexcept {
    if (this != &o) {
        reset();
        fd_ = o.fd_;
        // The source gives up the descriptor, so that just one object closes it and the lock is
        // not released early.
        o.fd_ = -1;
    }
    return *this;
}

void DosFs::FolderLock::reset() {
    if (fd_ >= 0) sys::Close(fd_);  // closing the descriptor releases the lock
    fd_ = -1;
}

int16_t DosFs::lockFolder(std::string_view dosDir, FolderLock& lock) {
    lock.reset();
    Resolved r;
    if (int16_t code = resolvePath(dosDir, false, r)) return code;
    if (!S_ISDIR(r.st.st_mode)) return dos::kPathNotFound;
    return lockHostFolder(r.host, lock);
}

int16_t DosFs::lockHostFolder(const fs::path& folder, FolderLock& lock) {
    lock.reset();
    int fd = sys::Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return DosCodeFromErrno(errno);
    if (sys::Flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        sys::Close(fd);
        return err == EWOULDBLOCK ? dos::kSharingViolation : DosCodeFromErrno(err);
    }
    lock.fd_ = fd;
    return dos::kOk;
}

void DosFs::setProgramDirectory(std::string dosDir) {
    // "c:/tally" becomes "C:\TALLY\"; the closing backslash is guaranteed, so a file name can be
    // appended directly.
    for (char& c : dosDir) c = (c == '/') ? '\\' : UpperAscii(c);
    if (dosDir.empty() || dosDir.back() != '\\') dosDir += '\\';
    programDir_ = std::move(dosDir);
}

std::unique_ptr<DosFs> MakeDosFs(const Settings& settings) {
    std::vector<DriveMapping> drives;
    fs::path data = settings.dataFolder.empty() ? fs::current_path() : settings.dataFolder;
    // Made absolute so that a later change of the process's working directory does not move the
    // drive.
    drives.push_back({'C', fs::absolute(data)});
    for (const auto& [letter, root] : settings.drives) {
        // C is the data folder, so an entry for C among the other drives is ignored.
        if (UpperAscii(letter) != 'C')
            drives.push_back({letter, root.empty() ? root : fs::absolute(root)});
    }
    auto fsys = std::make_unique<DosFs>(std::move(drives), 'C');
    fsys->setProgramDirectory(settings.homeDir.empty() ? "C:\\" : settings.homeDir);
    return fsys;
}

}  // namespace host
