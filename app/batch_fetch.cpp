/*
 * Fetches price histories symbol by symbol into TKR files and reports each outcome as text or
 * JSON. RunFetch first settles what holds for the whole run (source, URL, dates, key), returning
 * early if any of it is unusable, so no symbol is fetched on a bad choice. One Fetcher then serves
 * all symbols, while the first date and import limits are worked out afresh for each. A failed
 * symbol does not end the loop; it only makes the final exit code 1.
 */
#include "app/batch_fetch.h"

#include <cctype>
#include <nlohmann/json.hpp>
#include <ostream>

#include "exchange/fetch_import.h"
#include "fetch/keys.h"
#include "fetch/source.h"
#include "quotes/quote_date.h"

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kProgram = "tally-batch";

// YmdOf and DayOf convert between calendar dates and day numbers. Day numbers make "the next day"
// a plain + 1, even across the end of a month.
fetch::Ymd YmdOf(int32_t day) {
    const quotes::CalendarDate d = quotes::CalendarOf(day);
    return {d.year, d.month, d.day};
}

int32_t DayOf(const fetch::Ymd& date) {
    int32_t day = 0;
    (void)quotes::DayOf({date.year, date.month, date.day}, day);
    return day;
}

}  // namespace

std::string DefaultIssue(const std::string& symbol) {
    // Without a dot, find returns npos and substr keeps the whole symbol.
    std::string issue = symbol.substr(0, symbol.find('.'));
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char& c : issue) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return issue;
}

int RunFetch(const FetchArgs& a, const exchange::ImportOptions& importOptions,
             const fs::path& tkrFolder, int32_t today, std::ostream& out, std::ostream& err,
             const std::function<bool()>& stop) {
    fetch::Sources sources;
    std::string error;
    if (!fetch::LoadSources(a.sourcesFile.value_or(fs::path()), sources, error)) {
        err << kProgram << ": " << error << '\n';
        return 1;
    }
    const auto found = sources.find(a.source);
    if (found == sources.end()) {
        std::string known;
        for (const auto& [name, def] : sources) known += (known.empty() ? "" : ", ") + name;
        err << kProgram << ": no source " << a.source << " (sources: " << known << ")\n";
        return 2;
    }
    // A copy, so --source-url changes the URL for this run only; the source's name and key use
    // still apply.
    fetch::SourceDef def = found->second;
    if (a.sourceUrl) {
        // Without the placeholder every symbol would ask for the same address.
        if (a.sourceUrl->find("{symbol}") == std::string::npos) {
            err << kProgram << ": --source-url has no {symbol}\n";
            return 2;
        }
        def.url = *a.sourceUrl;
    }
    std::optional<fetch::Ymd> from, to;
    // The tuples hold pointers so that one loop can check both options and still write to `from`
    // and `to` outside it.
    for (const auto& [text, date, name] :
         {std::tuple{&a.from, &from, "--from"}, std::tuple{&a.to, &to, "--to"}}) {
        if (!*text) continue;
        fetch::Ymd d;
        if (!fetch::ParseIsoDate(**text, d)) {
            err << kProgram << ": " << name << " " << **text << " is no date (YYYY-MM-DD)\n";
            return 2;
        }
        *date = d;
    }
    // From here on `to` has a value, which the *request.to below relies on. `from` may stay empty
    // and is then decided per symbol.
    if (!to) to = YmdOf(today);
    fetch::Frequency frequency = a.frequency == 'w'   ? fetch::Frequency::Weekly
                                 : a.frequency == 'm' ? fetch::Frequency::Monthly
                                                      : fetch::Frequency::Daily;
    std::string key;
    // A key is looked up only for a source that uses one; a missing key gives 1, not the 2 of a
    // refused choice.
    if (def.key != fetch::KeyUse::None && !fetch::FindKey(def.name, {}, key, error)) {
        err << kProgram << ": " << error << '\n';
        return 1;
    }
    fetch::FetchOptions options;
    options.http.connectSeconds = a.timeout;
    options.http.totalSeconds = a.timeout;
    options.retries = a.retries;
    options.useCache = !a.noCache;
    fetch::Fetcher fetcher(def, key, options);

    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    std::vector<std::string> written;
    size_t issues = 0, quotes = 0;
    bool failed = false;
    for (size_t i = 0; i < a.symbols.size(); ++i) {
        // A stop ends the loop but not the function, so the JSON summary still covers the symbols
        // already done.
        if (stop && stop()) break;
        const std::string& given = a.symbols[i];
        // Splits at the first "=": "aapl.us=Apple" gives symbol aapl.us and issue Apple, as typed.
        // Only the default issue is put in capitals.
        const size_t eq = given.find('=');
        const std::string symbol = given.substr(0, eq);
        const std::string issue =
            eq == std::string::npos ? DefaultIssue(symbol) : given.substr(eq + 1);
        if (a.progress) {
            err << kProgram << ": " << def.name << ": " << symbol << " (" << i + 1 << " of "
                << a.symbols.size() << ")\n";
            // Flushed so that the line is visible while the request is waiting.
            err.flush();
        }
        fetch::Request request{symbol, from, to, frequency};
        if (!from) {
            int32_t last = 0;
            // Continues the day after the last one held: a history ending on 31 January asks from
            // 1 February. If no last day is found, the request keeps no first date.
            if (exchange::LastDayHeld(tkrFolder, issue, last)) request.from = YmdOf(last + 1);
        }
        // A fresh copy for each symbol, so one symbol's firstDay cannot carry over to the next.
        exchange::ImportOptions o = importOptions;
        if (request.from) o.firstDay = DayOf(*request.from);
        o.lastDay = DayOf(*request.to);
        exchange::FetchImport r;
        // Nothing is left to fetch, as when the history already holds today and `from` becomes
        // tomorrow. No request is made, and the empty message makes this count as success.
        if (request.from && *request.from > *request.to) {
            r.symbol = symbol;
            r.issue = issue;
            r.outcome = fetch::Outcome::Ok;
        } else if (!exchange::FetchIntoTkr(fetcher, request, issue, tkrFolder, o, r, stop)) {
            failed = true;
            err << kProgram << ": " << r.message << '\n';
        }
        const bool ok = r.message.empty();
        // An up-to-date symbol has no tkrFile and so is not counted as an issue. A file is listed
        // as written only if it gained lines or is new.
        if (ok && !r.import.tkrFile.empty()) {
            ++issues;
            quotes += r.import.added;
            if (r.import.added != 0 || r.import.created)
                written.push_back(r.import.tkrFile.string());
        }
        if (a.json) {
            entries.push_back({{"symbol", symbol},
                               {"issue", issue},
                               {"outcome", ok ? "ok" : std::string(fetch::OutcomeText(r.outcome))},
                               {"added", r.import.added},
                               {"message", r.message}});
        } else if (ok) {
            // With no tkrFile the issue's name stands in, as in "0 price lines added to AAPL, 0
            // already there".
            out << def.name << ": " << symbol << ": " << r.import.added << " price line"
                << (r.import.added == 1 ? "" : "s") << " added to "
                << (r.import.tkrFile.empty() ? issue : r.import.tkrFile.string())
                << (r.import.created ? " (a new file)" : "") << ", " << r.import.alreadyThere
                << " already there" << (r.built ? ", bars made from daily prices" : "");
            if (r.import.rounded != 0) {
                out << "; " << r.import.rounded << " prices rounded to hundredths, by at most "
                    << r.import.mostRounded;
            }
            out << '\n';
        } else {
            // Only the outcome goes to `out`; the detailed message has already gone to `err`.
            out << def.name << ": " << symbol << ": " << fetch::OutcomeText(r.outcome)
                << ", nothing imported\n";
        }
    }
    // "files" counts the symbols asked for, including those not reached after a stop, while
    // "fetched" holds only those handled.
    if (a.json) {
        nlohmann::ordered_json summary = {
            {"issues", issues},
            {"files", a.symbols.size()},
            {"quotes", quotes},
            {"seconds", 0},
            {"written", written},
            {"listings", nlohmann::json::array()},
            {"interrupted", stop && stop()},
            {"fetched", entries},
        };
        out << summary.dump() << '\n';
    }
    return failed ? 1 : 0;
}

}  // namespace app
