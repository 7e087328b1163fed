// The first printer port over a host sink: a file, or a command (the print
// spooler, or one the user named) that reads the listing on its standard input.
//
// Bytes are handed to the sink a line at a time (a line ends with LF or FF),
// so a line that fails is not half sent: the caller sends it again after the
// printer dialog. A sink that fails is closed and opened afresh at the next
// status query, as a printer is after the user has seen to it.
#include "host/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string_view>

#include "host/settings.h"
#include "host/spawn.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// What an idle, ready printer reports.
constexpr uint8_t kReady = lpt::kNotBusy | lpt::kSelected;
constexpr size_t kChunk = 4096;

// Host failures as printer status bits.
uint8_t StatusFromErrno(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return lpt::kOutOfPaper;
        case ETIMEDOUT:
            return lpt::kTimeOut;
        default:
            return lpt::kIoError;
    }
}

// Where printed bytes go. Errors are errno values, 0 for success.
class Sink {
  public:
    virtual ~Sink() = default;
    virtual bool isOpen() const = 0;
    virtual int open() = 0;
    virtual int write(const char* p, size_t n) = 0;
    // End of a listing.
    virtual int finish() = 0;
    // After a failure: drop the sink without waiting for it.
    virtual void abandon() = 0;
};

class FileSink : public Sink {
  public:
    explicit FileSink(fs::path path) : path_(std::move(path)) {}
    ~FileSink() override { abandon(); }

    bool isOpen() const override { return fd_ >= 0; }

    int open() override {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        return fd_ < 0 ? errno : 0;
    }

    int write(const char* p, size_t n) override {
        while (n > 0) {
            ssize_t w = ::write(fd_, p, n);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return errno;
            if (w == 0) return ENOSPC;
            p += w;
            n -= size_t(w);
        }
        return 0;
    }

    int finish() override {
        int r = ::close(fd_);
        fd_ = -1;
        return (r != 0 && errno != EINTR) ? errno : 0;
    }

    void abandon() override {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    fs::path path_;
    int fd_ = -1;
};

// Blocks SIGPIPE while writing to a command, so a command that went away
// gives EPIPE instead of ending the program; a SIGPIPE raised meanwhile is
// taken off again.
class SigpipeGuard {
  public:
    SigpipeGuard() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &set_, &old_);
    }
    ~SigpipeGuard() {
        if (!wasPending_) {
            timespec zero{0, 0};
            while (sigtimedwait(&set_, nullptr, &zero) > 0) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

  private:
    sigset_t set_, old_;
    bool wasPending_ = false;
};

using Clock = std::chrono::steady_clock;

int MillisLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// Waits up to `millis` for the child. Returns its pid once it ended, 0 when it
// is still running, -1 when it cannot be waited for.
pid_t WaitFor(pid_t pid, int millis, int& status) {
    auto deadline = Clock::now() + std::chrono::milliseconds(millis);
    for (;;) {
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r != 0 && !(r < 0 && errno == EINTR)) return r;
        int left = MillisLeft(deadline);
        if (left == 0) return 0;
        ::poll(nullptr, 0, std::min(left, 5));
    }
}

class CommandSink : public Sink {
  public:
    CommandSink(std::vector<std::string> argv, int timeoutMillis)
        : argv_(std::move(argv)), timeout_(timeoutMillis) {}
    ~CommandSink() override {
        if (isOpen()) finish();
        reapStragglers();
    }

    bool isOpen() const override { return fd_ >= 0; }

    int open() override {
        reapStragglers();
        if (argv_.empty()) return ENOENT;
        int p[2];
        if (::pipe2(p, O_CLOEXEC) != 0) return errno;

        SpawnOptions options;
        options.argv = argv_;
        options.searchPath = true;
        options.stdinFd = p[0];
        // The command's own messages ("request id is ...") would land on the
        // program's screen.
        options.quietOutput = true;
        // Its own process group: keys at the terminal are not its business, and
        // an abandoned job can be ended as a whole.
        options.ownProcessGroup = true;
        pid_t pid = -1;
        int rc = Spawn(options, pid);
        ::close(p[0]);
        if (rc != 0) {
            ::close(p[1]);
            return rc;
        }
        fd_ = p[1];
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        pid_ = pid;
        return 0;
    }

    int write(const char* p, size_t n) override {
        SigpipeGuard guard;
        auto deadline = Clock::now() + std::chrono::milliseconds(timeout_);
        while (n > 0) {
            ssize_t w = ::write(fd_, p, n);
            if (w > 0) {
                p += w;
                n -= size_t(w);
                deadline = Clock::now() + std::chrono::milliseconds(timeout_);
                continue;
            }
            if (w < 0 && errno == EINTR) continue;
            if (w < 0 && errno == EAGAIN) {
                int left = MillisLeft(deadline);
                if (left == 0) return ETIMEDOUT;
                pollfd pfd{fd_, POLLOUT, 0};
                if (::poll(&pfd, 1, left) < 0 && errno != EINTR) return errno;
                continue;
            }
            return w < 0 ? errno : EIO;
        }
        return 0;
    }

    int finish() override {
        ::close(fd_);
        fd_ = -1;
        int status = 0;
        pid_t r = WaitFor(pid_, timeout_, status);
        if (r == 0) {
            // Still busy with the listing (a slow spooler): not a failure.
            stragglers_.push_back(pid_);
            pid_ = -1;
            return 0;
        }
        pid_ = -1;
        if (r < 0) return 0;  // reaped elsewhere; nothing to report
        return (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? 0 : EIO;
    }

    void abandon() override {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (pid_ <= 0) return;
        int status = 0;
        ::kill(-pid_, SIGTERM);
        if (WaitFor(pid_, 500, status) == 0) {
            ::kill(-pid_, SIGKILL);
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
        pid_ = -1;
    }

  private:
    void reapStragglers() {
        std::vector<pid_t> still;
        for (pid_t pid : stragglers_) {
            int status;
            if (::waitpid(pid, &status, WNOHANG) == 0) still.push_back(pid);
        }
        stragglers_ = std::move(still);
    }

    std::vector<std::string> argv_;
    int timeout_;
    int fd_ = -1;
    pid_t pid_ = -1;
    std::vector<pid_t> stragglers_;
};

class SinkPrinter : public Printer {
  public:
    explicit SinkPrinter(std::unique_ptr<Sink> sink) : sink_(std::move(sink)) {}
    ~SinkPrinter() override { flush(); }

    uint8_t status() override {
        // A failure found at the end of the last listing is reported once.
        if (late_ != 0) {
            uint8_t s = late_;
            late_ = 0;
            return s;
        }
        return ensureOpen();
    }

    uint8_t print(uint8_t byte) override {
        if (uint8_t s = ensureOpen(); s != kReady) return s;
        pending_ += char(byte);
        if (byte == '\n' || byte == '\f' || pending_.size() >= kChunk) return writePending();
        return kReady;
    }

    void flush() override {
        if (!sink_->isOpen()) return;
        if (!pending_.empty()) {
            uint8_t s = writePending();
            if (s != kReady) {
                late_ = s;
                return;
            }
        }
        if (int err = sink_->finish()) late_ = StatusFromErrno(err);
    }

    uint8_t endListing() override {
        flush();
        const uint8_t s = late_;
        late_ = 0;
        return s != 0 ? s : kReady;
    }

  private:
    uint8_t ensureOpen() {
        if (sink_->isOpen()) return kReady;
        int err = sink_->open();
        return err != 0 ? StatusFromErrno(err) : kReady;
    }

    uint8_t writePending() {
        int err = sink_->write(pending_.data(), pending_.size());
        pending_.clear();
        if (err == 0) return kReady;
        sink_->abandon();
        return StatusFromErrno(err);
    }

    std::unique_ptr<Sink> sink_;
    std::string pending_;
    uint8_t late_ = 0;
};

bool IsExecutableFile(const fs::path& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

}  // namespace

std::unique_ptr<Printer> MakeFilePrinter(fs::path file) {
    return std::make_unique<SinkPrinter>(std::make_unique<FileSink>(std::move(file)));
}

std::unique_ptr<Printer> MakeCommandPrinter(std::vector<std::string> argv, int timeoutMillis) {
    return std::make_unique<SinkPrinter>(
        std::make_unique<CommandSink>(std::move(argv), timeoutMillis));
}

std::vector<std::string> FindSpooler() {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/bin:/bin";
    for (const char* name : {"lp", "lpr"}) {
        size_t start = 0;
        while (start <= dirs.size()) {
            size_t end = dirs.find(':', start);
            if (end == std::string_view::npos) end = dirs.size();
            std::string_view dir = dirs.substr(start, end - start);
            fs::path candidate = fs::path(dir.empty() ? "." : std::string(dir)) / name;
            if (IsExecutableFile(candidate)) return {candidate.string()};
            start = end + 1;
        }
    }
    return {};
}

std::unique_ptr<Printer> MakePrinter(const Settings& settings) {
    const std::string& named = settings.printer;
    if (!named.empty() && named.front() == '|') {
        // The user's own command line, so the shell may run it; the listing
        // goes to its standard input only.
        return MakeCommandPrinter({"/bin/sh", "-c", named.substr(1)});
    }
    if (!named.empty()) return MakeFilePrinter(named);
    if (std::vector<std::string> spooler = FindSpooler(); !spooler.empty()) {
        return MakeCommandPrinter(std::move(spooler));
    }
    return MakeFilePrinter(settings.dataFolder / "LPT1.TXT");
}

}  // namespace host
