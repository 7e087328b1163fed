/*
 * Holds at most one line at a time: a descriptor and, for a program, the child behind it. Opening
 * a new line drops the old one first, and read and write then work on either kind. When reading or
 * writing fails they call hangUp themselves, so connected() turns false without help from the
 * caller. hangUp also ends and collects the child, which can block for some seconds.
 */
#include "modem/link.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace modem {

namespace {

// Waits up to `millis` for the child to end; true when it did.
bool Reaped(pid_t pid, int millis) {
    // The child is looked at before the time is checked, so even 0 millis gives one look. ECHILD
    // counts as ended, since there is nothing left to wait for.
    for (int waited = 0;; waited += 10) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD)) return true;
        if (waited >= millis) return false;
        ::usleep(10 * 1000);
    }
}

}  // namespace

bool Link::startOnPty(const std::vector<std::string>& argv, std::string& error,
                      const std::vector<std::pair<std::string, std::string>>& environment) {
    hangUp();
    // Raw mode passes bytes through unchanged: the terminal adds no echo of its own and does not
    // turn Ctrl-C into a signal.
    termios raw{};
    ::cfmakeraw(&raw);
    ::cfsetspeed(&raw, B38400);
    winsize size{24, 80, 0, 0};
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, &raw, &size);
    if (pid < 0) {
        error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGPIPE, SIG_DFL);
        ::execvp(args[0], args.data());
        // For the parent the start has already succeeded, so a failed exec shows up as this text
        // on the line, followed by the line's end.
        const char msg[] = "\r\nNO CARRIER: the program cannot be started\r\n";
        (void)!::write(1, msg, sizeof msg - 1);
        ::_exit(127);
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    fd_ = master;
    child_ = pid;
    return true;
}

bool Link::openProgram(const std::vector<std::string>& argv, std::string& error,
                       const std::vector<std::pair<std::string, std::string>>& environment) {
    // Checked before startOnPty, so an empty argv leaves the current line up.
    if (argv.empty()) {
        error = "no program to start";
        return false;
    }
    return startOnPty(argv, error, environment);
}

bool Link::openCommand(const std::string& command, std::string& error) {
    return startOnPty({"/bin/sh", "-c", command}, error, {});
}

bool Link::openTcp(const std::string& host, const std::string& port, int timeoutSeconds,
                   std::string& error) {
    hangUp();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string where = host + " port " + port + ": ";
    if (int r = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); r != 0) {
        error = where + ::gai_strerror(r);
        return false;
    }
    // The last failed connect replaces this text. It is set on success too, so it means something
    // only together with false.
    error = where + "no address answered";
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
        // Non-blocking, so that poll can limit the wait for the connection. The limit holds for
        // each address: two silent ones at 10 seconds take about 20.
        int s =
            ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (s < 0) continue;
        int r = ::connect(s, a->ai_addr, a->ai_addrlen);
        if (r < 0 && errno == EINPROGRESS) {
            pollfd p{s, POLLOUT, 0};
            r = ::poll(&p, 1, timeoutSeconds * 1000) == 1 ? 0 : -1;
            // A ready socket only means that the attempt is over; SO_ERROR tells whether it
            // worked.
            int soErr = r == 0 ? 0 : ETIMEDOUT;
            socklen_t len = sizeof soErr;
            if (r == 0) ::getsockopt(s, SOL_SOCKET, SO_ERROR, &soErr, &len);
            if (soErr != 0) {
                error = where + std::strerror(soErr);
                r = -1;
            }
        } else if (r < 0) {
            error = where + std::strerror(errno);
        }
        if (r == 0) {
            ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL) & ~O_NONBLOCK);
            fd_ = s;
            break;
        }
        ::close(s);
    }
    ::freeaddrinfo(found);
    return fd_ >= 0;
}

size_t Link::read(char* buf, size_t n) {
    if (fd_ < 0) return 0;
    for (;;) {
        const ssize_t r = ::read(fd_, buf, n);
        if (r > 0) return static_cast<size_t>(r);
        if (r < 0 && errno == EINTR) continue;
        // 0 (the socket closed) or EIO (the child left the pseudo-terminal).
        hangUp();
        return 0;
    }
}

bool Link::write(std::string_view bytes) {
    while (fd_ >= 0 && !bytes.empty()) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, but send works on sockets only. A
        // pseudo-terminal gives ENOTSOCK and takes the plain write.
        const ssize_t r = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (r < 0 && errno == ENOTSOCK) {
            const ssize_t w = ::write(fd_, bytes.data(), bytes.size());
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) break;
            bytes.remove_prefix(static_cast<size_t>(w));
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        bytes.remove_prefix(static_cast<size_t>(r));
    }
    if (!bytes.empty()) hangUp();
    return bytes.empty();
}

// The descriptor is closed first, so the child loses its terminal before the signals come. The
// three waits take at most about 1, 1 and 5 seconds. Both fields end at -1, so a second call does
// nothing.
void Link::hangUp() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (child_ > 0) {
        ::kill(child_, SIGHUP);
        if (!Reaped(child_, 1000)) {
            ::kill(child_, SIGTERM);
            if (!Reaped(child_, 1000)) {
                ::kill(child_, SIGKILL);
                Reaped(child_, 5000);
            }
        }
    }
    child_ = -1;
}

}  // namespace modem
