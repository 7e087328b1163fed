/*
 * Lowers only the soft RLIMIT_FSIZE; the hard limit stays, so an unprivileged process can raise
 * the soft one again.
 */
#include "tests/support/file_size_limit.h"

#include <sys/resource.h>

#include <csignal>

namespace tally_test {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    // Comes after the limit is restored: under default handling, a write past the limit would end
    // the process.
    std::signal(SIGXFSZ, previous_);
}

bool StopFileGrowth() {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{};
    if (::getrlimit(RLIMIT_FSIZE, &lim) != 0) return false;
    lim.rlim_cur = 0;
    return ::setrlimit(RLIMIT_FSIZE, &lim) == 0;
}

void AllowFileGrowth() {
    rlimit lim{};
    if (::getrlimit(RLIMIT_FSIZE, &lim) == 0) {
        // The earlier soft limit is not remembered; it goes up to the hard one.
        lim.rlim_cur = lim.rlim_max;
        ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    std::signal(SIGXFSZ, SIG_DFL);
}

}  // namespace tally_test
