// The file-size limit of the process as a stand-in for a full disk: every
// write that would grow a file fails (EFBIG) while it is in effect.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace tally_test {

// Files may grow to `bytes` and no further while it lives (SIGXFSZ ignored);
// the limit and the signal's handling before it come back afterwards.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
    void (*previous_)(int) = nullptr;
};

// Lets no file grow (SIGXFSZ ignored, so the write fails instead of ending
// the process). False when the limit cannot be set here.
bool StopFileGrowth();
// Lifts the limit again and gives SIGXFSZ back its default.
void AllowFileGrowth();

}  // namespace tally_test
