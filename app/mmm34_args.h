// The command line of tally-mmm34, the simulated quotes service:
//
//   tally-mmm34 --account ACCOUNT [--password PASSWORD] [--latest MM-DD-YYYY] [--listen PORT]
//   tally-mmm34 --source NAME [--source-url TEMPLATE] [--sources FILE] [--timeout S] ...
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "modem/quotes_service.h"

namespace app {

struct ServiceArgs {
    modem::ServiceOptions options;  // latestDay: the default until --latest
    int port = -1;                  // --listen; -1: standard input and output
    // --source: the prices from this quote service (any log-in is taken).
    std::string source;
    std::optional<std::string> sourceUrl;
    std::optional<std::string> sourcesFile;
    double timeout = 60;
    int retries = 3;
    bool noCache = false;
};

// Reads the arguments (without the program name) into `parsed`; without
// --password the password is `passwordVariable` (the environment's), when
// set. Nothing when the service goes on; else the exit code, after the help
// or the version went to `out` or a usage error to `err`.
std::optional<int> ParseServiceArgs(const std::vector<std::string>& args,
                                    const char* passwordVariable, ServiceArgs& parsed,
                                    std::ostream& out, std::ostream& err);

// The text of --help.
std::string ServiceUsage();

}  // namespace app
