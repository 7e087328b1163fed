// Files the user keeps are replaced whole: the new content goes to a
// temporary file in the same folder, which is then renamed over the old one,
// so the file is at every moment either as it was or complete; the rename is
// synced with its folder. A symbolic link, or anything that is not a regular
// file, is never written. The temporary carries its writer's mark
// (host/temporaries.h), so that the next writer of the folder removes one
// left by a writer that died. The calls go through host/sys_calls.h.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace host {

class ReplacementFile {
  public:
    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    // Removes the temporary file unless it was committed.
    ~ReplacementFile();

    // Creates the temporary file beside `target`. False, with a message that
    // names the file, when the target is a symbolic link or not a regular
    // file, or the temporary file cannot be created. With `ownerOnly` the
    // new file is readable by its owner only, whatever the old one was.
    [[nodiscard]] bool open(const std::filesystem::path& target, std::string& error,
                            bool ownerOnly = false);

    // Hands the temporary file to a writer that writes by name (and may
    // replace the file there): nothing more is written through write().
    const std::filesystem::path& handOver();

    [[nodiscard]] bool write(std::string_view data, std::string& error);

    // Flushes the content to the disk and renames the temporary file to the
    // target. The new file has the old one's permissions (0644 less the
    // umask for a new file).
    [[nodiscard]] bool commit(std::string& error);

  private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    bool committed_ = false;
};

// Replaces (or creates) `target` with `content` through a ReplacementFile.
[[nodiscard]] bool ReplaceFileContent(const std::filesystem::path& target, std::string_view content,
                                      std::string& error, bool ownerOnly = false);

// Reads a whole file; false with a message naming it.
[[nodiscard]] bool ReadWholeFile(const std::filesystem::path& file, std::string& content,
                                 std::string& error);

}  // namespace host
