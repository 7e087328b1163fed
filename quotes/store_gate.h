// The one way into the price store and the listings beside it.
//
// Every writer of TKR files (the processing runs, the CSV import, the tidy,
// delete and rename of TKR files) and of listings goes through a StoreGate:
// it takes the lock of each folder it writes (one per folder, whatever the
// spelling: the TKR and PRN folders may be one), puts the folder back after
// a writer that died in it (its journal rolled back, its temporaries
// removed), writes through host::DosFs and the folder's journal, and makes
// what it wrote durable before it says it is done (sync()).
//
// A second writer of a folder is refused at once with the folder named
// (kSharingViolation): it does not wait, so that a scheduled job never
// hangs behind another, and the user is told what holds the folder.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos_fs.h"

namespace quotes {

class StoreGate {
  public:
    explicit StoreGate(host::DosFs& fs) : fs_(fs) {}
    StoreGate(const StoreGate&) = delete;
    StoreGate& operator=(const StoreGate&) = delete;

    // Takes a folder of the store ("C:\TKR\"): locked, and put back after a
    // writer that died in it (RecoverFolder). A folder this gate holds
    // already is taken once. Returns 0; kSharingViolation when another
    // writer holds it; or the code of the lock or recovery that failed
    // (`recovering` says which). `failedPath` names the folder or file then.
    [[nodiscard]] int16_t take(std::string_view dosFolder, std::string& failedPath,
                               bool& recovering);
    [[nodiscard]] int16_t take(std::string_view dosFolder, std::string& failedPath) {
        bool recovering = false;
        return take(dosFolder, failedPath, recovering);
    }
    // The same for a host folder of listings (workbooks, CSV listings):
    // locked, and the temporaries of writers that died removed.
    [[nodiscard]] int16_t takeHostFolder(const std::filesystem::path& folder,
                                         std::string& failedPath);
    // Whether a folder is held (by DOS path, as given to take()).
    bool holds(std::string_view dosFolder) const;

    // Makes everything written into the folders taken durable: one syncfs
    // for each file system they are on. Returns 0, or the code with
    // `failedPath` naming the folder.
    [[nodiscard]] int16_t sync(std::string& failedPath);

  private:
    struct Held {
        std::string name;  // as given to take(), or the host path
        dev_t device = 0;
        ino_t inode = 0;
        host::DosFs::FolderLock lock;
    };
    // Locks the folder unless it is held already; `fresh` says it was not.
    [[nodiscard]] int16_t lock(const std::filesystem::path& host, std::string name, bool& fresh);

    host::DosFs& fs_;
    std::vector<Held> held_;
};

}  // namespace quotes
