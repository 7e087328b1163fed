/*
 * Turns the directory text into entries and finds an entry by its number. ParseDialDir splits each
 * line into words, takes the number first and the kind second, and lets the kind decide how the
 * rest is read; it stops at the first bad line. Number serves both the parser and FindEntry, so
 * stored and dialed numbers are read by the same rule.
 */
#include "modem/dial_dir.h"

#include <cctype>
#include <charconv>

#include "services/text.h"

namespace modem {

namespace {

// The words of an entry are parted by blanks and tabs only: a host name's
// dots and a command's commas stay in their words.
constexpr std::string_view kSeparators = " \t";

// The whole trimmed text must be one number: "12a", "+1", "-1", an empty text and a value too
// large for int all give nullopt. Leading zeros are fine: "01" gives 1.
std::optional<int> Number(std::string_view s) {
    s = services::Trim(s);
    int n = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || n < 0) return std::nullopt;
    return n;
}

}  // namespace

// On failure, entries keeps what was read before the bad line, so go by the result. error is
// written only on failure.
bool ParseDialDir(std::string_view text, std::vector<DialEntry>& entries, std::string& error) {
    entries.clear();
    int number = 0;
    for (const services::TextLine& textLine : services::SplitLines(text)) {
        const std::string_view line = textLine.text;
        ++number;
        const std::vector<std::string> w = services::SplitAt(line, kSeparators);
        if (w.empty() || w[0][0] == '#' || w[0][0] == ';') continue;
        auto fail = [&](const std::string& what) {
            error = std::to_string(number) + ": " + what;
            return false;
        };
        DialEntry e;
        auto n = Number(w[0]);
        if (!n) return fail("an entry begins with its number");
        e.number = *n;
        if (w.size() < 2) return fail("entry without a kind (mmm34, tcp, command or source)");
        std::string kind = w[1];
        for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (kind == "mmm34") {
            e.kind = DialEntry::Service;
            e.args.assign(w.begin() + 2, w.end());
        } else if (kind == "tcp") {
            e.kind = DialEntry::Tcp;
            // The last colon parts host and port, so a host may hold colons itself: "::1:23" gives
            // "::1" and "23".
            if (w.size() == 3 && w[2].find(':') != std::string::npos) {
                e.host = w[2].substr(0, w[2].rfind(':'));
                e.port = w[2].substr(w[2].rfind(':') + 1);
            } else if (w.size() == 4) {
                e.host = w[2];
                e.port = w[3];
            } else {
                return fail("tcp takes a host and a port");
            }
            const auto port = Number(e.port);
            if (!port || *port < 1 || *port > 65535) {
                return fail("the port " + e.port + " is not one of 1 to 65535");
            }
        } else if (kind == "source") {
            e.kind = DialEntry::Source;
            if (w.size() < 3) return fail("source takes the name of a quote source");
            e.args = {"--source", w[2]};
            e.args.insert(e.args.end(), w.begin() + 3, w.end());
        } else if (kind == "command") {
            e.kind = DialEntry::Shell;
            // Taken from the raw line, because joining the words again would lose the spacing
            // inside the command. The first word is a number here, so find cannot stop inside it.
            const size_t at = line.find(w[1]) + w[1].size();
            const std::string_view rest = services::TrimLeading(line.substr(at), kSeparators);
            if (rest.empty()) return fail("command without a command");
            e.command = std::string(rest);
        } else {
            return fail("unknown kind " + w[1] + " (mmm34, tcp, command or source)");
        }
        // Compared by value, so "1" and "01" clash.
        for (const DialEntry& other : entries) {
            if (other.number == e.number) return fail("entry " + w[0] + " given twice");
        }
        entries.push_back(std::move(e));
    }
    return true;
}

const DialEntry* FindEntry(const std::vector<DialEntry>& entries, std::string_view dialed) {
    const auto n = Number(dialed);
    if (!n) return nullptr;
    for (const DialEntry& e : entries) {
        if (e.number == *n) return &e;
    }
    return nullptr;
}

}  // namespace modem
