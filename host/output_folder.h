// The folders a run writes its output into, held for the whole run.
//
// A run makes thousands of files in one or two folders. Resolved afresh,
// every file's DOS path costs a look at each folder on the way and at the
// name itself. A held folder is resolved once and kept open by a
// descriptor; its DOS names are read once and from then on kept up to date
// by the run's own creates, renames and removes, so that a file call is the
// one system call it needs, made relative to the folder's descriptor. The
// calls themselves make the checks a look at the name used to: O_NOFOLLOW
// refuses a link, O_EXCL and a no-replace rename a name that appeared
// meanwhile.
//
// Whatever the kept names cannot answer (a name that appeared or vanished
// behind the run's back, a path outside the held folders, a file system
// without the calls) goes the general way, through the DosFs, and the
// folder's names are read again; a folder that cannot be read again is let
// go, and the rest of the run takes the general way. The calls answer as
// DosFs's calls of the same names do, with one exception noted at open().
//
// An OutputFolders keeps no state beyond itself. Several threads may make its
// file calls at once (the writers of a run), never two on one name: a call
// locks the folder it works in, letting it go for the system call itself,
// and the DosFs it falls back to is used by one call at a time (and by no
// other thread meanwhile). hold() and release() are not called while file
// calls are under way.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/dos_fs.h"
#include "host/spin.h"

namespace host {

// A lock held while a call looks up and updates the kept names of a folder
// (not during its system call): one that finds it taken tries again for a
// few microseconds before it sleeps, since a sleep and a wake cost more than
// the wait.
class BriefLock {
  public:
    void lock() {
        if (!SpinFor([&] { return mutex_.try_lock(); }, kSpinTime)) mutex_.lock();
    }
    bool try_lock() { return mutex_.try_lock(); }
    void unlock() { mutex_.unlock(); }

  private:
    static constexpr std::chrono::microseconds kSpinTime{10};
    std::mutex mutex_;
};

class alignas(64) OutputFolders {
  public:
    explicit OutputFolders(DosFs& fs);
    ~OutputFolders();
    OutputFolders(const OutputFolders&) = delete;
    OutputFolders& operator=(const OutputFolders&) = delete;

    DosFs& dosFs() const { return fs_; }

    // Holds a folder ("C:\TKR\", as the run's paths spell it) for the calls
    // below. Returns 0, or the code that kept it from being held (the calls
    // then take the general way for it, and meet the same code there).
    [[nodiscard]] int16_t hold(std::string_view dosDir);
    bool holds(std::string_view dosDir) const;
    // Lets every folder go.
    void release();

    // The file-existence service: 0 when anything of that name exists (any
    // kind of directory entry), else the code.
    [[nodiscard]] int16_t exists(std::string_view dosPath);

    // DosFs::open. With `size`, a file opened for writing gives its size (of
    // the open descriptor). In a held folder, an Append to a name that was
    // there and has gone since gives 258 (file not found), where the general
    // way would make an empty file of that name.
    [[nodiscard]] int16_t open(std::string_view dosPath, OpenMode mode, File& file,
                               uint64_t* size = nullptr);
    // DosFs::moveIntoPlace.
    [[nodiscard]] int16_t moveIntoPlace(std::string_view from, std::string_view to, bool replace);
    // DosFs::removeOutput.
    [[nodiscard]] int16_t removeOutput(std::string_view dosPath);
    // DosFs::deleteFile.
    [[nodiscard]] int16_t deleteFile(std::string_view dosPath);
    // A finished file takes the place of one of its name: removeOutput(to),
    // then moveIntoPlace(from, to, false). A name that appeared behind the
    // run's back is removed as one that was there all along.
    [[nodiscard]] int16_t replaceOutput(std::string_view from, std::string_view to);

    // While on, a file that replaceOutput() renames another over in a held
    // folder is kept open across the rename (when it can be opened) and let
    // go by letGoReplaced(): the system frees its pages then, on the thread
    // that calls that, not in the rename. At most kKeptReplaced are kept;
    // beyond, the oldest is let go at once. Off lets go of every one kept.
    void keepReplaced(bool on);
    void letGoReplaced();
    static constexpr size_t kKeptReplaced = 256;

  private:
    struct Folder;
    // The held folder `dosPath` is directly in, and its last component; null
    // when there is none (or the name is one for the general way).
    Folder* folderOf(std::string_view dosPath, std::string_view& name) const;
    // Reads a folder's names again after something unexpected; lets it go
    // (and sets `f` to null) when that fails.
    void reload(Folder*& f);
    void drop(Folder* f);
    // Locks the folder; sets `f` to null (and locks nothing) when there is
    // none or it has been let go.
    std::unique_lock<BriefLock> locked(Folder*& f);
    std::pair<std::unique_lock<BriefLock>, std::unique_lock<BriefLock>> lockedBoth(Folder*& f,
                                                                                   Folder*& g);
    // A call of the DosFs, one at a time.
    template <typename Call>
    auto general(Call call) {
        const std::lock_guard<std::mutex> lock(general_);
        return call();
    }

    // The calls in a held folder, with its lock held (and let go for the
    // system call itself).
    [[nodiscard]] int16_t openIn(Folder*& f, std::unique_lock<BriefLock>& lock,
                                 std::string_view dosPath, std::string_view name, OpenMode mode,
                                 File& file, uint64_t* size);
    [[nodiscard]] int16_t removeIn(Folder*& f, std::unique_lock<BriefLock>& lock,
                                   std::string_view dosPath, std::string_view name, bool deleting);
    [[nodiscard]] int16_t renameIn(Folder*& f, std::unique_lock<BriefLock>& lock,
                                   std::string_view from, std::string_view to,
                                   std::string_view fromName, std::string_view toName,
                                   bool removeFirst);

    bool holdsLocked(std::string_view dosDir) const;

    DosFs& fs_;
    mutable std::mutex mutex_;  // of folders_, for hold() and release()
    std::mutex general_;
    std::vector<std::unique_ptr<Folder>> folders_;
    std::atomic<bool> keepReplaced_{false};
    std::mutex keptMutex_;
    std::vector<int> kept_;  // descriptors of replaced files, oldest first
};

}  // namespace host
