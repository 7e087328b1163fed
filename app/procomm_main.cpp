// tally-procomm: the script runner standing in for Procomm (see modem/runner.h).
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/main_guard.h"
#include "app/procomm_args.h"
#include "host/settings.h"
#include "modem/runner.h"

namespace {

volatile std::sig_atomic_t gSignal = 0;
// The read end [0] goes to the runner as wakeFd, the write end [1] belongs to OnSignal.
int gWake[2] = {-1, -1};

// Stores the signal number before writing the byte, so whoever is woken by the pipe finds it set.
// The pipe does not block: when it is full the write fails, which may be ignored because the
// waiting bytes wake the reader anyway.
void OnSignal(int sig) {
    gSignal = sig;
    const char c = 1;
    (void)!::write(gWake[1], &c, 1);
}

// The keyboard in raw mode (Esc and Ctrl-C arrive as keys) while it lives.
class RawKeys {
  public:
    RawKeys() {
        if (::isatty(0) && ::tcgetattr(0, &saved_) == 0) {
            termios raw = saved_;
            raw.c_lflag &= ~(ICANON | ECHO | ISIG);
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            // Stays false when standard input is no terminal or the change failed, so the
            // destructor restores only what was really changed.
            active_ = ::tcsetattr(0, TCSANOW, &raw) == 0;
        }
    }
    ~RawKeys() {
        if (active_) ::tcsetattr(0, TCSANOW, &saved_);
    }

  private:
    termios saved_{};
    bool active_ = false;
};

std::filesystem::path ServiceProgram() {
    // The error code keeps an unreadable link from throwing; the bare name at the end is then
    // used.
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        auto beside = self.parent_path() / "tally-mmm34";
        if (std::filesystem::exists(beside, ec)) return beside;
    }
    return "tally-mmm34";  // on PATH
}

}  // namespace

namespace {

// The program, run by main under GuardedMain.
int Main(int argc, char** argv) {
    modem::RunnerOptions options;
    if (const auto code =
            app::ParseProcommArgs({argv + 1, argv + argc}, options, std::cout, std::cerr)) {
        return *code;
    }
    // Comes before the handlers are installed, since OnSignal writes to gWake[1]. O_CLOEXEC keeps
    // both ends out of programs started later by exec.
    if (::pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0) return modem::kRunError;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    modem::RunnerEnvironment env;
    env.settings = host::Settings::FromEnvironment();
    env.serviceProgram = ServiceProgram();
    env.wakeFd = gWake[0];
    env.signalled = &gSignal;

    // Declared before the views, so the keyboard goes back to its saved mode after the view is
    // destroyed.
    RawKeys keys;
    env.keyFd = ::isatty(0) ? 0 : -1;
    int code;
    winsize ws{};
    // The terminal view needs at least 3 rows; redirected output or a smaller window gets the
    // plain view.
    if (::isatty(1) && ::ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 2) {
        auto view = modem::MakeTerminalView(std::cout, ws.ws_row, ws.ws_col);
        code = modem::RunScript(options, env, *view, std::cerr);
    } else {
        auto view = modem::MakePlainView(std::cout);
        code = modem::RunScript(options, env, *view, std::cerr);
    }
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    return app::GuardedMain("tally-procomm", std::cerr, [&] { return Main(argc, argv); });
}
