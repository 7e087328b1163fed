// The simulated historical quotes service: the log-in dialogue of the
// information service and the MMM-34 price history, as the scripts the
// program writes carry them out, over a byte stream (a pseudo-terminal or a
// socket).
//
//   (Ctrl-C)      "User ID: "         account
//                 "Password: "        password (not echoed)
//   log-in ok:    banner, "!! "       (the first prompt: "!" and "!!" both match)
//   wrong:        a refusal, and the line is hung up
//   "! "          GO MMM-34 | BYE
//   "Issue: "     a symbol or several separated by blanks or commas;
//                 /s asks for a list of several; /m goes back to "! "
//   "Daily, Weekly or Monthly? : "     D, W or M
//   "Starting date? "                  MM DD YY
//   "Ending date? "                    MM DD YY, or empty: the latest date on record
//   the price tables of the issues, then "Press <CR> to continue !",
//   then "Issue: " again.
//
// Input lines end with a carriage return; line feeds are ignored. Everything
// but the password is echoed, lines end with CR LF.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "modem/price_series.h"

namespace modem {

// The password the service accepts can come in this environment variable
// instead of on its command line, where every user of the machine could
// read it; tally-procomm hands a dialing entry's password over this way.
inline constexpr char kServicePasswordVariable[] = "TALLY_MMM34_PASSWORD";

// What a source of today's prices (see modem/source_prices.h) answers for
// one symbol of a request.
struct IssueAnswer {
    enum Kind { Table, UnknownSymbol, NoData, Failed } kind = Failed;
    std::vector<std::string> lines;  // Table: the issue's table, as the service prints one
    std::string text;                // Failed: why, for the session's screen
};
using PriceSource =
    std::function<IssueAnswer(const std::string& symbol, int32_t from, int32_t to, Frequency)>;

struct ServiceOptions {
    std::string account;                  // compared without surrounding blanks
    std::string password;                 // compared without trailing blanks
    int32_t latestDay = 0;                // the latest date on record (a day number)
    int idleSeconds = 600;                // the line is hung up after this long without input
    std::string clockText = "10:15 EST";  // the time the banner and log-off show
    // Set: the prices come from this source instead of the synthetic
    // series, and any account and password log in (the source has its own
    // key).
    PriceSource source;
};

enum class SessionEnd {
    LoggedOff,   // BYE
    Refused,     // wrong account or password
    PeerHungUp,  // the other side went away
    Idle,        // no input for idleSeconds
};

// Serves one session: reads from `in`, writes to `out` until the session ends.
SessionEnd ServeSession(int in, int out, const ServiceOptions& options);

// The latest date on record for a day: the last trading day before it.
int32_t LatestTradingDayBefore(int32_t day);

}  // namespace modem
