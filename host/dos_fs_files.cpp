// Open host files and the line reader over them.
#include "host/dos_fs_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/dos_fs.h"
#include "host/sys_calls.h"

namespace host {

namespace fs = std::filesystem;

namespace dosfs {

mode_t CurrentUmask() {
    mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

int16_t WriteAll(int fd, const void* buf, size_t n) {
    const char* p = static_cast<const char*>(buf);
    while (n > 0) {
        ssize_t w = sys::Write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return DosCodeFromErrno(errno);
        }
        if (w == 0) return DosCodeFromErrno(ENOSPC);  // nothing written: no room
        p += w;
        n -= size_t(w);
    }
    return dos::kOk;
}

}  // namespace dosfs

using dosfs::WriteAll;

// ---------------------------------------------------------------------------
// File

// A close that fails here has nobody left to tell.
File::~File() { (void)close(); }

File& File::operator=(File&& o) noexcept {
    if (this != &o) {
        (void)close();
        fd_ = o.fd_;
        o.fd_ = -1;
    }
    return *this;
}

long File::read(void* buf, size_t n, int16_t& code) {
    code = dos::kOk;
    if (fd_ < 0) {
        code = 256 + 6;  // DOS: invalid handle
        return -1;
    }
    for (;;) {
        ssize_t r = sys::Read(fd_, buf, n);
        if (r >= 0) return long(r);
        if (errno == EINTR) continue;
        code = DosCodeFromErrno(errno);
        return -1;
    }
}

int16_t File::write(const void* buf, size_t n) {
    if (fd_ < 0) return 256 + 6;  // DOS: invalid handle
    return WriteAll(fd_, buf, n);
}

int16_t File::writeAt(const void* buf, size_t n, uint64_t offset) {
    if (fd_ < 0) return 256 + 6;
    const char* p = static_cast<const char*>(buf);
    while (n > 0) {
        const ssize_t w = sys::Pwrite(fd_, p, n, off_t(offset));
        if (w < 0) return DosCodeFromErrno(errno);
        if (w == 0) return DosCodeFromErrno(ENOSPC);  // nothing written: no room
        p += w;
        n -= size_t(w);
        offset += uint64_t(w);
    }
    return dos::kOk;
}

long File::readAt(void* buf, size_t n, uint64_t offset, int16_t& code) {
    code = dos::kOk;
    if (fd_ < 0) {
        code = 256 + 6;  // DOS: invalid handle
        return -1;
    }
    const ssize_t r = sys::Pread(fd_, buf, n, off_t(offset));
    if (r >= 0) return long(r);
    code = DosCodeFromErrno(errno);
    return -1;
}

int16_t File::syncFileSystem() {
    if (fd_ < 0) return 256 + 6;
    return sys::Syncfs(fd_) == 0 ? dos::kOk : DosCodeFromErrno(errno);
}

int16_t File::sync() {
    if (fd_ < 0) return 256 + 6;
    return sys::Fsync(fd_) == 0 ? dos::kOk : DosCodeFromErrno(errno);
}

int16_t File::truncate(uint64_t size) {
    if (fd_ < 0) return 256 + 6;
    return sys::Ftruncate(fd_, off_t(size)) == 0 ? dos::kOk : DosCodeFromErrno(errno);
}

int16_t File::size(uint64_t& bytes) const {
    struct stat st;
    if (fd_ < 0) return 256 + 6;
    if (sys::Fstat(fd_, &st) != 0) return DosCodeFromErrno(errno);
    bytes = uint64_t(st.st_size);
    return dos::kOk;
}

int16_t File::close() {
    if (fd_ < 0) return dos::kOk;
    int r = sys::Close(fd_);
    fd_ = -1;
    // The descriptor is gone even when close reports an error (EINTR included).
    return (r == 0 || errno == EINTR) ? dos::kOk : DosCodeFromErrno(errno);
}

// ---------------------------------------------------------------------------
// LineReader

LineReader::LineReader(File& file, size_t bufferBytes, size_t maxLine)
    : file_(file), buf_(std::max<size_t>(bufferBytes, 2)), maxLine_(std::max<size_t>(maxLine, 1)) {}

LineReader::LineReader(File& file, std::string_view ahead, bool eof, int16_t pending,
                       size_t bufferBytes)
    : file_(file),
      buf_(ahead.size() + std::max<size_t>(bufferBytes, 2)),
      len_(ahead.size()),
      maxLine_(kLongestLine),
      eof_(eof),
      pending_(pending) {
    std::memcpy(buf_.data(), ahead.data(), ahead.size());
}

// Moves what is left to the front of the buffer and reads more behind it.
// Returns false when nothing more could be read (end of file or an error).
bool LineReader::fill() {
    if (eof_) {
        if (pending_ != dos::kOk) code_ = pending_;
        pending_ = dos::kOk;
        return false;
    }
    if (pos_ > 0) {
        std::memmove(buf_.data(), buf_.data() + pos_, len_ - pos_);
        len_ -= pos_;
        pos_ = 0;
    }
    if (len_ == buf_.size()) return true;
    int16_t code = dos::kOk;
    long n = file_.read(buf_.data() + len_, buf_.size() - len_, code);
    if (n <= 0) {
        eof_ = true;
        if (n < 0) code_ = code;
        return false;
    }
    len_ += size_t(n);
    return true;
}

bool LineReader::next(std::string& line) {
    // The usual line: its line end is in the buffer already, within the cap,
    // and it is taken in one search. The loop below handles the rest: a line
    // that runs past the buffer (read further), past the cap (cut) or to the
    // end of the file without a line end.
    if (pos_ < len_) {
        const char* start = buf_.data() + pos_;
        const void* lf = std::memchr(start, '\n', std::min(maxLine_, len_ - pos_));
        if (lf != nullptr) {
            size_t n = size_t(static_cast<const char*>(lf) - start);
            pos_ += n + 1;
            if (n != 0 && start[n - 1] == '\r') --n;
            line.assign(start, n);
            return code_ == dos::kOk;
        }
    }
    line.clear();
    auto ensure = [this](size_t want) {
        while (len_ - pos_ < want) {
            if (!fill()) return false;
        }
        return true;
    };
    if (!ensure(1)) return false;
    for (;;) {
        if (!ensure(1)) break;  // a last line without a line end
        char c = buf_[pos_];
        if (c == '\n') {
            ++pos_;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            break;
        }
        if (line.size() >= maxLine_) {
            // Cut here; a line end right at the cut belongs to this piece.
            if (c == '\r' && ensure(2) && buf_[pos_ + 1] == '\n') pos_ += 2;
            break;
        }
        size_t take = std::min(maxLine_ - line.size(), len_ - pos_);
        const char* start = buf_.data() + pos_;
        const void* lf = std::memchr(start, '\n', take);
        if (lf != nullptr) take = size_t(static_cast<const char*>(lf) - start);
        line.append(start, take);
        pos_ += take;
    }
    return code_ == dos::kOk;
}

bool LineReader::atEnd() {
    while (len_ == pos_) {
        if (!fill()) return true;
    }
    return false;
}

}  // namespace host
