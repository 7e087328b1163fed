// The line tally-procomm talks over: a child program on a pseudo-terminal
// (the simulated service or any command) or a TCP connection.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace modem {

class Link {
  public:
    Link() = default;
    ~Link() { hangUp(); }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Starts argv[0] (searched on PATH when it has no slash) on a
    // pseudo-terminal in raw mode, with `environment` (NAME, value) added to
    // what it inherits. False with `error` when it cannot start.
    bool openProgram(const std::vector<std::string>& argv, std::string& error,
                     const std::vector<std::pair<std::string, std::string>>& environment = {});
    // The same for "/bin/sh -c command".
    bool openCommand(const std::string& command, std::string& error);
    // Connects within `timeoutSeconds`.
    bool openTcp(const std::string& host, const std::string& port, int timeoutSeconds,
                 std::string& error);

    bool connected() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // Reads what is waiting (call after poll said so). Returns the byte
    // count; 0 when the other side has gone (the line is then down).
    size_t read(char* buf, size_t n);
    // Sends all bytes; false when the line is down.
    bool write(std::string_view bytes);

    // Drops the line; a child gets SIGHUP, then SIGTERM and SIGKILL if it
    // lingers, and is waited for.
    void hangUp();

  private:
    bool startOnPty(const std::vector<std::string>& argv, std::string& error,
                    const std::vector<std::pair<std::string, std::string>>& environment);
    int fd_ = -1;
    pid_t child_ = -1;
};

}  // namespace modem
