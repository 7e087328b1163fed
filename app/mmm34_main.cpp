// tally-mmm34: a simulated historical quotes service for trying retrievals
// offline. It serves one session on its standard input and output (the
// pseudo-terminal tally-procomm gives it), or on one TCP connection of the
// loopback interface with --listen.
//
//   tally-mmm34 --account ACCOUNT [--password PASSWORD] [--latest MM-DD-YYYY] [--listen PORT]
//
// Without --password the password is taken from TALLY_MMM34_PASSWORD (which
// keeps it off the command line that every user can see); the command line
// is read in app/mmm34_args.h.
// Exit codes: 0 the session ended (log-off or hang-up), 1 error, 2 usage,
// 3 the log-in was refused.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/main_guard.h"
#include "app/mmm34_args.h"
#include "fetch/fetcher.h"
#include "fetch/keys.h"
#include "fetch/source.h"
#include "modem/calendar.h"
#include "modem/quotes_service.h"
#include "modem/source_prices.h"

namespace {

int32_t Today() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return modem::DayOf({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday});
}

int Exit(modem::SessionEnd end) { return end == modem::SessionEnd::Refused ? 3 : 0; }

// --source: the session's prices from a quote service, its key from the
// environment or the key file. False, with a message, when it cannot be used.
bool AnswerFromSource(app::ServiceArgs& parsed) {
    fetch::Sources sources;
    std::string error;
    if (!fetch::LoadSources(parsed.sourcesFile.value_or(""), sources, error)) {
        std::cerr << "tally-mmm34: " << error << "\r\n";
        return false;
    }
    const auto found = sources.find(parsed.source);
    if (found == sources.end()) {
        std::cerr << "tally-mmm34: no source " << parsed.source << "\r\n";
        return false;
    }
    fetch::SourceDef def = found->second;
    if (parsed.sourceUrl) def.url = *parsed.sourceUrl;
    std::string key;
    if (def.key != fetch::KeyUse::None && !fetch::FindKey(def.name, {}, key, error)) {
        std::cerr << "tally-mmm34: " << error << "\r\n";
        return false;
    }
    // The key stays with this process: nothing it starts inherits it.
    ::unsetenv(fetch::KeyVariable(def.name).c_str());
    fetch::FetchOptions options;
    options.http.connectSeconds = parsed.timeout;
    options.http.totalSeconds = parsed.timeout;
    options.retries = parsed.retries;
    options.useCache = !parsed.noCache;
    parsed.options.source =
        modem::SourcePrices(std::make_shared<fetch::Fetcher>(def, key, std::move(options)));
    return true;
}

}  // namespace

namespace {

// The program, run by main under GuardedMain.
int Main(int argc, char** argv) {
    app::ServiceArgs parsed;
    parsed.options.latestDay = modem::LatestTradingDayBefore(Today());
    const char* password = std::getenv(modem::kServicePasswordVariable);
    const std::optional<int> usage =
        app::ParseServiceArgs({argv + 1, argv + argc}, password, parsed, std::cout, std::cerr);
    ::unsetenv(modem::kServicePasswordVariable);
    if (usage) return *usage;
    if (!parsed.source.empty() && !AnswerFromSource(parsed)) return 1;
    const modem::ServiceOptions& options = parsed.options;
    const int port = parsed.port;
    if (port < 0) {
        termios t{};
        if (::isatty(0) && ::tcgetattr(0, &t) == 0) {  // bytes as they come, no echo
            ::cfmakeraw(&t);
            ::tcsetattr(0, TCSANOW, &t);
        }
        return Exit(modem::ServeSession(0, 1, options));
    }
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(s, 1) != 0) {
        std::cerr << "tally-mmm34: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    const int c = ::accept4(s, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(s);
    if (c < 0) return 1;
    const int code = Exit(modem::ServeSession(c, c, options));
    ::close(c);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    return app::GuardedMain("tally-mmm34", std::cerr, [&] { return Main(argc, argv); });
}
