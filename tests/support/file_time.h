// Setting the modification time of a host file, for tests of listings and
// file dates.
#pragma once

#include <filesystem>

namespace tally_test {

// Sets the modification (and access) time of a file to a local date and
// time; throws when the file's times cannot be set.
void SetLocalMtime(const std::filesystem::path& p, int year, int month, int day, int hour,
                   int minute, int second);

}  // namespace tally_test
