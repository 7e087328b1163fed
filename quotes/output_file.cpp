/*
 * Collects text in memory and passes it to the file in large blocks. Everything written ends in
 * writeOut, which keeps the first failure code. After that the buffer is no longer written, and
 * sync and close return that code until the next open clears it.
 */
#include "quotes/output_file.h"

namespace quotes {

// A failure here has nobody left to tell: the owner closes first.
OutputFile::~OutputFile() { (void)close(); }

int16_t OutputFile::open(host::DosFs& fs, std::string_view dosPath, host::OpenMode mode) {
    (void)close();
    path_.assign(dosPath);
    failure_ = 0;
    used_ = 0;
    wroteOut_ = false;
    return fs.open(dosPath, mode, file_);
}

int16_t OutputFile::open(host::OutputFolders& out, std::string_view dosPath, host::OpenMode mode,
                         uint64_t* size) {
    (void)close();
    path_.assign(dosPath);
    failure_ = 0;
    used_ = 0;
    wroteOut_ = false;
    return out.open(dosPath, mode, file_, size);
}

void OutputFile::writeOut(const char* data, size_t size) {
    if (size == 0 || !file_.isOpen()) return;
    // Set before the write, since even a failed one may leave bytes behind, and dropUnwritten must
    // then refuse.
    wroteOut_ = true;
    const int16_t code = file_.write(data, size);
    if (code != 0 && failure_ == 0) failure_ = code;
}

void OutputFile::flush() {
    writeOut(buffer_.get(), used_);
    used_ = 0;
}

void OutputFile::writeLarge(std::string_view text) {
    flush();
    if (failure_ != 0) return;
    // With 60000 bytes buffered, a text of 10000 exceeds the capacity of 69632; after the flush it
    // is simply appended.
    if (text.size() >= kBufferBytes) {
        writeOut(text.data(), text.size());
    } else {
        append(text);
    }
}

int16_t OutputFile::sync() {
    if (!file_.isOpen()) return failure_;
    if (failure_ == 0) flush();
    if (failure_ != 0) return failure_;
    if (const int16_t code = file_.sync(); code != 0) failure_ = code;
    return failure_;
}

int16_t OutputFile::truncate(uint64_t size) {
    used_ = 0;
    if (!file_.isOpen()) return 256 + 6;  // DOS: invalid handle
    return file_.truncate(size);
}

int16_t OutputFile::close() {
    if (!file_.isOpen()) {
        used_ = 0;
        return failure_;
    }
    if (failure_ == 0) flush();
    used_ = 0;
    // Closed even after a failed write, whose code is still the one returned.
    const int16_t code = file_.close();
    if (code != 0 && failure_ == 0) failure_ = code;
    return failure_;
}

}  // namespace quotes
