// The tests' quote service (tests/support/quote_server.py) on 127.0.0.1:
// started on a free port, stopped when the object goes.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tally_test {

class QuoteServer {
  public:
    QuoteServer();  // fails the test (ADD_FAILURE) when the server does not start
    ~QuoteServer();
    QuoteServer(const QuoteServer&) = delete;
    QuoteServer& operator=(const QuoteServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:PORT"
    std::string base() const;
    // The paths (with their queries) asked so far, in order.
    std::vector<std::string> requests() const;

  private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::filesystem::path requests_;
};

// A loopback port nobody listens on (bound once, then let go).
int RefusedPort();

// The folder of the fixtures, tests/support/quote_fixtures.
std::filesystem::path QuoteFixtures();

}  // namespace tally_test
