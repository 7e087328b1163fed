// Output that a run which dies leaves as it was.
//
// A new TKR or PRN file is written under a temporary name in its folder and
// renamed into place when the table is finished. Before lines are
// appended to an existing TKR file its size goes into the journal of its
// folder. The record is written, not synced: a process that dies leaves it
// for the next writer all the same, which cuts the file back to that size.
// An entry outlives its issue until what the run wrote has been made durable
// (TkrJournal::sync), so that after a power cut no issue is left in part;
// its release is made durable before the run says it is done, so that no
// stale entry comes back to cut a finished issue away. A journal that still
// holds an entry (a cut-back that failed) stays when its run ends.
// RecoverFolder undoes journal and temporaries before the folder is used
// again. None of these names match *.TKR or *.PRN.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos_fs.h"
#include "host/output_folder.h"

namespace quotes {

inline constexpr std::string_view kJournalName = "TKRJRNL.$$$";
inline constexpr std::string_view kTkrTemporaryExtension = ".TK$";
inline constexpr std::string_view kPrnTemporaryExtension = ".PR$";

// The folder part of a DOS path, backslash included: "C:\TKR\" for
// "C:\TKR\IBM.TKR".
std::string_view FolderOf(std::string_view dosPath);

// The path with its extension replaced: ("C:\TKR\IBM.TKR", ".TK$") gives
// "C:\TKR\IBM.TK$".
std::string WithExtension(std::string_view dosPath, std::string_view extension);

// The journal's records: each names a file of the folder and its size
// before an append, in a record of kJournalRecordBytes.
inline constexpr size_t kJournalRecordBytes = 128;
std::string JournalRecord(std::string_view name, uint64_t size);
// Reads one record; false when it names nothing (blank, cut short by a
// crash, not a journal of this program, or a name with a folder in it).
[[nodiscard]] bool ParseJournalRecord(std::string_view record, std::string& name, uint64_t& size);

// The journal of one TKR folder during a run: an entry for each file being
// appended to, with its size before. Several writers may append at once,
// from several threads; each entry is its own.
class alignas(64) TkrJournal {
  public:
    // `syncBatch`: the entries done with that start a sync by themselves.
    explicit TkrJournal(int syncBatch = kSyncBatch) : syncBatch_(syncBatch) {}
    TkrJournal(const TkrJournal&) = delete;
    TkrJournal& operator=(const TkrJournal&) = delete;
    // Ends the journal as close() does; a failure is not reported.
    ~TkrJournal() { (void)close(); }

    // Records that `dosPath` held `size` bytes; `entry` is the entry's
    // number, for done(). Returns 0 or the code (`failedPath` is then the
    // journal's own path).
    [[nodiscard]] int16_t record(host::OutputFolders& out, std::string_view dosPath, uint64_t size,
                                 int& entry);
    // The entry's work is over: the issue finished, or its file was cut
    // back. The entry is released by the next sync(), which comes by itself
    // once the batch of entries waits.
    void done(int entry);
    static constexpr int kSyncBatch = 8192;  // a journal of 1 MB
    // Makes everything written to the folder's file system durable, then
    // releases the entries done with, durably. Returns 0 or the code of the
    // first failure (since the last call); the entries stay then.
    [[nodiscard]] int16_t sync();
    // The end of the run: sync(), then the journal file removed unless an
    // entry stays in it. Returns 0 or the first failure.
    [[nodiscard]] int16_t close();
    // The journal's DOS path ("C:\TKR\TKRJRNL.$$$") once it has one.
    std::string path() const;

  private:
    enum class Entry { Free, Open, Done };
    [[nodiscard]] int16_t syncLocked();
    [[nodiscard]] int16_t closeLocked();

    mutable std::mutex mutex_;
    host::OutputFolders* out_ = nullptr;
    std::string path_;  // of the journal file, while there is one
    // Kept open, and written over in place: a file cut to nothing and
    // written again is flushed at once by some file systems (ext4).
    host::File file_;
    std::vector<Entry> entries_;
    const int syncBatch_;
    int waiting_ = 0;          // entries done with, not yet released
    int16_t syncFailure_ = 0;  // of a sync that came by itself
};

// Puts a TKR folder back after a run that died: each file named in its
// journal is cut back to the size recorded, and the journal and every temporary of
// the folder (TKR and PRN, and those of whole-file writes whose writer has
// ended) are removed. The journal goes only once every cut-back succeeded.
// Returns 0, or the code of what failed with `failedPath` naming the file.
[[nodiscard]] int16_t RecoverFolder(host::DosFs& fs, std::string_view folder,
                                    std::string& failedPath);

}  // namespace quotes
