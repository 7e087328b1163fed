// DOS files on the host file system.
//
// The program speaks DOS paths ("C:\LOG\0101.LOG", upper case, backslashes,
// 8.3 names) and DOS result codes; this is the one place where they are
// translated to host paths and host errors.
//
// A drive table maps letters to host folders. Path components match host
// entries regardless of case; a host name that is not a valid 8.3 name is
// listed under a stable alias (NAME~1.EXT) that resolves back to it.
//
// The listings of the folders looked into are kept between calls and brought
// up to date from the host's reports of changes, whoever makes them, so a
// call costs about the same in a folder of ten files as in one of thousands.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos_name.h"

namespace host {

// Result codes, in the services' convention: 0 success, 1-12 a DOS critical
// error code, 256 + the DOS error code otherwise.
namespace dos {
inline constexpr int16_t kOk = 0;
inline constexpr int16_t kDriveNotReady = 2;
inline constexpr int16_t kGeneralFailure = 12;
inline constexpr int16_t kFileNotFound = 258;
inline constexpr int16_t kPathNotFound = 259;
inline constexpr int16_t kTooManyOpenFiles = 260;
inline constexpr int16_t kAccessDenied = 261;
inline constexpr int16_t kInsufficientMemory = 264;
inline constexpr int16_t kInvalidDrive = 271;
inline constexpr int16_t kCurrentDirectory = 272;  // attempt to remove the current directory
inline constexpr int16_t kNotSameDevice = 273;
inline constexpr int16_t kNoMoreFiles = 274;
inline constexpr int16_t kSharingViolation = 288;
inline constexpr int16_t kDiskFull = 295;
inline constexpr int16_t kWriteProtect = 339;

// DOS attribute bits.
inline constexpr uint8_t kReadOnly = 0x01;
inline constexpr uint8_t kHidden = 0x02;
inline constexpr uint8_t kSystem = 0x04;
inline constexpr uint8_t kVolume = 0x08;
inline constexpr uint8_t kDirectory = 0x10;
inline constexpr uint8_t kArchive = 0x20;
}  // namespace dos

// Maps a host errno to the DOS result code (the one table of that mapping).
// A full disk, a full quota and the file-size limit all give 295; which of
// them came last is kept for the texts below.
[[nodiscard]] int16_t DosCodeFromErrno(int err);
// The system's text for a DOS result code, for messages that give both.
// For 295 it is the text of the host error that gave the latest 295: "No
// space left on device", "Disk quota exceeded", or the file-size limit's.
std::string SystemErrorText(int16_t code);
// The system's text for a host errno, with the file-size limit (EFBIG) told
// as what it is rather than as a file that is too large for the system.
std::string HostErrorText(int err);

// What a message says of an output refused because its name is a symbolic
// link, and of a file that reached the process's file-size limit.
inline constexpr std::string_view kSymbolicLinkText = "is a symbolic link (not followed)";
inline constexpr std::string_view kFileSizeLimitText = "file too large for the file-size limit";

// IsShortName, the rule for the characters of a name: host/dos_name.h.

// The DOS names under which a directory's host names are listed: the name in
// upper case when it is a valid 8.3 name not yet taken, else an alias of the
// form NAME~1.EXT. Aliases are given in the sorted order of the host names,
// so the same set of names always gives the same aliases. The result is
// parallel to `hostNames`.
std::vector<std::string> ShortNames(const std::vector<std::string>& hostNames);

// One directory entry as a DOS search reports it.
struct DirEntry {
    std::string name;  // DOS name: the host name in upper case, or its 8.3 alias
    uint8_t attr = 0;
    uint16_t dosTime = 0;  // hours << 11 | minutes << 5 | seconds / 2
    uint16_t dosDate = 0;  // (year - 1980) << 9 | month << 5 | day
    uint32_t size = 0;
};

struct DriveMapping {
    char letter;                 // 'A' .. 'Z'
    std::filesystem::path root;  // host folder; may be absent (then: drive not ready)
};

enum class OpenMode {
    Read,            // existing file, read only
    CreateTruncate,  // create or truncate, write only
    Append,          // create if missing, write at the end
    CreateNew,       // create, write only; fails (261) when the name exists
};

// An open host file. Move-only; closes on destruction.
class File {
  public:
    File() = default;
    explicit File(int fd) : fd_(fd) {}
    ~File();
    File(File&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    File& operator=(File&& o) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Reads up to n bytes; returns the count (0 at end) or -1 with code set.
    long read(void* buf, size_t n, int16_t& code);
    // Writes all n bytes; returns 0 or a DOS code (295 when the disk is full).
    [[nodiscard]] int16_t write(const void* buf, size_t n);
    // Writes all n bytes at `offset`, the file position left alone.
    [[nodiscard]] int16_t writeAt(const void* buf, size_t n, uint64_t offset);
    // Reads up to n bytes at `offset`, the file position left alone; the
    // count (0 at end) or -1 with code set.
    long readAt(void* buf, size_t n, uint64_t offset, int16_t& code);
    // Makes what was written durable (fsync).
    [[nodiscard]] int16_t sync();
    // Makes everything written to the file system that holds the file
    // durable (syncfs): one call for all the files of a run.
    [[nodiscard]] int16_t syncFileSystem();
    // Cuts the file back to `size` bytes.
    [[nodiscard]] int16_t truncate(uint64_t size);
    [[nodiscard]] int16_t size(uint64_t& bytes) const;
    [[nodiscard]] int16_t close();

  private:
    int fd_ = -1;
};

// The folder listings a DosFs keeps between calls (host/dos_fs_folders.h).
class FolderCache;

class DosFs {
  public:
    explicit DosFs(std::vector<DriveMapping> drives, char currentDrive = 'C');
    ~DosFs();

    // Drive table.
    bool mapped(char letter) const;
    std::filesystem::path driveRoot(char letter) const;  // empty when unmapped
    void mapDrive(char letter, std::filesystem::path root);

    // Current drive (1 = A) and the current directory of each drive, without
    // drive letter and leading backslash ("" for the root).
    int currentDrive() const;
    [[nodiscard]] int16_t setCurrentDrive(int drive);                           // 1 = A
    [[nodiscard]] int16_t currentDirectory(int drive, std::string& dir) const;  // 0 = current drive
    [[nodiscard]] int16_t changeDirectory(std::string_view dosPath);
    [[nodiscard]] int16_t makeDirectory(std::string_view dosPath);
    [[nodiscard]] int16_t removeDirectory(std::string_view dosPath);

    // Resolves a DOS path (absolute or relative to the drive's current
    // directory) to a host path. Every directory component must exist; the last
    // component may be missing when `mayNotExist` is set (then it keeps the
    // spelling it was given). Returns 0 or the DOS code (259 path not found,
    // 258 file not found, 2 drive not ready). As with DOS's own path calls, a
    // drive letter that is not mapped answers 259; only currentDirectory and
    // diskSpace report it as 271 (invalid drive).
    [[nodiscard]] int16_t resolve(std::string_view dosPath, std::filesystem::path& hostPath,
                                  bool mayNotExist = false) const;
    // resolve(dosPath, hostPath, true), for a file most likely there under
    // its own name in capitals: a look at that name alone answers, where
    // resolve() reads the names of its folder. Only a name in ASCII
    // capitals that is a valid 8.3 name is looked at so; a file of exactly
    // that spelling is the one such a name stands for (the first of its
    // case twins in host order, and no alias takes a valid name). Anything
    // else, and a name not found so, goes the way of resolve().
    [[nodiscard]] int16_t resolveOwnName(std::string_view dosPath,
                                         std::filesystem::path& hostPath) const;
    // Stops following the host folder `dir` for changes, if it does: a run
    // that holds the folder for its output keeps its names itself, and
    // would otherwise have each of its creates and renames reported to
    // this program. The next look into the folder reads it afresh.
    void forgetFolder(const std::filesystem::path& dir);

    // Directory search with DOS wildcards (* and ?) in the last component and
    // DOS's attribute rule: hidden, system and directory entries only when the
    // mask names them. Nothing matching gives 274, as does findNext at the end.
    // A search holds the entries found when it started.
    struct Search {
        std::vector<DirEntry> entries;
        size_t next = 0;
    };
    [[nodiscard]] int16_t findFirst(std::unique_ptr<Search>& state, std::string_view pattern,
                                    uint8_t attrMask, DirEntry& entry);
    [[nodiscard]] int16_t findNext(std::unique_ptr<Search>& state, DirEntry& entry);

    // A file without the owner's write permission is read-only (attribute
    // 01h): it cannot be deleted or written (261). Renaming onto an existing
    // name gives 261, onto another drive 273. Names DOS would not create (a
    // wildcard, a character such as | or +, an empty base name) give 261.
    [[nodiscard]] int16_t deleteFile(std::string_view dosPath);
    [[nodiscard]] int16_t renameFile(std::string_view oldPath, std::string_view newPath);
    [[nodiscard]] int16_t diskSpace(int drive, uint64_t& freeBytes, uint64_t& totalBytes) const;

    // New files get mode 0644 (less the umask), under the name given, unless
    // a name matching it regardless of case exists: then that file is used.
    // A file opened for writing must be a regular file: a symbolic link, a
    // device or a pipe is refused (261), never written through.
    [[nodiscard]] int16_t open(std::string_view dosPath, OpenMode mode, File& file);

    // Gives a finished file its name: renames `from` to `to` in the same
    // folder. With `replace`, a regular file
    // of that name is replaced; without, an existing name is refused (261).
    // Anything at `to` that is not a regular file is refused.
    [[nodiscard]] int16_t moveIntoPlace(std::string_view from, std::string_view to, bool replace);
    // Removes an output file before another takes its name: 0 when it is
    // gone or was never there; anything but a regular file (a link, a
    // folder) is refused (261) and left alone.
    [[nodiscard]] int16_t removeOutput(std::string_view dosPath);
    // What came of a failure with `code` on `dosPath`, in words for a
    // message: for an output (`output`) refused at a symbolic link, that it
    // is one; for 295, a full disk ("disk full: " and the system's text) or
    // the file-size limit; otherwise the system's text of the code.
    std::string failureText(std::string_view dosPath, int16_t code, bool output) const;

    // An advisory lock (flock) on a folder, held until `lock` is destroyed or
    // reset. A folder another process holds answers 288 (sharing violation).
    class FolderLock {
      public:
        FolderLock() = default;
        ~FolderLock();
        FolderLock(FolderLock&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
        FolderLock& operator=(FolderLock&& o) noexcept;
        bool held() const { return fd_ >= 0; }
        // The folder's descriptor while held.
        int fd() const { return fd_; }
        void reset();

      private:
        friend class DosFs;
        int fd_ = -1;
    };
    [[nodiscard]] int16_t lockFolder(std::string_view dosDir, FolderLock& lock);
    // The same for a host folder (one outside the drives, such as a folder
    // of workbooks).
    [[nodiscard]] static int16_t lockHostFolder(const std::filesystem::path& folder,
                                                FolderLock& lock);

    // Replaces the file's whole content through a temporary file and a rename,
    // so a failure never leaves half a file. `ownerOnly` creates it readable by
    // its owner only (files that hold the password).
    [[nodiscard]] int16_t writeWhole(std::string_view dosPath, std::string_view content,
                                     bool ownerOnly);

    // The search state the directory-search service keeps between its calls
    // (its own transfer area), so a listing can run between other file calls.
    std::unique_ptr<Search>& transferArea() { return transferArea_; }

    // The DOS directory the program reports as its own ("C:\" unless a
    // setting names another), upper case with a trailing backslash.
    const std::string& programDirectory() const { return programDir_; }
    void setProgramDirectory(std::string dosDir);

    // The DOS version this system reports (6.22); settable for tests.
    uint8_t versionMajor() const { return versionMajor_; }
    uint8_t versionMinor() const { return versionMinor_; }
    void setVersion(uint8_t major, uint8_t minor) {
        versionMajor_ = major;
        versionMinor_ = minor;
    }

  private:
    struct Drive;
    struct Resolved;
    [[nodiscard]] int16_t driveFor(int drive, const Drive*& d) const;
    [[nodiscard]] int16_t resolvePath(std::string_view dosPath, bool mayNotExist,
                                      Resolved& out) const;

    std::vector<std::unique_ptr<Drive>> drives_;  // index 0 = A
    // Listings of the folders looked into, kept while the host reports no
    // change; what they hold is invisible to callers, so const calls use it.
    std::unique_ptr<FolderCache> folders_;
    int current_ = 3;
    std::unique_ptr<Search> transferArea_;
    std::string programDir_ = "C:\\";
    uint8_t versionMajor_ = 6;
    uint8_t versionMinor_ = 22;
};

struct Settings;
// The DOS file system the settings describe: C: is the data folder, further
// drives as the settings map them, the program directory from the home setting.
std::unique_ptr<DosFs> MakeDosFs(const Settings& settings);

// The longest line a LineReader hands out whole.
inline constexpr size_t kLongestLine = size_t{1} << 20;

// Reads lines ending in CR LF or bare LF from a file, through a fixed buffer.
// A line is handed out without its line end, byte for byte as stored (NUL and
// bytes above 127 included). Lines longer than the cap are cut into pieces of
// the cap so memory never grows with the input.
class LineReader {
  public:
    explicit LineReader(File& file, size_t bufferBytes = 64 * 1024, size_t maxLine = kLongestLine);
    // Goes on where someone else stopped reading the file: `ahead` holds the
    // bytes read from it already, `eof` says the file had nothing more, and
    // `pending` is a read failure met meanwhile, reported where the reader
    // reaches it.
    LineReader(File& file, std::string_view ahead, bool eof, int16_t pending,
               size_t bufferBytes = 64 * 1024);
    // Returns false at end of file (or on a read error: see code()).
    bool next(std::string& line);
    // True once the line last returned was the last one of the file.
    bool atEnd();
    [[nodiscard]] int16_t code() const { return code_; }

  private:
    bool fill();
    File& file_;
    std::vector<char> buf_;
    size_t pos_ = 0, len_ = 0;
    size_t maxLine_;
    bool eof_ = false;
    int16_t pending_ = 0;
    int16_t code_ = 0;
};

}  // namespace host
