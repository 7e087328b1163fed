#include "quotes/output_file.h"

namespace quotes {

OutputFile::~OutputFile() { close(); }

int16_t OutputFile::open(host::DosFs& fs, std::string_view dosPath, host::OpenMode mode) {
    close();
    path_.assign(dosPath);
    failure_ = 0;
    buffer_.clear();
    if (buffer_.capacity() < kBufferBytes + 4096) buffer_.reserve(kBufferBytes + 4096);
    return fs.open(dosPath, mode, file_);
}

void OutputFile::flush() {
    if (buffer_.empty() || !file_.isOpen()) {
        buffer_.clear();
        return;
    }
    const int16_t code = file_.write(buffer_.data(), buffer_.size());
    buffer_.clear();
    if (code != 0 && failure_ == 0) failure_ = code;
}

int16_t OutputFile::close() {
    if (!file_.isOpen()) {
        buffer_.clear();
        return failure_;
    }
    if (failure_ == 0) flush();
    buffer_.clear();
    const int16_t code = file_.close();
    if (code != 0 && failure_ == 0) failure_ = code;
    return failure_;
}

}  // namespace quotes
