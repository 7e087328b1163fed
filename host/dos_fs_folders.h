// Private to the DOS file system (dos_fs*.cpp): the listings of host folders
// under their DOS names, kept between calls, and the lookup of a name in them.
#pragma once

#include <sys/inotify.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace host {

class FolderCache;

namespace dosfs {

struct HostEntry {
    std::string host;
    std::string dos;
    bool isDir = false;
    bool haveStat = false;  // `st` holds the entry's stat() already
    struct stat st {};
};

inline bool IsListable(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode); }

inline bool HasWildcard(std::string_view s) {
    return s.find_first_of("*?") != std::string_view::npos;
}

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

// Reads a host folder (`path` relative to the folder `at`) into a listing.
// `hasLinks` tells whether it holds symbolic links; `links`, when given,
// gets the host names of those that are listed. Returns 0 or a DOS code.
[[nodiscard]] int16_t ReadFolder(int at, const char* path, Listing& out, bool& hasLinks,
                                 std::vector<std::string>* links = nullptr);

// Finds the host entry a DOS path component names in a host folder: its DOS
// name (plain or alias), else the host name regardless of case. Returns 0,
// 258 when there is none, or the folder's listing error.
[[nodiscard]] int16_t Lookup(FolderCache& folders, const std::filesystem::path& dir,
                             std::string_view component, HostEntry& found);

}  // namespace dosfs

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
    [[nodiscard]] int16_t list(const std::filesystem::path& dir, const dosfs::Listing*& out);
    // Stops keeping the folder at `dir`, if it is kept: the next list() of
    // it reads it afresh.
    void forget(const std::filesystem::path& dir);

  private:
    struct Folder {
        int fd = -1;            // the folder itself (O_PATH); reports are checked against it
        int watch = -1;         // its inotify watch
        struct stat st {};      // as seen when the listing was last handed out
        bool stale = true;      // to be read again before use
        bool reported = false;  // reports applied since `st` was taken
        bool hasLinks = false;
        uint64_t lastUse = 0;
        dosfs::Listing listing;
    };
    static constexpr size_t kMaxFolders = 16;
    // Entries coming and going. A folder moved elsewhere keeps its entries
    // (listings go by the folder's identity, not its path), and one deleted
    // is never found again under a path.
    static constexpr uint32_t kWatchMask =
        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

    Folder* find(const struct stat& st);
    Folder* keep(const std::filesystem::path& dir, const struct stat& st);
    void drop(Folder* f);
    void applyReports();
    void apply(const struct inotify_event& ev);
    void update(Folder& f, const char* name);

    int notify_ = -1;
    bool notifyFailed_ = false;
    uint64_t uses_ = 0;
    std::vector<std::unique_ptr<Folder>> folders_;
    dosfs::Listing scratch_;  // a folder that is not kept
};

}  // namespace host
