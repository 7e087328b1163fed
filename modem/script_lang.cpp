/*
 * Turns the text of a script into the list of commands the runner carries out. ParseScript goes
 * line by line: Tokenize splits a line into words and quoted strings, the first word in upper case
 * selects the command, and its arguments are checked there and then. Caret codes are decoded only
 * in the texts of TRANSMIT and WAITFOR. The first mistake ends the parse with file name and line
 * number in `error`; `commands` may then hold the lines before it, so it is usable only after a
 * true result.
 */
#include "modem/script_lang.h"

#include <cctype>
#include <charconv>

#include "services/text.h"

namespace modem {

namespace {

// `quoted` keeps apart what looks the same as text: FOREVER is a keyword only without quotes, and
// a quoted number is refused as a time.
struct Token {
    std::string text;
    bool quoted = false;
};

std::string Upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// Splits a line into words and quoted strings up to a ";" outside quotes.
// False (with `what`) for an unterminated string.
bool Tokenize(std::string_view line, std::vector<Token>& tokens, std::string& what) {
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (c == ';') {
            break;
        } else if (c == '"') {
            // The next quote always closes the string; there is no escape for a quote inside one.
            // A ";" before it belongs to the string.
            const size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) {
                what = "string without its closing quote";
                return false;
            }
            tokens.push_back({std::string(line.substr(i + 1, close - i - 1)), true});
            i = close + 1;
            // "abc"def is refused, but a comment may follow the quote directly. The opposite case
            // passes: abc"def" gives the word abc and the string def.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ';') {
                what = "text glued to a closing quote";
                return false;
            }
        } else {
            size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != ';' &&
                   line[end] != '"') {
                ++end;
            }
            tokens.push_back({std::string(line.substr(i, end - i)), false});
            i = end;
        }
    }
    return true;
}

// The whole word must be a number from 0 up to what an int holds. from_chars stops at the first
// foreign character, so "30s" fails on the end test, and it accepts a minus sign, so "-5" needs
// the last test.
bool Count(std::string_view text, int& value) {
    if (text.empty()) return false;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && p == text.data() + text.size() && value >= 0;
}

}  // namespace

// "BYE^M" becomes BYE and a carriage return: 'M' is 77, '@' is 64, and 77 - 64 = 13. Small letters
// work the same. A caret at the end, or before a character with no code such as "^1", stays as it
// is.
std::string DecodeCaret(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '^' && i + 1 < text.size()) {
            const char n = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
            // Must come before the range test: '^' itself lies between '@' and '_', and would
            // otherwise turn into the control character 0x1E.
            if (n == '^') {  // a caret itself
                out += '^';
                ++i;
                continue;
            }
            if (n >= '@' && n <= '_') {
                out += static_cast<char>(n - '@');
                ++i;
                continue;
            }
            if (n == '?') {
                out += '\x7f';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

bool ParseScript(std::string_view text, std::string_view fileName, std::vector<Command>& commands,
                 std::string& error) {
    commands.clear();
    // 0x1A is the DOS end-of-file mark; whatever follows it is not part of the script.
    if (size_t z = text.find('\x1a'); z != std::string_view::npos) text = text.substr(0, z);
    bool inProc = false, procEnded = false;
    int number = 0;
    for (const services::TextLine& textLine : services::SplitLines(text)) {
        const std::string_view line = textLine.text;
        // Blank and comment lines count too, so the numbers agree with those an editor shows.
        ++number;

        auto fail = [&](const std::string& what) {
            error = std::string(fileName) + ":" + std::to_string(number) + ": " + what;
            return false;
        };
        std::vector<Token> t;
        std::string what;
        if (!Tokenize(line, t, what)) return fail(what);
        if (t.empty()) continue;
        if (t[0].quoted) return fail("a command must come first, not a string");
        const std::string verb = Upper(t[0].text);
        // Tested ahead of the verbs, so after endproc only blank lines and comments pass.
        if (procEnded) return fail("command after endproc");

        Command c{};
        c.line = number;
        const size_t args = t.size() - 1;
        auto oneText = [&](Command::Verb v, const char* name) {
            if (args != 1) return fail(std::string(name) + " takes one text");
            c.verb = v;
            c.text = t[1].text;
            return true;
        };
        if (verb == "PROC") {
            // The proc main wrapper is optional, but it must be the first thing and may appear
            // only once. Neither of its lines adds a Command.
            if (args != 1 || Upper(t[1].text) != "MAIN" || inProc || !commands.empty()) {
                return fail("only \"proc main\" before the first command");
            }
            inProc = true;
            continue;
        } else if (verb == "ENDPROC") {
            if (!inProc || args != 0) return fail("endproc without proc main");
            procEnded = true;
            continue;
        } else if (verb == "DIAL") {
            if (!oneText(Command::Dial, "DIAL")) return false;
        } else if (verb == "TRANSMIT") {
            if (!oneText(Command::Transmit, "TRANSMIT")) return false;
            c.text = DecodeCaret(c.text);
        } else if (verb == "WAITFOR") {
            if (args < 1 || args > 2) return fail("WAITFOR takes a text and a time");
            c.verb = Command::WaitFor;
            c.text = DecodeCaret(t[1].text);
            // Tested after decoding. An empty text would be found at once in whatever was
            // received, so the WAITFOR would never wait.
            if (c.text.empty()) return fail("WAITFOR of an empty text");
            if (args == 2) {
                if (Upper(t[2].text) == "FOREVER" && !t[2].quoted) {
                    c.forever = true;
                } else if (t[2].quoted || !Count(t[2].text, c.seconds)) {
                    return fail("WAITFOR time must be a number of seconds or FOREVER");
                }
            }
        } else if (verb == "PAUSE") {
            c.verb = Command::Pause;
            if (args != 1 || t[1].quoted || !Count(t[1].text, c.seconds)) {
                return fail("PAUSE takes a number of seconds");
            }
        } else if (verb == "LOG") {
            const std::string what2 = args >= 1 ? Upper(t[1].text) : "";
            if (what2 == "OPEN" && args == 2) {
                c.verb = Command::LogOpen;
                c.text = t[2].text;
                if (c.text.empty()) return fail("LOG OPEN of an empty name");
            } else if (what2 == "CLOSE" && args == 1) {
                c.verb = Command::LogClose;
            } else {
                return fail("LOG takes OPEN and a file, or CLOSE");
            }
        } else if (verb == "ALARM") {
            c.verb = Command::Alarm;
            // ALARM without a number counts as 1.
            c.seconds = 1;
            if (args > 1 || (args == 1 && (t[1].quoted || !Count(t[1].text, c.seconds)))) {
                return fail("ALARM takes a number");
            }
        } else if (verb == "HANGUP" || verb == "QUIT") {
            if (args != 0) return fail(verb + " takes nothing");
            c.verb = verb == "QUIT" ? Command::Quit : Command::Hangup;
        } else {
            return fail("unknown command " + t[0].text);
        }
        commands.push_back(std::move(c));
    }
    // Catches a script cut off before its endproc; the number reported is that of the last line
    // read.
    if (inProc && !procEnded) {
        error =
            std::string(fileName) + ":" + std::to_string(number) + ": proc main without endproc";
        return false;
    }
    return true;
}

}  // namespace modem
