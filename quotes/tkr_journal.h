// Output that a run which dies leaves as it was.
//
// A new TKR or PRN file is written under a temporary name in its folder and
// renamed into place when the table is finished. Before lines are
// appended to an existing TKR file its size goes into the journal of its
// folder, made durable first; when the issue finishes the entry is cleared,
// when it does not the file is cut back to that size. A run that dies leaves
// the journal and perhaps temporaries: RecoverTkrFolder undoes both before
// the folder is used again. None of these names match *.TKR or *.PRN.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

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

// The journal of one TKR folder during a run: an entry for each file being
// appended to, with its size before. Each writer of the run has a slot of
// its own (0 when there is one), so several files may be appended to at
// once; a slot holds at most one entry. The calls may come from several
// threads.
class TkrJournal {
  public:
    TkrJournal() = default;
    TkrJournal(const TkrJournal&) = delete;
    TkrJournal& operator=(const TkrJournal&) = delete;
    // Removes the journal file.
    ~TkrJournal() { close(); }

    // Records that `dosPath` held `size` bytes. Not synced: a process that
    // dies leaves it to the next run all the same (see ProcessFiles).
    int16_t record(host::OutputFolders& out, std::string_view dosPath, uint64_t size, int slot = 0);
    // The slot's entry is done with (the issue finished, or its file was cut
    // back).
    void clear(int slot = 0);
    // The slots a journal file holds at most.
    static constexpr int kSlots = 32;
    // Removes the journal file, as at the end of a run.
    void close();

  private:
    void closeFile();

    std::mutex mutex_;  // the journal file's opening and closing
    host::OutputFolders* out_ = nullptr;
    std::string path_;  // of the journal file, while there is one
    // Kept open, and written over in place: a file cut to nothing and
    // written again is flushed at once by some file systems (ext4).
    host::File file_;
};

// Puts a TKR folder back after a run that died: each file named in its
// journal is cut back to the size recorded, and the journal and every temporary of
// the folder (TKR and PRN) are removed. Returns 0, or the code of what
// failed with `failedPath` naming the file.
int16_t RecoverFolder(host::DosFs& fs, std::string_view folder, std::string& failedPath);

}  // namespace quotes
