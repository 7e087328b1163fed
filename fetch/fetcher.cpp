/*
 * Turns a request to a quote source into CSV with a header the reader knows, or into an outcome
 * with a reason. A fetch tries a fresh cached answer first, then asks over HTTP, spacing its
 * requests and waiting while the service is busy, and hands the last answer to judge. That sorts
 * it by status, then by texts in the body, then by its shape. The cache keeps the body as it came,
 * and FitLayout runs on kept and new answers alike. Spacing rests on the time of the last request,
 * held in the Fetcher, so separate objects do not wait for each other.
 */
#include "fetch/fetcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "fetch/keys.h"
#include "host/replace_file.h"
#include "host/temporaries.h"
#include "services/text.h"

namespace fetch {

namespace fs = std::filesystem;

namespace {

constexpr double kCacheSeconds = 24 * 60 * 60;
// A limit in bytes for the quoted text; the three dots come on top of it.
constexpr size_t kQuotedNote = 160;

std::string Lower(std::string_view s) {
    std::string out(s);
    // tolower is undefined for negative values other than EOF, which a plain char above 0x7F can
    // be, hence the cast to unsigned char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool Contains(const std::vector<int>& codes, int code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The first of the texts the body holds (any case), or nullptr.
const std::string* Holds(const std::string& lowerBody, const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        // An empty text is found at position 0 of any body and would make every answer a match, so
        // it is skipped.
        if (!text.empty() && lowerBody.find(Lower(text)) != std::string::npos) return &text;
    }
    return nullptr;
}

std::string_view Leading(std::string_view body) {
    if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
    return services::TrimLeading(body, " \t\r\n");
}

// A note of the service's (JSON) on one line, shortened.
std::string Note(std::string_view body) {
    std::string note;
    for (char c : body) {
        // Tested before a character is added, so a body that gives exactly 160 characters gets no
        // dots.
        if (note.size() >= kQuotedNote) {
            note += "...";
            break;
        }
        const bool blank = c == '\n' || c == '\r' || c == '\t' || c == ' ';
        // A run of blanks becomes one space and leading ones go: "a\n\n b" gives "a b".
        if (blank && (note.empty() || note.back() == ' ')) continue;
        if (static_cast<unsigned char>(c) < 0x20) continue;
        note += blank ? ' ' : c;
    }
    return note;
}

// Picks the commonest of the three in the header. A comma wins its ties, and a semicolon wins over
// an equal number of tabs: two semicolons and one comma give ';', and a line with none of them
// gives ','.
char Separator(std::string_view header) {
    const size_t commas = std::count(header.begin(), header.end(), ',');
    const size_t semis = std::count(header.begin(), header.end(), ';');
    const size_t tabs = std::count(header.begin(), header.end(), '\t');
    if (semis > commas && semis >= tabs) return ';';
    if (tabs > commas && tabs > semis) return '\t';
    return ',';
}

std::string Unquoted(std::string_view field) {
    field = services::Trim(field, " \t\r");
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
        field = field.substr(1, field.size() - 2);
    }
    return std::string(field);
}

uint64_t Fnv1a(std::string_view text) {
    uint64_t h = 1469598103934665603ULL;
    for (char c : text) {
        // Without the cast, bytes above 0x7F would be sign-extended where char is signed, and the
        // same text would get another cache name.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return h;
}

bool ReadFresh(const fs::path& file, std::string& text) {
    std::error_code ec;
    const auto written = fs::last_write_time(file, ec);
    if (ec) return false;
    const auto age = fs::file_time_type::clock::now() - written;
    // A file time in the future, as after the clock was set back, gives a negative age and counts
    // as stale; otherwise such a file could be served for longer than a day.
    if (age < std::chrono::seconds(0) ||
        age > std::chrono::seconds(static_cast<int64_t>(kCacheSeconds))) {
        return false;
    }
    std::string error;
    return host::ReadWholeFile(file, text, error);
}

// Replaced whole, readable by its owner only, as the files the user keeps
// are (what a writer that died left beside it goes first); a cache that
// cannot be written is only a cache.
void Keep(const fs::path& file, const std::string& text) {
    std::error_code ec;
    // Parent folders made here get the default permissions; the chmod below narrows the innermost
    // one only.
    fs::create_directories(file.parent_path(), ec);
    ::chmod(file.parent_path().c_str(), 0700);
    fs::path failed;
    (void)host::RemoveDeadTemporaries(file.parent_path(), failed);
    std::string error;
    (void)host::ReplaceFileContent(file, text, error, /*ownerOnly=*/true);
}

}  // namespace

std::string_view OutcomeText(Outcome outcome) {
    switch (outcome) {
        case Outcome::Ok:
            return "ok";
        case Outcome::UnknownSymbol:
            return "unknown symbol";
        case Outcome::NoData:
            return "no data";
        case Outcome::Quota:
            return "quota exceeded";
        case Outcome::Refused:
            return "refused";
    }
    // Reached for a value outside the cases above. With no default, a compiler can warn when a new
    // enumerator has no case.
    return "refused";
}

fs::path CacheFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is ignored, as the XDG rules ask; an empty one fails the same
    // test.
    if (xdg != nullptr && *xdg == '/') return fs::path(xdg) / "tally" / "fetch";
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : ".") / ".cache" / "tally" / "fetch";
}

// Rewrites csv only when a layout is named and fits; on failure csv is untouched and reason is
// set. With no layout, two or more columns in the first line are enough, and csv stays as it came.
bool FitLayout(const SourceDef& def, std::string& csv, std::string& reason) {
    const bool layout = std::any_of(std::begin(def.columns), std::end(def.columns),
                                    [](const std::string& c) { return !c.empty(); });
    std::string_view text = csv;
    size_t start = 0;
    if (text.starts_with("\xEF\xBB\xBF")) start = 3;
    while (start < text.size() && (text[start] == '\r' || text[start] == '\n')) ++start;
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view headerLine = text.substr(start, end - start);
    const char sep = Separator(headerLine);
    std::vector<std::string> fields;
    // A separator at the end of the line gives an empty last field: "Date,Close," has three. When
    // no separator follows, npos as the length takes the rest of the line.
    for (size_t at = 0;;) {
        const size_t next = headerLine.find(sep, at);
        fields.push_back(
            Unquoted(headerLine.substr(at, next == std::string_view::npos ? next : next - at)));
        if (next == std::string_view::npos) break;
        at = next + 1;
    }
    if (fields.size() < 2) {
        reason =
            "the answer is no CSV (its first line has no columns: \"" + Note(headerLine) + "\")";
        return false;
    }
    if (!layout) return true;
    std::vector<std::string> renamed = fields;
    for (size_t i = 0; i < 6; ++i) {
        if (def.columns[i].empty()) continue;
        // Searches the original fields, not the renamed ones, so a canonical name put in by an
        // earlier round cannot be taken for one of the source's own columns.
        const auto found = std::find_if(fields.begin(), fields.end(), [&](const std::string& f) {
            return Lower(f) == Lower(def.columns[i]);
        });
        if (found == fields.end()) {
            std::string header;
            for (const std::string& f : fields) header += (header.empty() ? "" : ",") + f;
            reason = "the answer's columns (" + Note(header) + ") do not fit the layout: no " +
                     kColumnNames[i] + " column \"" + def.columns[i] + "\"";
            return false;
        }
        renamed[static_cast<size_t>(found - fields.begin())] = kCanonicalHeader[i];
    }
    // Columns the layout does not name are passed over by the reader under
    // names it does not know.
    for (size_t i = 0; i < renamed.size(); ++i) {
        if (std::find(std::begin(kCanonicalHeader), std::end(kCanonicalHeader), renamed[i]) ==
            std::end(kCanonicalHeader)) {
            // The number is the column's position from 1, so an unnamed third column becomes
            // "Other 3" and no two of these names are the same.
            renamed[i] = "Other " + std::to_string(i + 1);
        }
    }
    std::string header;
    // Joined with the separator it was split at, because the data rows below are not rewritten and
    // still use it.
    for (const std::string& f : renamed) header += (header.empty() ? "" : std::string(1, sep)) + f;
    // Unquoted trimmed the carriage return off the last field, so it is put back to match the
    // file's line ends.
    const bool cr = end > start && text[end - 1] == '\r';
    csv = header + (cr ? "\r" : "") + std::string(text.substr(end));
    return true;
}

Fetcher::Fetcher(SourceDef def, std::string key, FetchOptions options)
    : def_(std::move(def)), key_(std::move(key)), o_(std::move(options)) {
    // Callers may supply their own sleep and clock. The default clock is steady, so a change of
    // the system time does not distort the gaps between requests.
    if (!o_.sleep) {
        o_.sleep = [](double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); };
    }
    if (!o_.clock) {
        o_.clock = [] {
            return std::chrono::duration<double>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
    }
    if (o_.cacheFolder.empty()) o_.cacheFolder = CacheFolder();
}

// Keeps requests 60 / perMinute seconds apart: at 5 a minute the gap is 12 s, so 4 s after the
// last request it sleeps 8 s. A negative lastRequest_ means there was none yet.
void Fetcher::pace() {
    if (def_.perMinute > 0 && lastRequest_ >= 0) {
        const double gap = 60.0 / def_.perMinute;
        const double waited = o_.clock() - lastRequest_;
        if (waited < gap) o_.sleep(gap - waited);
    }
    // Read again after the sleep, so the next gap counts from this request and not from the call
    // to pace.
    lastRequest_ = o_.clock();
}

std::string Fetcher::message(const Request& request, const FetchResult& result) const {
    return MaskKey(def_.name + ": " + request.symbol + ": " + result.reason, key_);
}

FetchResult Fetcher::fetch(const Request& request) {
    FetchResult result;
    const std::string url = BuildUrl(def_, request, key_);
    result.shownUrl = MaskKey(url, key_);
    // Comes before the cache, so a source that requires a key gives nothing without one, not even
    // a kept answer.
    if (def_.key == KeyUse::Required && key_.empty()) {
        result.reason = "the source needs a key: a line \"" + def_.name + " KEY\" in " +
                        (ConfigFolder() / "keys").string() + " (readable by you alone) or " +
                        KeyVariable(def_.name);
        return result;
    }
    // The cache name is built from the URL without the key, so a changed key still finds the kept
    // answers.
    const std::string keyless = BuildUrl(def_, request, "");
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.csv",
                  static_cast<unsigned long long>(Fnv1a(def_.name + "\n" + keyless)));
    const fs::path cached = o_.cacheFolder / (def_.name + "-" + name);
    if (o_.useCache) {
        std::string text;
        if (ReadFresh(cached, text)) {
            result.csv = text;
            std::string reason;
            // A kept answer that does not fit the layout, say after the definition changed, is no
            // error: control falls through to a new request.
            if (FitLayout(def_, result.csv, reason)) {
                result.outcome = Outcome::Ok;
                result.fromCache = true;
                return result;
            }
        }
    }
    HttpAnswer answer;
    int tries = 0;
    for (;;) {
        pace();
        answer = HttpGet(url, o_.http);
        ++tries;
        const bool busy = answer.done && (answer.status == 429 || answer.status == 503);
        // retries counts the requests after the first: 2 allows three in all. A busy answer that
        // ends the loop here is left for judge to name.
        if (!busy || tries > o_.retries) break;
        // The service's own wait comes first; without one the wait doubles from 1 s with each try,
        // up to 64 s.
        double wait = answer.retryAfter >= 0 ? answer.retryAfter
                                             : static_cast<double>(1 << std::min(tries - 1, 6));
        // A wait over the limit ends the fetch at once and is not cut short. With a limit of 30 s
        // and no wait named by the service, the sixth busy answer, at 32 s, gives up.
        if (wait > o_.longestWait) {
            FetchResult refused;
            refused.shownUrl = result.shownUrl;
            refused.tries = tries;
            refused.outcome =
                Contains(def_.quota.statuses, answer.status) ? Outcome::Quota : Outcome::Refused;
            refused.reason = "the service is busy (HTTP " + std::to_string(answer.status) +
                             ") and asks to wait " + std::to_string(static_cast<long>(wait)) +
                             " s, longer than the limit of " +
                             std::to_string(static_cast<long>(o_.longestWait)) + " s";
            return refused;
        }
        o_.sleep(wait);
    }
    FetchResult judged = judge(answer, tries);
    judged.shownUrl = result.shownUrl;
    judged.tries = tries;
    // Stores the raw body, not judged.csv with its renamed header, since the fit is made again on
    // each read. Other outcomes are not kept, so the next fetch asks again.
    if (judged.outcome == Outcome::Ok && o_.useCache) Keep(cached, answer.body);
    return judged;
}

FetchResult Fetcher::judge(const HttpAnswer& a, int tries) const {
    FetchResult r;
    // Clears the csv because the late checks refuse after it was filled, and masks the key because
    // an error or a quoted answer may repeat the URL.
    auto refuse = [&](Outcome outcome, std::string reason) {
        r.outcome = outcome;
        r.csv.clear();
        r.reason = MaskKey(std::move(reason), key_);
        return r;
    };
    if (!a.done) return refuse(Outcome::Refused, a.error);
    const std::string status = "HTTP " + std::to_string(a.status);
    // These two statuses get here once the retries are used up. They are taken before the
    // definition's lists so that the reason can tell the number of tries.
    if (a.status == 429 || a.status == 503) {
        const std::string after = " after " + std::to_string(tries) + " tries";
        if (Contains(def_.quota.statuses, a.status)) {
            return refuse(Outcome::Quota, "quota exceeded (" + status + after + ")");
        }
        return refuse(Outcome::Refused, "the service stayed busy (" + status + after + ")");
    }
    // The definition's lists go before the general rules below, so a source that lists 404 as
    // unknown symbol gets that outcome and not a refusal. A status in two lists takes the first
    // one tested.
    if (Contains(def_.quota.statuses, a.status))
        return refuse(Outcome::Quota, "quota exceeded (" + status + ")");
    if (Contains(def_.unknown.statuses, a.status))
        return refuse(Outcome::UnknownSymbol, "unknown symbol (" + status + ")");
    if (Contains(def_.noData.statuses, a.status))
        return refuse(Outcome::NoData, "no data (" + status + ")");
    if (a.status == 401 || a.status == 403) {
        return refuse(Outcome::Refused,
                      "the service refused the request (" + status + "): is the key right?");
    }
    if (a.status == 404)
        return refuse(Outcome::Refused, "not found (" + status + "): has the source's URL moved?");
    if (a.status < 200 || a.status > 299)
        return refuse(Outcome::Refused, "the service answered " + status);
    // Texts are looked for before the shape is judged, so a quota note sent as JSON with status
    // 200 still counts as quota. Good CSV is searched as well, so a text in the definition must
    // not be one that occurs in the data.
    const std::string lower = Lower(a.body);
    if (const std::string* t = Holds(lower, def_.quota.texts)) {
        return refuse(Outcome::Quota, "quota exceeded (the answer says \"" + *t + "\")");
    }
    if (const std::string* t = Holds(lower, def_.unknown.texts)) {
        return refuse(Outcome::UnknownSymbol, "unknown symbol (the answer says \"" + *t + "\")");
    }
    if (const std::string* t = Holds(lower, def_.noData.texts)) {
        return refuse(Outcome::NoData, "no data (the answer says \"" + *t + "\")");
    }
    const std::string_view lead = Leading(a.body);
    // Must come before the tests below, since front() on an empty view is undefined.
    if (lead.empty()) return refuse(Outcome::Refused, "an empty answer");
    if (a.contentType.starts_with("text/html") || lead.front() == '<') {
        return refuse(Outcome::Refused,
                      "an HTML page, not CSV (the service may take the "
                      "program for a robot)");
    }
    if (lead.front() == '{' || lead.front() == '[') {
        return refuse(Outcome::Refused, "a JSON answer, not CSV: " + Note(lead));
    }
    r.csv = a.body;
    std::string reason;
    if (!FitLayout(def_, r.csv, reason)) return refuse(Outcome::Refused, reason);
    // A header and nothing after it.
    size_t rows = 0;
    // Counts lines that are not blank, the header among them, so fewer than two means no data
    // rows.
    for (const services::TextLine& line : services::SplitLines(r.csv)) {
        if (!services::Trim(line.text, " \t\r").empty()) ++rows;
    }
    if (rows < 2) return refuse(Outcome::NoData, "no data (the answer holds only its header)");
    r.outcome = Outcome::Ok;
    return r;
}

}  // namespace fetch
