/*
 * Plays one terminal session over two descriptors: login, command prompt and quotes dialogue. Line
 * handles bytes, echo and line editing, and Session asks its questions and prints its answers
 * through it. A request asks for the frequency and the dates once, then answers symbol by symbol
 * from the built-in series or from the source in the options. A lost or idle line is thrown as
 * Hangup from wherever the dialogue stands and becomes the result of ServeSession.
 */
#include "modem/quotes_service.h"

#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <optional>
#include <string_view>
#include <vector>

#include "modem/calendar.h"
#include "modem/price_series.h"
#include "services/text.h"

namespace modem {

namespace {

constexpr char kCtrlC = 0x03;

// Thrown by Line, so the question loops need no test for a line that is gone.
struct Hangup {
    SessionEnd why;
};

// An answer without the blanks and tabs around it.
std::string Trim(std::string_view s) { return std::string(services::Trim(s, " \t")); }

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Input is buffered but output is written straight away, so prompts and echo appear without a
// flush.
class Line {
  public:
    Line(int in, int out, int idleSeconds) : in_(in), out_(out), idleMs_(idleSeconds * 1000) {}

    void send(std::string_view text) {
        while (!text.empty()) {
            ssize_t n = ::write(out_, text.data(), text.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw Hangup{SessionEnd::PeerHungUp};
            text.remove_prefix(static_cast<size_t>(n));
        }
    }
    void sendLine(std::string_view text) {
        send(text);
        send("\r\n");
    }

    char byte() {
        // Input typed ahead stays in the buffer and answers later prompts.
        if (pos_ == len_) fill();
        return buf_[pos_++];
    }

    // One input line up to its carriage return, echoed unless `secret`.
    std::string readLine(bool secret = false) {
        std::string line;
        for (;;) {
            const char c = byte();
            if (c == '\r') break;
            // Only a carriage return ends a line, so the line feed of a CR LF pair does not count
            // as a second, empty answer.
            if (c == '\n' || c == kCtrlC || c == 0) continue;
            if (c == '\b' || c == 0x7f) {
                // On an empty line nothing is sent, so the prompt cannot be rubbed out. Otherwise
                // back, blank, back clears the last character on the screen.
                if (!line.empty()) {
                    line.pop_back();
                    if (!secret) send("\b \b");
                }
                continue;
            }
            // Characters past 256 are dropped without echo; the carriage return still ends the
            // line.
            if (line.size() < 256) {
                line += c;
                if (!secret) send(std::string_view(&c, 1));
            }
        }
        send("\r\n");
        return line;
    }

  private:
    void fill() {
        for (;;) {
            // The idle time starts anew with each wait, so it limits a pause and not the whole
            // session.
            pollfd p{in_, POLLIN, 0};
            int r = ::poll(&p, 1, idleMs_);
            if (r < 0 && errno == EINTR) continue;
            if (r == 0) throw Hangup{SessionEnd::Idle};
            ssize_t n = ::read(in_, buf_, sizeof buf_);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw Hangup{SessionEnd::PeerHungUp};
            pos_ = 0;
            len_ = static_cast<size_t>(n);
            return;
        }
    }

    int in_, out_, idleMs_;
    char buf_[512];
    size_t pos_ = 0, len_ = 0;
};

// The symbols of an answer, parted by blanks, tabs and commas.
std::vector<std::string> Symbols(std::string_view list) { return services::SplitAt(list, " ,\t"); }

class Session {
  public:
    Session(Line& line, const ServiceOptions& o) : line_(line), o_(o) {}

    SessionEnd run() {
        // Everything before the first Ctrl-C is thrown away, and the idle limit holds here too.
        while (line_.byte() != kCtrlC) {
        }
        line_.send("\r\nHost Name: CIS\r\nUser ID: ");
        const std::string account = line_.readLine();
        line_.send("Password: ");
        const std::string password = line_.readLine(/*secret=*/true);
        // The account is trimmed on both sides but the password only at its end, so blanks before
        // the password count.
        const bool known =
            Trim(account) == Trim(o_.account) && TrimRight(password) == TrimRight(o_.password);
        // With a source set, the answers to the two prompts do not decide; the prompts come in
        // either case.
        if (!o_.source && !known) {
            line_.sendLine("");
            line_.sendLine("?LOGINE -- Invalid entry, access denied");
            return SessionEnd::Refused;
        }
        line_.sendLine("");
        line_.sendLine("CompuServe Information Service (simulated)");
        line_.sendLine(o_.clockText);
        line_.sendLine("");
        line_.send("!! ");
        for (;;) {
            // Commands match as a whole, in any case; an empty line just brings the prompt again.
            const std::string command = Upper(Trim(line_.readLine()));
            if (command == "BYE" || command == "OFF") {
                logOff();
                return SessionEnd::LoggedOff;
            }
            if (command == "GO MMM-34" || command == "GO MMM34") {
                historicalQuotes();
            } else if (!command.empty()) {
                line_.sendLine("?Unrecognized command");
            }
            line_.send("! ");
        }
    }

  private:
    static std::string TrimRight(std::string_view s) {
        return std::string(services::TrimTrailing(s));
    }

    void logOff() {
        line_.sendLine("");
        line_.sendLine("Thank you for using the simulated service.");
        line_.sendLine("Off at " + o_.clockText);
        line_.sendLine("Connect time = 0:01");
    }

    // MMM-34 until /m.
    void historicalQuotes() {
        line_.sendLine("");
        line_.sendLine("HISTORICAL STOCK QUOTES (simulated)");
        line_.sendLine("");
        line_.sendLine("Enter an issue symbol, /s for several issues, /m for the main menu");
        for (;;) {
            line_.send("Issue: ");
            std::string answer = Trim(line_.readLine());
            const std::string upper = Upper(answer);
            if (upper == "/M") return;
            if (upper == "/S") {
                line_.sendLine("Enter the symbols, separated by blanks");
                line_.send("Issue: ");
                answer = Trim(line_.readLine());
            }
            // The first answer is split as well, so "IBM, SUN" works without /s. An answer of
            // separators alone brings the prompt back.
            const std::vector<std::string> symbols = Symbols(answer);
            if (symbols.empty()) continue;
            request(symbols);
            line_.sendLine("");
            line_.send("Press <CR> to continue !");
            line_.readLine();
        }
    }

    // Only the single letters pass, in either case; "Daily" is asked for again. The loop ends with
    // a valid answer or a Hangup.
    Frequency askFrequency() {
        for (;;) {
            line_.send("Daily, Weekly or Monthly? : ");
            const std::string a = Upper(Trim(line_.readLine()));
            if (a == "D") return Frequency::Daily;
            if (a == "W") return Frequency::Weekly;
            if (a == "M") return Frequency::Monthly;
            line_.sendLine("?Please answer D, W or M");
        }
    }

    // nullopt: empty answer (allowed only when `emptyMeansLatest`).
    std::optional<int32_t> askDate(std::string_view prompt, bool emptyMeansLatest) {
        for (;;) {
            line_.send(prompt);
            const std::string a = Trim(line_.readLine());
            // Where an empty answer is not allowed, it goes on to ParseTypedDate and is refused
            // like any malformed date.
            if (a.empty() && emptyMeansLatest) return std::nullopt;
            if (auto day = ParseTypedDate(a)) return day;
            line_.sendLine("?Invalid date, please enter it as MM DD YY");
        }
    }

    void request(const std::vector<std::string>& symbols) {
        const Frequency freq = askFrequency();
        // Dereferenced without a test: with false, askDate returns only once it has a date.
        const int32_t from = *askDate("Starting date? ", false);
        line_.sendLine("Press <CR> at the ending date for the latest date on record.");
        int32_t to = askDate("Ending date? ", true).value_or(o_.latestDay);
        // An ending date past the record is cut back to latestDay. A starting date after the
        // ending date is not refused: the built-in table then has no rows, and the answer is "No
        // prices on record".
        if (to > o_.latestDay) to = o_.latestDay;
        for (const std::string& symbol : symbols) {
            line_.sendLine("");
            if (o_.source) {
                answerFromSource(symbol, from, to, freq);
                continue;
            }
            const Issue* issue = FindIssue(symbol);
            // An unknown symbol does not end the request; the symbols after it are still answered.
            if (issue == nullptr) {
                line_.sendLine("Issue " + Upper(symbol) + " not found");
                std::string known = "Issues on file:";
                for (std::string_view each : IssueSymbols()) known += " " + std::string(each);
                line_.sendLine(known);
                continue;
            }
            const std::vector<PriceRow> rows = PriceTable(*issue, from, to, freq);
            if (rows.empty()) {
                line_.sendLine("No prices on record for " + std::string(issue->symbol) +
                               " in that range");
                continue;
            }
            for (const std::string& l : TableLines(*issue, freq, rows)) line_.sendLine(l);
        }
    }

    // An issue of today's prices, answered as the synthetic ones are.
    void answerFromSource(const std::string& symbol, int32_t from, int32_t to, Frequency freq) {
        // The source gets the symbol as typed, and an ending date already cut back to latestDay.
        const IssueAnswer answer = o_.source(symbol, from, to, freq);
        switch (answer.kind) {
            case IssueAnswer::Table:
                for (const std::string& l : answer.lines) line_.sendLine(l);
                break;
            case IssueAnswer::UnknownSymbol:
                line_.sendLine("Issue " + Upper(symbol) + " not found");
                break;
            case IssueAnswer::NoData:
                line_.sendLine("No prices on record for " + Upper(symbol) + " in that range");
                break;
            case IssueAnswer::Failed:
                line_.sendLine("?" + answer.text);
                break;
        }
    }

    // References only, so the Line and the options must outlive the Session, as they do in
    // ServeSession.
    Line& line_;
    const ServiceOptions& o_;
};

}  // namespace

// The search starts one day earlier, so day itself is never the result. For a Monday it passes
// Sunday and Saturday and stops at Friday, unless that is a holiday.
int32_t LatestTradingDayBefore(int32_t day) {
    int32_t d = day - 1;
    while (!IsTradingDay(d)) --d;
    return d;
}

// The descriptors are used but not closed here, so closing them stays with the caller.
SessionEnd ServeSession(int in, int out, const ServiceOptions& options) {
    Line line(in, out, options.idleSeconds);
    try {
        Session session(line, options);
        return session.run();
    } catch (const Hangup& h) {
        return h.why;
    }
}

}  // namespace modem
