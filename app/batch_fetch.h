// tally-batch --fetch: price histories from a quote service into TKR files,
// one symbol after the other, each reported with its outcome.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "exchange/import.h"
#include "fetch/fetcher.h"

namespace app {

struct FetchArgs {
    std::vector<std::string> symbols;  // SYMBOL or SYMBOL=ISSUE
    std::string source;
    std::optional<std::string> sourceUrl;
    std::optional<std::filesystem::path> sourcesFile;
    std::optional<std::string> from, to;  // ISO dates
    char frequency = 'd';
    double timeout = 60;
    int retries = 3;
    bool noCache = false;
    bool json = false;
    bool progress = false;  // a progress line per symbol on `err`
};

// The issue a symbol fills by default: up to its first dot, in capitals
// (aapl.us is AAPL).
std::string DefaultIssue(const std::string& symbol);

// Runs the fetches; each symbol's outcome goes to `out` (a line, or an
// entry of the JSON summary), each failure's message to `err`. Returns 0,
// 1 when a symbol failed (or the source or its key could not be used), or 2
// for a refused choice (an unknown source, a date that is none).
int RunFetch(const FetchArgs& args, const exchange::ImportOptions& options,
             const std::filesystem::path& tkrFolder, int32_t today, std::ostream& out,
             std::ostream& err, const std::function<bool()>& stop = {});

}  // namespace app
