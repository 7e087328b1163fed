// A temporary folder for tests, removed with everything in it at the end.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tally_test {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes a file below the folder (making the folders on its way) and
    // returns its path.
    std::filesystem::path write(const std::filesystem::path& rel, std::string_view content) const;
    std::filesystem::path mkdir(const std::filesystem::path& rel) const;
    // The content of a file below the folder ("" when it is missing).
    std::string read(const std::filesystem::path& rel) const;
    bool exists(const std::filesystem::path& rel) const;

  private:
    std::filesystem::path path_;
};

}  // namespace tally_test
