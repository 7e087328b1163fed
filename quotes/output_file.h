// A file the engine writes, through one large buffer: one write call per
// buffer, not per line. The first failure is kept, and nothing more is
// written after it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/dos_fs.h"

namespace quotes {

class OutputFile {
  public:
    static constexpr size_t kBufferBytes = 64 * 1024;

    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Opens `dosPath` in `mode` (CreateTruncate or Append). Returns 0 or the
    // DOS result code.
    int16_t open(host::DosFs& fs, std::string_view dosPath, host::OpenMode mode);
    bool isOpen() const { return file_.isOpen(); }
    const std::string& path() const { return path_; }

    void write(std::string_view text) {
        if (failure_ != 0) return;
        buffer_.append(text);
        if (buffer_.size() >= kBufferBytes) flush();
    }
    // The text and a CR LF.
    void writeLine(std::string_view text) {
        write(text);
        write("\r\n");
    }

    // Writes out what is buffered and closes. Returns 0 or the first failure.
    int16_t close();
    // First write or close failure, 0 while there is none.
    int16_t failure() const { return failure_; }

  private:
    void flush();
    host::File file_;
    std::string path_;
    std::string buffer_;
    int16_t failure_ = 0;
};

}  // namespace quotes
