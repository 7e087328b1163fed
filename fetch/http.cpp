/*
 * Runs a GET as a chain of separate libcurl transfers. HttpGet splits the URL with Parts, lets
 * Barred judge it, and performs one transfer per hop with a new handle, while OnBody and OnHeader
 * fill the answer through the Transfer that libcurl hands back to them. Redirects return to the
 * loop instead of being followed inside libcurl, so each target goes through the checks before it
 * is asked. A failure comes back as text in the answer's error with done left false.
 */
#include "fetch/http.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace fetch {

namespace {

constexpr int kMostRedirects = 5;
// The limit counts bytes after decompression, since libcurl decodes the body before OnBody sees
// it. A body of exactly 64 MiB still passes.
constexpr size_t kLargestBody = 64 * 1024 * 1024;

// curl_global_init has to run before the first handle and must not run twice at once, so call_once
// makes threads that arrive together wait for the one that does it.
void StartCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlParts {
    std::string scheme, host;
};

// With flags 0 a URL without a scheme is an error, not a guess. The results are lowercased so that
// the later comparisons of scheme and host can be plain string comparisons.
bool Parts(const std::string& url, UrlParts& parts) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
    // Both start as null because the && below may stop after the scheme, and both are freed
    // whether or not the split succeeded.
    char* scheme = nullptr;
    char* host = nullptr;
    const bool ok = curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                    curl_url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK;
    if (ok) {
        parts.scheme = scheme;
        parts.host = host;
        for (char& c : parts.scheme)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : parts.host)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    curl_free(scheme);
    curl_free(host);
    return ok;
}

bool LoopbackHost(const std::string& host) {
    return host == "localhost" || host == "[::1]" || host == "::1" || host.starts_with("127.");
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Carries the state of one transfer through libcurl's void pointer. It borrows the answer, which
// must outlive curl_easy_perform.
struct Transfer {
    HttpAnswer* answer;
    bool tooLarge = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->answer->body.size() + n > kLargestBody) {
        t->tooLarge = true;
        // Returning fewer bytes than were offered makes libcurl end the transfer with a write
        // error. The flag lets HttpGet give the real reason instead.
        return 0;
    }
    t->answer->body.append(data, n);
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // libcurl passes one header line at a time without a terminating zero, so the length must be
    // used. The status line has no colon and is passed over below.
    const std::string line(data, n);
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return n;
    const std::string name = Lower(line.substr(0, colon));
    std::string value = line.substr(colon + 1);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front())))
        value.erase(0, 1);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
        value.pop_back();
    if (name == "retry-after") {
        char* end = nullptr;
        const double secs = std::strtod(value.c_str(), &end);
        // Only a whole number of text counts: "120" gives 120, while an HTTP date stops strtod at
        // its first letter and leaves retryAfter at -1, as if none had been given.
        if (end != value.c_str() && *end == '\0' && secs >= 0) t->answer->retryAfter = secs;
    }
    return n;
}

// Why a URL may not be asked; empty when it may.
std::string Barred(const UrlParts& parts) {
    if (parts.scheme == "https") return {};
    if (parts.scheme == "http" && LoopbackHost(parts.host)) return {};
    if (parts.scheme == "http") {
        return "plain http is refused for " + parts.host +
               " (a key would travel in clear): use https";
    }
    return "only https URLs are fetched, not " + parts.scheme;
}

}  // namespace

bool IsLoopbackUrl(std::string_view url) {
    UrlParts parts;
    return Parts(std::string(url), parts) && LoopbackHost(parts.host);
}

HttpAnswer HttpGet(const std::string& firstUrl, const HttpOptions& options) {
    StartCurl();
    HttpAnswer answer;
    std::string url = firstUrl;
    // The host and scheme of the first URL stay the measure for the whole chain; a hop is compared
    // with them and not with the hop before it.
    UrlParts first;
    if (!Parts(url, first)) {
        answer.error = "the URL cannot be read";
        return answer;
    }
    for (int hop = 0;; ++hop) {
        UrlParts parts;
        if (!Parts(url, parts)) {
            answer.error = "a redirect to a URL that cannot be read";
            return answer;
        }
        // This comes before the host comparison, so a redirect to plain http on another host is
        // reported as barred, not as a change of host.
        if (std::string why = Barred(parts); !why.empty()) {
            answer.error = hop == 0 ? why : "redirected: " + why;
            return answer;
        }
        if (hop != 0 && parts.host != first.host) {
            answer.error = "redirected to another host (" + parts.host + "), not followed";
            return answer;
        }
        // Barred has already refused http for hosts that LoopbackHost does not accept, so this
        // check matters for the ones it does: https there may not fall back to http.
        if (hop != 0 && first.scheme == "https" && parts.scheme != "https") {
            answer.error = "redirected from https to " + parts.scheme + ", not followed";
            return answer;
        }
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                                 curl_easy_cleanup);
        if (!curl) {
            answer.error = "libcurl cannot start a transfer";
            return answer;
        }
        // Each hop starts from an empty answer; otherwise the body or Retry-After of a redirect
        // would mix with those of the final answer.
        answer = {};
        Transfer transfer{&answer};
        CURL* c = curl.get();
        char errorText[CURL_ERROR_SIZE] = "";
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        // Following is left to the loop, as libcurl would otherwise go to the next URL without
        // Barred and the host check.
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps libcurl from using signals for its timeouts, which would disturb a program with
        // several threads.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(options.connectSeconds * 1000));
        // Seconds become whole milliseconds: 60 gives 60000. A value under 0.001 becomes 0, which
        // libcurl takes as no limit. The timer belongs to this handle, so each hop starts it anew.
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalSeconds * 1000));
        curl_easy_setopt(c, CURLOPT_USERAGENT, options.userAgent.c_str());
        // An empty string offers every encoding this libcurl can decode, and the body arrives
        // decoded.
        curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
        const bool loopback = LoopbackHost(parts.host);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, loopback ? 0L : 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, loopback ? 0L : 2L);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
        curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
        const CURLcode code = curl_easy_perform(c);
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        answer.status = static_cast<int>(status);
        // The type string belongs to the handle, so it is copied while the handle still lives.
        if (char* type = nullptr;
            curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr) {
            answer.contentType = Lower(type);
        }
        // The body may already hold what arrived before the failure; a caller must go by done, not
        // by whether the body is empty.
        if (code != CURLE_OK) {
            answer.timedOut = code == CURLE_OPERATION_TIMEDOUT;
            answer.cutShort = code == CURLE_PARTIAL_FILE;
            // Asked first because stopping in OnBody shows up only as a general write error.
            if (transfer.tooLarge) {
                answer.error =
                    "the answer is larger than " + std::to_string(kLargestBody >> 20) + " MB";
            } else if (answer.timedOut) {
                answer.error = "no answer within the timeout";
            } else if (answer.cutShort) {
                answer.error = "the answer was cut short (fewer bytes than announced)";
            } else {
                answer.error = curl_easy_strerror(code);
                if (code == CURLE_COULDNT_CONNECT) answer.error = "the connection was refused";
            }
            return answer;
        }
        if (status >= 300 && status < 400) {
            char* location = nullptr;
            // libcurl gives the target as an absolute URL, with a relative Location already
            // resolved against the current one.
            curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
            // A 3xx without a target, such as 304, counts as a whole answer, and its status is
            // left to the caller.
            if (location == nullptr) {
                answer.done = true;
                return answer;
            }
            // Hops 0 to 4 may each lead on; a redirect at hop 5 would be the sixth and ends the
            // chain. So at most six requests are made.
            if (hop + 1 > kMostRedirects) {
                answer.error = "more than " + std::to_string(kMostRedirects) + " redirects";
                return answer;
            }
            // The copy must be made before continue, which destroys the handle that owns location.
            url = location;
            continue;
        }
        answer.done = true;
        return answer;
    }
}

}  // namespace fetch
