/*
 * Converts a local wall-clock time to whole seconds since the epoch and sets it as both access and
 * modification time of a file.
 */
#include "tests/support/file_time.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <stdexcept>

namespace tally_test {

void SetLocalMtime(const std::filesystem::path& p, int year, int month, int day, int hour,
                   int minute, int second) {
    struct tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Lets mktime decide from the time zone whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = ::mktime(&tm);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    if (::utimensat(AT_FDCWD, p.c_str(), times, 0) != 0) {
        throw std::runtime_error("cannot set the time of " + p.string());
    }
}

}  // namespace tally_test
