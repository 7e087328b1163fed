// A file the engine writes, through one large buffer: one write call per
// buffer, not per line. The first failure is kept, and nothing more is
// written after it.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "host/dos_fs.h"
#include "host/output_folder.h"

namespace quotes {

class OutputFile {
  public:
    // The buffer is written out once it holds this much.
    static constexpr size_t kBufferBytes = 64 * 1024;

    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Opens `dosPath` in `mode` (CreateTruncate or Append). Returns 0 or the
    // DOS result code.
    [[nodiscard]] int16_t open(host::DosFs& fs, std::string_view dosPath, host::OpenMode mode);
    // The same through the run's output folders; with `size`, the size of
    // the file opened.
    [[nodiscard]] int16_t open(host::OutputFolders& out, std::string_view dosPath,
                               host::OpenMode mode, uint64_t* size = nullptr);
    bool isOpen() const { return file_.isOpen(); }
    const std::string& path() const { return path_; }

    void write(std::string_view text) {
        if (failure_ != 0) return;
        if (text.size() > kCapacity - used_) return writeLarge(text);
        append(text);
        if (used_ >= kBufferBytes) flush();
    }
    // The text and a CR LF. A line that fits the buffer (nearly every one)
    // is copied in one step.
    void writeLine(std::string_view text) {
        if (failure_ != 0) return;
        if (text.size() + 2 > kCapacity - used_) {
            writeLarge(text);
            return write("\r\n");
        }
        append(text);
        append("\r\n");
        if (used_ >= kBufferBytes) flush();
    }

    // The bytes that go in behind what is buffered before a write out is due.
    size_t roomBeforeWriteOut() const { return kBufferBytes - used_; }
    // Text shorter than that room, taken as it is (no write out is due).
    void appendWithinRoom(const char* data, size_t n) {
        if (failure_ != 0 || n == 0) return;
        std::memcpy(buffer_.get() + used_, data, n);
        used_ += n;
    }

    // Writes out what is buffered and makes it durable. Returns 0 or the
    // first failure.
    [[nodiscard]] int16_t sync();
    // Drops what is buffered and cuts the file back to `size` bytes.
    [[nodiscard]] int16_t truncate(uint64_t size);
    // Drops what is buffered when nothing has been written out yet, which
    // leaves the file as it was opened; false (and nothing dropped) once
    // something has, or after a failure.
    bool dropUnwritten() {
        if (wroteOut_ || failure_ != 0) return false;
        used_ = 0;
        return true;
    }
    // The size of the open file as written so far (the buffer not counted).
    [[nodiscard]] int16_t size(uint64_t& bytes) const { return file_.size(bytes); }

    // Writes out what is buffered and closes. Returns 0 or the first failure.
    [[nodiscard]] int16_t close();
    // First write or close failure, 0 while there is none.
    [[nodiscard]] int16_t failure() const { return failure_; }

  private:
    // Room beyond kBufferBytes, so that a line seldom has to wait for a write.
    static constexpr size_t kCapacity = kBufferBytes + 4096;

    void append(std::string_view text) {
        if (text.empty()) return;  // an empty view may have no data at all
        std::memcpy(buffer_.get() + used_, text.data(), text.size());
        used_ += text.size();
    }
    // A text that does not fit behind what is buffered.
    void writeLarge(std::string_view text);
    void writeOut(const char* data, size_t size);
    void flush();

    host::File file_;
    std::string path_;
    std::unique_ptr<char[]> buffer_ = std::make_unique<char[]>(kCapacity);
    size_t used_ = 0;
    bool wroteOut_ = false;  // something went to the file since it was opened
    int16_t failure_ = 0;
};

}  // namespace quotes
