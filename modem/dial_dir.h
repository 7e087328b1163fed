// The dialing directory of tally-procomm: "tally.dir", a text file beside the
// script. One entry a line, "#" or ";" start a comment:
//
//   1  mmm34    --account 12345,6789 --password DEMOPASS
//   2  tcp      quotes.example.net 23
//   3  command  telnet quotes.example.net
//   4  source   stooq
//
// mmm34: the simulated quotes service (tally-mmm34, with these arguments);
// tcp: a host and port (1 to 65535); command: a shell command; source: the
// simulated service's dialogue answered from a quote service of today
// (tally-mmm34 --source NAME, with the arguments after the name). Both children run on a
// pseudo-terminal. Entry numbers match by value: DIAL " 1" and "01" reach 1.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace modem {

inline constexpr std::string_view kDialDirName = "tally.dir";

struct DialEntry {
    enum Kind { Service, Tcp, Shell, Source } kind = Service;
    int number = 0;
    std::vector<std::string> args;  // Service, Source: the service's arguments
    std::string host, port;         // Tcp
    std::string command;            // Shell
};

// Parses the directory; a malformed line gives false and "LINE: what".
[[nodiscard]] bool ParseDialDir(std::string_view text, std::vector<DialEntry>& entries,
                                std::string& error);

// The entry DIAL names, or nullptr.
const DialEntry* FindEntry(const std::vector<DialEntry>& entries, std::string_view dialed);

}  // namespace modem
