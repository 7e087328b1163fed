/*
 * Turns section-and-setting text into source definitions. LoadSources begins with the built-in
 * text and then puts the user's file through the same parser, so both obey one grammar and later
 * sections change the entries that are already there. ParseSources handles lines, sections and
 * error positions, while Take checks and stores a single setting. The url of each source is
 * checked only after the last line, as a section may give its settings in any order.
 */
#include "fetch/source.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "services/text.h"

namespace fetch {

namespace fs = std::filesystem;

namespace {

// Written from the services' public descriptions, not tried from here.
constexpr std::string_view kShipped = R"(
[stooq]
url = https://stooq.com/q/d/l/?s={symbol}&d1={from}&d2={to}&i={frequency}&apikey={key}
dates = YYYYMMDD
frequencies = d w m
key = optional
date = Date
open = Open
high = High
low = Low
close = Close
volume = Volume
quota = Exceeded the daily hits limit
quota-status = 429
no-data = No data
per-minute = 10

[alphavantage]
url = https://www.alphavantage.co/query?function={frequency}&symbol={symbol}&outputsize=full&datatype=csv&apikey={key}
dates = none
frequencies = TIME_SERIES_DAILY - -
key = required
date = timestamp
open = open
high = high
low = low
close = close
volume = volume
quota = Thank you for using Alpha Vantage
quota = rate limit
quota-status = 429
unknown = Invalid API call
per-minute = 5
)";

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The whole text must be a number: "12x" stops before the end, "-5" is negative, and a number too
// large for int comes back as an error, so all three fail.
bool Whole(std::string_view s, int& n) {
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size() && n >= 0;
}

// Blanks are kept out because FindKey splits the lines of the key file at them and compares the
// first word with this name.
bool ValidName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') {
            return false;
        }
    }
    return true;
}

// One setting of a section; empty when taken, else why not.
std::string Take(SourceDef& def, const std::string& key, std::string_view value) {
    const std::string text(value);
    if (key == "url") {
        // The one placeholder a url must have; without it every symbol would ask for the same
        // address.
        if (text.find("{symbol}") == std::string::npos) return "the url has no {symbol}";
        def.url = text;
        return {};
    }
    if (key == "dates") {
        const std::string v = Lower(value);
        if (v == "yyyymmdd")
            def.dates = DateForm::Compact;
        else if (v == "yyyy-mm-dd")
            def.dates = DateForm::Iso;
        else if (v == "none")
            def.dates = DateForm::None;
        else
            return "dates is YYYYMMDD, YYYY-MM-DD or none";
        return {};
    }
    if (key == "frequencies") {
        const std::vector<std::string> words = services::SplitAt(value, " \t");
        // Daily cannot be "-", because weekly and monthly prices are made from it when the service
        // lacks them.
        if (words.size() != 3 || words[0] == "-") {
            return "frequencies takes three words (daily, weekly, monthly; - for one the "
                   "service lacks, but daily it must have)";
        }
        // "-" is stored as an empty word, the sign for a frequency not offered: "day - month"
        // becomes "day", "" and "month".
        for (size_t i = 0; i < 3; ++i) def.frequencyWords[i] = words[i] == "-" ? "" : words[i];
        return {};
    }
    if (key == "key") {
        const std::string v = Lower(value);
        if (v == "required")
            def.key = KeyUse::Required;
        else if (v == "optional")
            def.key = KeyUse::Optional;
        else if (v == "none")
            def.key = KeyUse::None;
        else
            return "key is required, optional or none";
        return {};
    }
    // The position in kColumnNames is the position in def.columns, so "close" sets columns[4]. The
    // value keeps its case.
    for (size_t i = 0; i < 6; ++i) {
        if (key == kColumnNames[i]) {
            def.columns[i] = text;
            return {};
        }
    }
    // The text and the status setting of one kind share one RefusalSigns; a null pointer means the
    // setting is of neither sort.
    RefusalSigns* signs = key == "quota" || key == "quota-status"       ? &def.quota
                          : key == "unknown" || key == "unknown-status" ? &def.unknown
                          : key == "no-data" || key == "no-data-status" ? &def.noData
                                                                        : nullptr;
    if (signs != nullptr && key.ends_with("-status")) {
        // A status line replaces the whole list: after a shipped 429, "quota-status = 402" leaves
        // 402 alone. Texts, in contrast, add up.
        signs->statuses.clear();
        for (const std::string& word : services::SplitAt(value, " \t,")) {
            int code = 0;
            // The range check also turns down numbers that are no HTTP status, such as 42.
            if (!Whole(word, code) || code < 100 || code > 599) {
                return "a status code is a number from 100 to 599: " + word;
            }
            signs->statuses.push_back(code);
        }
        return {};
    }
    if (signs != nullptr) {
        if (text.empty()) {
            signs->texts.clear();  // an empty line forgets the texts given before
        } else {
            signs->texts.push_back(text);
        }
        return {};
    }
    if (key == "per-minute") {
        if (!Whole(value, def.perMinute)) return "per-minute is a whole number";
        return {};
    }
    return "unknown setting " + key;
}

}  // namespace

Sources ShippedSources() {
    Sources sources;
    std::string error;
    (void)ParseSources(kShipped, "shipped", sources, error);
    // The parser has set an origin with a line number, such as "shipped:2", which would mean
    // nothing to a user who has no such file.
    for (auto& [name, def] : sources) def.origin = "shipped";
    return sources;
}

// Works directly on `sources`: when it returns false, the settings taken before the bad line stay
// in the map.
bool ParseSources(std::string_view text, const std::string& fileName, Sources& sources,
                  std::string& error) {
    // Points into the map. The entries of a std::map do not move when others are added, so it
    // stays valid from one section to the next.
    SourceDef* current = nullptr;
    // A source mended in this file drops the refusal texts it had only
    // when the file names texts of that kind: the first such line replaces them.
    std::map<std::pair<std::string, std::string>, bool> textsGiven;
    size_t number = 0;
    for (const services::TextLine& textLine : services::SplitLines(text)) {
        ++number;
        const std::string_view line = services::Trim(textLine.text, " \t\r");
        // Sets the error with file and line and returns false, so a caller can write return
        // fail(...).
        auto fail = [&](const std::string& what) {
            error = fileName;
            error += ":" + std::to_string(number) + ": ";
            error += what;
            return false;
        };
        // Comments count only at the start of a line. In "close = Close # last" the column name
        // would be "Close # last".
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.front() == '[') {
            if (line.back() != ']') return fail("a section is [NAME]");
            const std::string name = Lower(services::Trim(line.substr(1, line.size() - 2), " \t"));
            if (!ValidName(name)) {
                return fail("a source's name is letters, digits, - _ and . only");
            }
            // An existing entry is kept as it is, which is how a section mends a shipped source; a
            // new one begins with SourceDef's defaults.
            auto [it, added] = sources.try_emplace(name);
            if (added) it->second.name = name;
            current = &it->second;
            current->origin = fileName + ":" + std::to_string(number);
            continue;
        }
        if (current == nullptr) return fail("a setting before the first [NAME]");
        // The first = splits the line, so a url value may contain more of them.
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) return fail("a setting is NAME = VALUE");
        const std::string key = Lower(services::Trim(line.substr(0, eq), " \t"));
        const std::string_view value = services::Trim(line.substr(eq + 1), " \t");
        const bool isText = key == "quota" || key == "unknown" || key == "no-data";
        // The map gives false for a pair not seen yet. If a shipped source has two quota texts and
        // the file gives one, only the file's remains; its second quota line is then added.
        // Opening the section again later in the file does not clear them again.
        if (isText && !textsGiven[{current->name, key}]) {
            textsGiven[{current->name, key}] = true;
            RefusalSigns& signs = key == "quota"     ? current->quota
                                  : key == "unknown" ? current->unknown
                                                     : current->noData;
            signs.texts.clear();
        }
        if (std::string why = Take(*current, key, value); !why.empty()) return fail(why);
    }
    // No line number is given here, as the fault belongs to a source and not to a line. Sources
    // that were in the map before the call are checked too.
    for (const auto& [name, def] : sources) {
        if (def.url.empty()) {
            error = fileName;
            error += ": the source ";
            error += name;
            error += " has no url";
            return false;
        }
    }
    return true;
}

fs::path ConfigFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask. Without HOME the folder is
    // .config/tally below the current one.
    if (xdg != nullptr && *xdg == '/') return fs::path(xdg) / "tally";
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : ".") / ".config" / "tally";
}

bool LoadSources(const fs::path& file, Sources& sources, std::string& error) {
    // The caller's map is replaced, not added to, so loading twice does not pile up definitions.
    sources = ShippedSources();
    fs::path path = file;
    std::error_code ec;
    if (path.empty()) {
        path = ConfigFolder() / "sources";
        // Only the default file may be missing, and then the shipped definitions stand alone. A
        // file the caller names must be readable.
        if (!fs::exists(path, ec)) return true;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in || in.bad()) {
        error = path.string() + ": cannot be read";
        return false;
    }
    return ParseSources(text.str(), path.string(), sources, error);
}

}  // namespace fetch
