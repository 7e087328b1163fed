// A price history fetched from a source: the request made from the
// definition, sent (see http.h), retried while the service says it is busy,
// and the answer judged before anything may be imported from it. An answer
// is good only when it is CSV in the source's layout; everything else is
// refused with the reason: a status, an HTML page, a quota text, an empty
// or cut answer, a CSV whose header does not fit.
//
// Good answers are kept in the cache folder ($XDG_CACHE_HOME/tally/fetch,
// ~/.cache/tally/fetch) for a day, under a name made from the request
// without its key; refusals are never kept.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "fetch/http.h"
#include "fetch/source.h"
#include "fetch/url.h"

namespace fetch {

struct FetchOptions {
    HttpOptions http;
    int retries = 3;          // further tries after a 429 or 503
    double longestWait = 60;  // the most a back-off waits (a longer Retry-After gives up)
    bool useCache = true;
    std::filesystem::path cacheFolder;  // empty: the XDG cache folder's tally/fetch
    // Waits between tries and for the source's requests a minute; tests
    // give their own.
    std::function<void(double seconds)> sleep;
    std::function<double()> clock;  // monotonic seconds
};

enum class Outcome { Ok, UnknownSymbol, NoData, Quota, Refused };

struct FetchResult {
    Outcome outcome = Outcome::Refused;
    std::string csv;       // Ok: the answer, its header named as the CSV reader knows them
    std::string reason;    // otherwise why (never holds the key)
    std::string shownUrl;  // the URL asked, the key replaced
    bool fromCache = false;
    int tries = 0;
};

// The words of an outcome for summaries: "ok", "unknown symbol", ...
std::string_view OutcomeText(Outcome outcome);

// The default cache folder.
std::filesystem::path CacheFolder();

class Fetcher {
  public:
    Fetcher(SourceDef def, std::string key, FetchOptions options);

    const SourceDef& source() const { return def_; }

    // Fetches one symbol's history. The frequency must be one the source
    // offers.
    FetchResult fetch(const Request& request);

    // "SOURCE: SYMBOL: reason", the key replaced.
    std::string message(const Request& request, const FetchResult& result) const;

  private:
    FetchResult judge(const HttpAnswer& answer, int tries) const;
    void pace();

    SourceDef def_;
    std::string key_;
    FetchOptions o_;
    double lastRequest_ = -1;
};

// The answer's header renamed to the names the CSV reader knows, by the
// source's layout; false with the reason when a column of the layout is
// missing. Without a layout the text stays as it is.
bool FitLayout(const SourceDef& def, std::string& csv, std::string& reason);

}  // namespace fetch
