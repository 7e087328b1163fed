// One HTTP GET through libcurl, under the rules every fetch keeps: https
// with the peer's certificate and name verified, plain http only to the
// loopback (where TLS is not verified either: a test's own server), a
// redirect followed only to the same host and never from https to http,
// a connect and a total timeout.
#pragma once

#include <string>
#include <string_view>

namespace fetch {

struct HttpOptions {
    double connectSeconds = 10;
    double totalSeconds = 60;
    std::string userAgent = "tally";
};

struct HttpAnswer {
    bool done = false;  // an answer came, whole (status may be anything)
    int status = 0;
    std::string contentType;
    std::string body;
    double retryAfter = -1;  // Retry-After in seconds; -1: none given
    std::string error;       // why no whole answer came (never names the URL)
    bool cutShort = false;   // the body ended before its announced length
    bool timedOut = false;
};

// Whether a URL's host is the loopback (127.0.0.0/8, ::1, localhost).
bool IsLoopbackUrl(std::string_view url);

HttpAnswer HttpGet(const std::string& url, const HttpOptions& options);

}  // namespace fetch
