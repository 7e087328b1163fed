/*
 * Carries out a parsed script command by command over one link, and turns the way it ends into an
 * exit code. Runner reads and parses the whole script first, then step() hands each command to its
 * method, and any result but kRunOk stops the loop. Received bytes go through take() to the
 * screen, to the capture held in memory and to pending_, the text in which match() looks for what
 * a WAITFOR wants. WAITFOR and PAUSE share wait(), the one loop that polls line, keyboard and
 * signals, and outcome() translates its result. The capture reaches the disk only in
 * closeCapture().
 */
#include "modem/runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

#include "host/dos_fs.h"
#include "modem/dial_dir.h"
#include "modem/link.h"
#include "modem/quotes_service.h"
#include "modem/script_lang.h"

namespace modem {

namespace fs = std::filesystem;

namespace {

// ReadSmallFile applies this to the script and to the dialing directory alike: 1 MiB, with a file
// of exactly that size still accepted.
constexpr size_t kMaxScriptBytes = 1 << 20;
// 256 MiB. take() compares before adding a chunk, so the last chunk may carry the capture slightly
// past it; later text is still shown and matched, but not captured.
constexpr size_t kMaxCaptureBytes = 256u << 20;
constexpr size_t kPendingKeep = 64 * 1024;  // received text a WAITFOR may still find
constexpr int kConnectSeconds = 30;
constexpr char kEsc = 0x1b;
constexpr char kCtrlC = 0x03;

// Seconds on the steady clock, so setting the system time during a session neither shortens nor
// stretches a wait. Only differences between two calls mean anything.
double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A drive letter with a colon, or a backslash anywhere, makes a DOS path: "C:\PCPLUS\mmm34.asp"
// and "c:x" do, "/tmp/x" does not. A host path whose name contains a backslash is therefore taken
// for a DOS path too.
bool IsDosPath(std::string_view p) {
    const bool drive = p.size() >= 2 && p[1] == ':' &&
                       ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
    return drive || p.find('\\') != std::string_view::npos;
}

std::string CodeText(int16_t code) {
    switch (code) {
        case host::dos::kDriveNotReady:
            return "drive not ready";
        case host::dos::kFileNotFound:
            return "file not found";
        case host::dos::kPathNotFound:
            return "path not found";
        case host::dos::kAccessDenied:
            return "access denied";
        default:
            return "DOS error " + std::to_string(code);
    }
}

// A DOS path through the program's drive mapping, or a host path as it stands.
bool ResolvePath(host::DosFs& dos, const std::string& path, bool mayNotExist, fs::path& out,
                 std::string& error) {
    if (!IsDosPath(path)) {
        out = path;
        return true;
    }
    // A code of 0 means resolved; anything else becomes the message, led by the path as the script
    // gave it.
    if (int16_t code = dos.resolve(path, out, mayNotExist)) {
        error = path + ": " + CodeText(code);
        return false;
    }
    return true;
}

// The size is checked once the whole file is in memory. On failure `error` already begins with the
// path, so callers add only their own context.
bool ReadSmallFile(const fs::path& path, std::string& text, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path.string() + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    if (text.size() > kMaxScriptBytes) {
        error = path.string() + ": too large";
        return false;
    }
    return true;
}

// Replaces the file whole: a temporary file in the same folder, renamed into
// place, so no half file is ever left.
bool WriteWholeFile(const fs::path& path, std::string_view content, std::string& error) {
    std::string tmpl = (path.parent_path() / ".tally-procomm-XXXXXX").string();
    if (path.parent_path().empty()) tmpl = ".tally-procomm-XXXXXX";
    // mkostemp replaces the X's inside tmpl itself, so from here on tmpl holds the real name that
    // rename and unlink need.
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        error = path.string() + ": " + std::strerror(errno);
        return false;
    }
    // The mask can only be read by setting it, hence the second call that puts it back. mkostemp
    // creates the file for its owner alone; the fchmod gives it the mode of an ordinary new file,
    // for example 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    bool ok = ::fchmod(fd, 0666 & ~mask) == 0;
    // write may take only part of the data, so the loop drops what was written and goes on with
    // the rest. Empty content skips the loop and yields an empty file.
    for (std::string_view rest = content; ok && !rest.empty();) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) rest.remove_prefix(static_cast<size_t>(n));
    }
    // The data is flushed before the rename, so that the final name does not come to stand for
    // content that has not reached the disk.
    ok = ok && ::fsync(fd) == 0;
    const int savedErrno = errno;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tmpl.c_str(), path.c_str()) == 0;
    if (!ok) {
        error = path.string() + ": " + std::strerror(errno ? errno : savedErrno);
        ::unlink(tmpl.c_str());
    }
    return ok;
}

// Why wait() returned. TimedOut is no failure: it is how a PAUSE normally ends, and after a
// WAITFOR the script simply continues.
enum class WaitEnd { Matched, TimedOut, LineLost, UserHangUp, Signalled, TimeLimit };

// State of one run of one script. The options, environment, view and error stream are held by
// reference and must outlive it. line_ is the script line being carried out, which the status line
// and the messages quote.
class Runner {
  public:
    Runner(const RunnerOptions& o, const RunnerEnvironment& env, SessionView& view,
           std::ostream& err)
        : o_(o), env_(env), view_(view), err_(err), keyFd_(env.keyFd), start_(Now()) {}

    // The whole script is parsed before its first command runs, so a malformed last line is
    // reported without anything having been dialed.
    int run() {
        dos_ = host::MakeDosFs(env_.settings);
        std::string error;
        if (!ResolvePath(*dos_, o_.script, false, scriptPath_, error)) return fail(error);
        std::string text;
        if (!ReadSmallFile(scriptPath_, text, error)) return fail(error);
        if (!ParseScript(text, scriptPath_.filename().string(), commands_, error)) {
            return fail(error);
        }
        int code = kRunOk;
        for (const Command& c : commands_) {
            line_ = c.line;
            if (c.verb == Command::Quit) break;
            code = step(c);
            if (code != kRunOk) break;
        }
        // Reached after QUIT, the last line or a failed command alike, so an open capture is
        // written even when the session was cut short. A failed write changes only a code of
        // kRunOk; an earlier failure keeps its own code.
        link_.hangUp();
        if (!closeCapture() && code == kRunOk) code = kRunError;
        view_.status("");
        return code;
    }

  private:
    int fail(const std::string& what) {
        err_ << "tally-procomm: " << what << "\n";
        return kRunError;
    }
    int failAtLine(const std::string& what) {
        return fail(scriptPath_.filename().string() + ":" + std::to_string(line_) + ": " + what);
    }

    // The clock shows the time since the Runner was built, not since this command began: 125
    // seconds appear as 2:05.
    void showStatus(const std::string& doing) {
        const int secs = static_cast<int>(Now() - start_);
        char clock[16];
        std::snprintf(clock, sizeof clock, "%d:%02d", secs / 60, secs % 60);
        view_.status(" tally-procomm  " + scriptPath_.filename().string() + " line " +
                     std::to_string(line_) + ": " + doing + "   " + clock + "   Esc hangs up");
    }

    int step(const Command& c) {
        switch (c.verb) {
            case Command::Dial:
                return dial(c.text);
            case Command::Transmit:
                showStatus("TRANSMIT");
                if (!link_.connected()) return lineLost("TRANSMIT");
                if (!link_.write(c.text)) return lineLost("TRANSMIT");
                return kRunOk;
            case Command::WaitFor:
                return waitFor(c);
            case Command::Pause: {
                showStatus("PAUSE " + std::to_string(c.seconds));
                // With no text to look for, the pause normally ends as TimedOut, which outcome()
                // maps to kRunOk. What arrives meanwhile is still taken in for the next WAITFOR.
                return outcome(wait(c.seconds, nullptr), "PAUSE");
            }
            case Command::LogOpen:
                return logOpen(c.text);
            case Command::LogClose:
                return closeCapture() ? kRunOk : kRunError;
            case Command::Alarm:
                // The count is held between 1 and 5: ALARM 0 rings once, ALARM 9 five times.
                for (int i = 0; i < std::max(1, std::min(c.seconds, 5)); ++i) view_.bell();
                return kRunOk;
            case Command::Hangup:
                link_.hangUp();
                view_.note("NO CARRIER");
                return kRunOk;
            case Command::Quit:
                return kRunOk;
        }
        return kRunOk;
    }

    int dial(const std::string& entryText) {
        std::string error;
        // The directory is read at the first DIAL and kept for later ones, so a script that never
        // dials does not need one.
        if (!dirLoaded_) {
            dirPath_ = o_.dialDir.empty() ? scriptPath_.parent_path() / kDialDirName : o_.dialDir;
            std::string text;
            if (!ReadSmallFile(dirPath_, text, error)) {
                return failAtLine("DIAL: no dialing directory: " + error);
            }
            if (!ParseDialDir(text, entries_, error)) {
                return fail(dirPath_.filename().string() + ":" + error);
            }
            dirLoaded_ = true;
        }
        const DialEntry* e = FindEntry(entries_, entryText);
        if (e == nullptr) {
            return failAtLine("DIAL: entry \"" + entryText + "\" is not in " + dirPath_.string());
        }
        showStatus("DIAL " + std::to_string(e->number));
        view_.note("DIALING entry " + std::to_string(e->number));
        bool ok = false;
        switch (e->kind) {
            case DialEntry::Source: {
                // The service takes the key from the environment or the
                // key file itself: it never passes through here.
                std::vector<std::string> argv = {env_.serviceProgram.string()};
                argv.insert(argv.end(), e->args.begin(), e->args.end());
                ok = link_.openProgram(argv, error);
                break;
            }
            case DialEntry::Service: {
                // The password goes to the service in its environment, not
                // on its command line.
                std::vector<std::string> argv = {env_.serviceProgram.string()};
                std::vector<std::pair<std::string, std::string>> environment;
                for (size_t i = 0; i < e->args.size(); ++i) {
                    // The option and its value both leave the argument list: from "--account A
                    // --password P" only "--account A" is pushed, and ++i steps over P. A
                    // "--password" in last place has no value and stays an ordinary argument.
                    if (e->args[i] == "--password" && i + 1 < e->args.size()) {
                        environment.emplace_back(kServicePasswordVariable, e->args[++i]);
                    } else {
                        argv.push_back(e->args[i]);
                    }
                }
                ok = link_.openProgram(argv, error, environment);
                break;
            }
            case DialEntry::Tcp:
                ok = link_.openTcp(e->host, e->port, kConnectSeconds, error);
                break;
            case DialEntry::Shell:
                ok = link_.openCommand(e->command, error);
                break;
        }
        if (!ok) {
            view_.note("NO CONNECT");
            return failAtLine("DIAL " + std::to_string(e->number) + ": " + error);
        }
        // Text left over from an earlier call must not satisfy a WAITFOR meant for the new one.
        pending_.clear();
        view_.note("CONNECT");
        return kRunOk;
    }

    int waitFor(const Command& c) {
        // FOREVER becomes -1, which wait() takes as no deadline. A count of 0 or more is used as
        // it is, so 0 looks only at text already received; a negative count gives way to
        // defaultWaitSeconds.
        const double secs = c.forever ? -1 : (c.seconds >= 0 ? c.seconds : o_.defaultWaitSeconds);
        showStatus("WAITFOR \"" + c.text + "\"" +
                   (c.forever ? " FOREVER" : " " + std::to_string(static_cast<int>(secs)) + "s"));
        const WaitEnd end = wait(secs, &c.text);
        // A timeout leaves a note on the screen and returns kRunOk, so the next command runs as if
        // the text had come.
        if (end == WaitEnd::TimedOut) {
            view_.note("(WAITFOR \"" + c.text + "\" timed out)");
            return kRunOk;
        }
        return outcome(end, "WAITFOR \"" + c.text + "\"");
    }

    // Turns the end of a wait into an exit code, and reports the ends that stop the script. A
    // signal gives 128 plus its number, so 15 gives 143.
    int outcome(WaitEnd end, const std::string& doing) {
        switch (end) {
            case WaitEnd::Matched:
            case WaitEnd::TimedOut:
                return kRunOk;
            case WaitEnd::LineLost:
                return lineLost(doing);
            case WaitEnd::UserHangUp:
                view_.note("NO CARRIER (hung up by the user)");
                err_ << "tally-procomm: hung up by the user at line " << line_ << "\n";
                return kRunUserHangUp;
            case WaitEnd::Signalled: {
                const int sig = env_.signalled ? static_cast<int>(*env_.signalled) : 15;
                view_.note("NO CARRIER (signal " + std::to_string(sig) + ")");
                return 128 + sig;
            }
            case WaitEnd::TimeLimit:
                err_ << "tally-procomm: the session time limit of "
                     << static_cast<long>(o_.sessionLimitSeconds) << " seconds ran out at line "
                     << line_ << " (" << doing << "); hung up\n";
                return kRunTimeLimit;
        }
        return kRunError;
    }

    int lineLost(const std::string& doing) {
        err_ << "tally-procomm: " << scriptPath_.filename().string() << ":" << line_ << ": "
             << doing << ": the line is down (no carrier)\n";
        return kRunLineLost;
    }

    // A capture still open is written out first, so a second LOG OPEN finishes the first file. The
    // directory check reports a bad name at this line; otherwise it would surface only when the
    // capture is closed. An existing file stays untouched until then, and is then replaced, not
    // appended to.
    int logOpen(const std::string& name) {
        if (!closeCapture()) return kRunError;
        std::string error;
        fs::path path;
        if (!ResolvePath(*dos_, name, true, path, error)) return failAtLine("LOG OPEN " + error);
        std::error_code ec;
        if (fs::is_directory(path, ec)) return failAtLine("LOG OPEN " + name + ": a directory");
        capturePath_ = path;
        capture_.clear();
        capturing_ = true;
        return kRunOk;
    }

    bool closeCapture() {
        if (!capturing_) return true;
        // Cleared before the write, so that after a failure the closing call in run() does not
        // try, and report, the same capture again.
        capturing_ = false;
        std::string error;
        if (!WriteWholeFile(capturePath_, capture_, error)) {
            fail("the capture cannot be written: " + error);
            return false;
        }
        capture_.clear();
        return true;
    }

    // What came in: shown, captured (line ends as CR LF), kept for WAITFOR.
    void take(std::string_view bytes) {
        view_.received(bytes);
        if (capturing_ && capture_.size() < kMaxCaptureBytes) {
            for (char c : bytes) {
                // Each CR is dropped and one is put before each LF, so "A\r\nB\n" becomes
                // "A\r\nB\r\n", even if a pair is split between two reads. pending_ below keeps
                // the bytes unchanged, so a WAITFOR can match a CR.
                if (c == '\r') continue;
                if (c == '\n') capture_ += '\r';
                capture_ += c;
            }
        }
        pending_.append(bytes);
    }

    // A match uses up the text through its end: with "Issue: abc" pending, finding "Issue: "
    // leaves "abc", and the next WAITFOR cannot find the same prompt again.
    bool match(const std::string* text) {
        if (text == nullptr) return false;
        const size_t at = pending_.find(*text);
        if (at != std::string::npos) {
            pending_.erase(0, at + text->size());
            return true;
        }
        // Only the oldest text goes, and only after a search has failed. The tail must stay,
        // because the wanted text may be split between two reads.
        if (pending_.size() > kPendingKeep) pending_.erase(0, pending_.size() - kPendingKeep);
        return false;
    }

    // Waits `seconds` (negative: without end) for `text`, or just waits when
    // it is null, taking in what arrives.
    WaitEnd wait(double seconds, const std::string* text) {
        const double deadline = seconds < 0 ? -1 : Now() + seconds;
        double lastStatus = Now();
        // The text may have arrived during a PAUSE or together with the previous match, so
        // pending_ is searched before the line is polled or its state is checked.
        if (match(text)) return WaitEnd::Matched;
        for (;;) {
            // The order decides which end is reported when several hold at once: signal, session
            // limit, this wait's own deadline, lost line. The session limit also ends a wait
            // without a deadline. A lost line matters only when text is awaited, so a PAUSE runs
            // on without one.
            if (env_.signalled && *env_.signalled) return WaitEnd::Signalled;
            const double now = Now();
            if (now - start_ > o_.sessionLimitSeconds) return WaitEnd::TimeLimit;
            if (deadline >= 0 && now >= deadline) return WaitEnd::TimedOut;
            if (text != nullptr && !link_.connected()) return WaitEnd::LineLost;
            pollfd p[3];
            int n = 0;
            // Link and keyboard may each be absent, so their places in p vary; -1 marks an absent
            // one. The wake descriptor needs no index: it only ends the poll, and the loop's first
            // test then sees the signal.
            const int linkAt = link_.connected() ? n : -1;
            if (linkAt >= 0) p[n++] = {link_.fd(), POLLIN, 0};
            const int keyAt = keyFd_ >= 0 ? n : -1;
            if (keyAt >= 0) p[n++] = {keyFd_, POLLIN, 0};
            if (env_.wakeFd >= 0) p[n++] = {env_.wakeFd, POLLIN, 0};
            double step = 0.25;
            if (deadline >= 0) step = std::min(step, deadline - now);
            // The conditions above are looked at again at least about every quarter second. The
            // conversion to milliseconds cuts off fractions, so 1 is added: with 0.4 ms left, a
            // timeout of 0 would make the loop spin.
            const int r = ::poll(p, static_cast<nfds_t>(n), static_cast<int>(step * 1000) + 1);
            if (r < 0 && errno != EINTR) return WaitEnd::LineLost;
            // Keys come before the line's data, so Esc works even while text is pouring in.
            if (r > 0 && keyAt >= 0 && (p[keyAt].revents & (POLLIN | POLLHUP))) {
                char keys[64];
                const ssize_t k = ::read(keyFd_, keys, sizeof keys);
                // A descriptor at its end stays readable, and each later poll would return at
                // once.
                if (k <= 0) keyFd_ = -1;  // no more keys
                for (ssize_t i = 0; i < k; ++i) {
                    if (keys[i] == kEsc || keys[i] == kCtrlC) return WaitEnd::UserHangUp;
                }
            }
            if (r > 0 && linkAt >= 0 && (p[linkAt].revents & (POLLIN | POLLHUP | POLLERR))) {
                char buf[4096];
                const size_t got = link_.read(buf, sizeof buf);
                if (got == 0) {
                    view_.note("NO CARRIER");
                } else {
                    take(std::string_view(buf, got));
                    if (match(text)) return WaitEnd::Matched;
                }
            }
            if (Now() - lastStatus >= 1.0) {
                lastStatus = Now();
                if (text) {
                    showStatus("WAITFOR \"" + *text + "\"");
                }
            }
        }
    }

    const RunnerOptions& o_;
    const RunnerEnvironment& env_;
    SessionView& view_;
    std::ostream& err_;
    // A copy, since wait() sets it to -1 when the keyboard ends, while env_ is const.
    int keyFd_;
    double start_;
    std::unique_ptr<host::DosFs> dos_;
    fs::path scriptPath_, dirPath_, capturePath_;
    std::vector<Command> commands_;
    std::vector<DialEntry> entries_;
    bool dirLoaded_ = false;
    Link link_;
    int line_ = 0;
    std::string pending_;
    bool capturing_ = false;
    std::string capture_;
};

}  // namespace

int RunScript(const RunnerOptions& options, const RunnerEnvironment& env, SessionView& view,
              std::ostream& err) {
    Runner runner(options, env, view, err);
    return runner.run();
}

}  // namespace modem
