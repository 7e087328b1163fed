/*
 * Runs a Python quote server as a child process for the lifetime of a QuoteServer object. The
 * constructor learns the port from the first line the child prints, base() builds the local
 * address from it, and requests() reads back the log file whose path the child was given. The
 * destructor ends the child and removes that log.
 */
#include "tests/support/quote_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace tally_test {

namespace fs = std::filesystem;

namespace {

fs::path SourceDir() {
    // Without TALLY_SOURCE_DIR the tests must run from the top of the source tree.
    const char* dir = std::getenv("TALLY_SOURCE_DIR");
    return dir != nullptr ? fs::path(dir) : fs::path(".");
}

}  // namespace

fs::path QuoteFixtures() { return SourceDir() / "tests" / "support" / "quote_fixtures"; }

QuoteServer::QuoteServer() {
    std::string name = (fs::temp_directory_path() / "tally-quote-requests-XXXXXX").string();
    // mkstemp creates the file and fills in the name; only the name is needed, so the descriptor
    // is closed at once.
    const int fd = ::mkstemp(name.data());
    if (fd >= 0) ::close(fd);
    requests_ = name;
    int out[2];
    if (::pipe(out) != 0) {
        ADD_FAILURE() << "no pipe for the quote server";
        return;
    }
    const std::string script = (SourceDir() / "tests" / "support" / "quote_server.py").string();
    const std::string fixtures = QuoteFixtures().string();
    const std::string log = requests_.string();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        ::execlp("python3", "python3", script.c_str(), fixtures.c_str(), log.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(out[1]);
    // The parent's write end is closed by now, so a child that dies early gives end of file
    // instead of a read that blocks forever.
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    // An empty line, as when python3 cannot be executed, converts to 0 and is reported as a failed
    // start.
    port_ = std::atoi(line.c_str());
    if (port_ <= 0) ADD_FAILURE() << "the quote server did not start (python3 " << script << ")";
}

QuoteServer::~QuoteServer() {
    // A failed fork leaves -1, which kill would take as every process it may signal.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove(requests_, ec);
}

std::string QuoteServer::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> QuoteServer::requests() const {
    std::vector<std::string> lines;
    std::ifstream in(requests_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Binding to port 0 lets the kernel pick a free port. The socket never listens and is closed
// again, so a connection there is refused; 0 is returned when no port was obtained.
int RefusedPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        port = ntohs(addr.sin_port);
    }
    if (s >= 0) ::close(s);
    return port;
}

}  // namespace tally_test
