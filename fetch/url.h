// The request URL of a source: its template with the placeholders filled.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fetch/source.h"

namespace fetch {

struct Ymd {
    int year = 0, month = 0, day = 0;
    auto operator<=>(const Ymd&) const = default;
};

// "2024-01-31" read; false for anything else (a day the month lacks too).
bool ParseIsoDate(std::string_view text, Ymd& date);
std::string IsoText(const Ymd& date);

enum class Frequency { Daily, Weekly, Monthly };

struct Request {
    std::string symbol;           // as the service spells it
    std::optional<Ymd> from, to;  // unset: the whole history, up to the latest
    Frequency frequency = Frequency::Daily;
};

// Everything but the unreserved characters of RFC 3986 as %XX.
std::string PercentEncode(std::string_view text);

// The URL of a request. The frequency must be one the source offers (see
// Offers); an unset date leaves its placeholder empty.
std::string BuildUrl(const SourceDef& def, const Request& request, std::string_view key);

// Whether the source answers the frequency itself.
bool Offers(const SourceDef& def, Frequency frequency);

}  // namespace fetch
