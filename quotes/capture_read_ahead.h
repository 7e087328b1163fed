// Several LOG files read in their order, the small ones ahead of their turn
// on other threads (quotes/parallel_capture.h reads one file in pieces).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "quotes/proclogs.h"

namespace quotes {

// Several LOG files, read in their order. While the calling thread commits
// one, the other jobs read the next few files of up to 1 MB (2 MB when four
// of them and more read) ahead, each whole, as the last piece of a file is
// read; each is committed in its turn, its files opened then, so they get
// exactly what one reader gives. With three jobs and more the files
// committed in turn are written on writer threads (quotes/output_thread.h),
// the same from file to file; with two, on the calling thread. A larger
// file of a few megabytes is read straight through in its turn on the
// calling thread; a larger one still by ReadCaptureFile, and none after it
// is read ahead before then. Only the opening and reading of the files read
// ahead come sooner, on the calling thread; whatever fails there is
// reported in the file's turn.
class CaptureReadAhead {
  public:
    CaptureReadAhead(Engine& engine, const std::vector<std::string>& paths);
    ~CaptureReadAhead();
    CaptureReadAhead(const CaptureReadAhead&) = delete;
    CaptureReadAhead& operator=(const CaptureReadAhead&) = delete;

    // Reads paths[index] as ProcessCaptureFile does. The files are taken in
    // order, each once.
    void process(size_t index);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Of the files taken by the last CaptureReadAhead made on this thread, those
// that were read ahead on another thread, for tests.
int LastFilesReadAhead();

}  // namespace quotes
