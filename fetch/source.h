// Quote services on the web, defined as data: where a service answers a
// price history as CSV, what its answer looks like and how it says no. Two
// definitions come with the program; a user file adds others or mends them
// without a rebuild.
//
// The file is plain text, a section per source:
//
//   # comments begin with # or ;
//   [stooq]
//   url = https://stooq.com/q/d/l/?s={symbol}&d1={from}&d2={to}&i={frequency}&apikey={key}
//   dates = YYYYMMDD
//   frequencies = d w m
//   close = Close
//   quota = Exceeded the daily hits limit
//   per-minute = 10
//
// A section that names a source already defined (shipped, or earlier in the
// file) starts from that definition; its lines replace the settings they
// name. The settings:
//
//   url          the request; {symbol}, {from}, {to}, {frequency} and {key}
//                are replaced, each percent-encoded
//   dates        the form of {from} and {to}: YYYYMMDD, YYYY-MM-DD, or none
//                (the URL has no dates; rows outside the range are dropped)
//   frequencies  the service's words for daily, weekly and monthly, "-" for
//                one it lacks (weekly and monthly are then made from daily)
//   key          required, optional or none: whether the source needs a key
//   date, open, high, low, close, volume
//                the header names of the answer's columns; with none given
//                the columns are found by their usual names
//   quota, unknown, no-data
//                a text whose presence in an answer means that refusal (even
//                with status 200); the line may be given several times
//   quota-status, unknown-status, no-data-status
//                status codes meaning that refusal, separated by blanks
//   per-minute   requests a minute the service allows (0: no limit)
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fetch {

enum class DateForm { Compact, Iso, None };  // YYYYMMDD, YYYY-MM-DD, not in the URL

enum class KeyUse { Required, Optional, None };

// The refusals a source can give, and the texts and codes that mean them.
enum class Refusal { Quota, UnknownSymbol, NoData };

struct RefusalSigns {
    std::vector<std::string> texts;
    std::vector<int> statuses;
};

struct SourceDef {
    std::string name;
    std::string url;
    DateForm dates = DateForm::Compact;
    // The service's words for daily, weekly, monthly; empty: not offered.
    std::string frequencyWords[3] = {"d", "w", "m"};
    KeyUse key = KeyUse::Optional;
    // The header names of the date, open, high, low, close and volume
    // columns; all empty: the columns are found by their usual names.
    std::string columns[6];
    RefusalSigns quota, unknown, noData;
    int perMinute = 0;
    std::string origin;  // where it was defined last ("shipped", "FILE:LINE")
};

inline constexpr const char* kColumnNames[6] = {"date", "open", "high", "low", "close", "volume"};
// The names the columns get before the CSV reader sees them.
inline constexpr const char* kCanonicalHeader[6] = {"Date", "Open",  "High",
                                                    "Low",  "Close", "Volume"};

using Sources = std::map<std::string, SourceDef, std::less<>>;

// The definitions that come with the program.
Sources ShippedSources();

// Reads a sources file's text into `sources` (adding and mending). False
// with "FILE:LINE: what" in `error` for a line it cannot take.
bool ParseSources(std::string_view text, const std::string& fileName, Sources& sources,
                  std::string& error);

// The shipped definitions, then the user file: `file` when given, else
// $XDG_CONFIG_HOME/tally/sources (~/.config/tally/sources) when it exists.
bool LoadSources(const std::filesystem::path& file, Sources& sources, std::string& error);

// The user's configuration folder of the program: $XDG_CONFIG_HOME/tally,
// else ~/.config/tally.
std::filesystem::path ConfigFolder();

}  // namespace fetch
