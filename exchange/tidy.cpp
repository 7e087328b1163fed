#include "exchange/tidy.h"

#include <stdlib.h>

#include <cstring>
#include <map>
#include <tuple>

#include "host/dos_fs.h"
#include "host/replace_file.h"
#include "quotes/history.h"
#include "quotes/store_gate.h"
#include "services/text.h"

namespace exchange {

namespace fs = std::filesystem;

namespace {

// A record's date and values; floats compared by their bits, so only values
// that are the same number count as the same.
using RecordKey = std::tuple<std::string, std::string, uint32_t, uint32_t, uint32_t>;

uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

RecordKey KeyOf(const quotes::QuoteRecord& r) {
    return {r.date, r.volume, Bits(r.high), Bits(r.low), Bits(r.close)};
}

std::vector<quotes::HistoryQuote> AllQuotes(std::vector<quotes::IssueHistory>& issues) {
    std::vector<quotes::HistoryQuote> quotes;
    for (auto& issue : issues) {
        for (auto& q : issue.quotes) quotes.push_back(std::move(q));
    }
    return quotes;
}

// The records a content gives, read from a copy in a private temporary
// folder (the parser reads files by their DOS names, which a temporary name
// beside the file does not have).
bool RecordsOf(std::string_view content, std::vector<quotes::HistoryQuote>& quotes) {
    std::string pattern = (fs::temp_directory_path() / "tally-tidy-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return false;
    const fs::path folder = pattern;
    std::string error;
    std::vector<quotes::IssueHistory> issues;
    const bool read = host::ReplaceFileContent(folder / "TIDY.TKR", content, error) &&
                      quotes::ReadHistoryFile(folder / "TIDY.TKR", issues) == 0;
    std::error_code ec;
    fs::remove_all(folder, ec);
    quotes = AllQuotes(issues);
    return read;
}

}  // namespace

bool TidyTkrFile(const fs::path& file, bool apply, TidyResult& result,
                 const std::function<bool()>& stop) {
    result = {};
    result.file = file;
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(file, ec))) {
        result.error = file.string() + ": " + std::string(host::kSymbolicLinkText);
        return false;
    }
    // The file's folder through the gate, before the file is read: a run
    // that died there is rolled back first. Only a tidy that changes the
    // file needs it, but the check must read what the tidy would.
    const fs::path folder = fs::absolute(file, ec).parent_path();
    host::DosFs dos({{'C', folder}});
    quotes::StoreGate gate(dos);
    std::string failed;
    if (int16_t code = gate.take("C:\\", failed); code != 0) {
        result.error = code == host::dos::kSharingViolation
                           ? folder.string() + ": another run is using the folder"
                           : folder.string() + ": cannot be put back after a run that died (" +
                                 host::SystemErrorText(code) + ")";
        return false;
    }
    std::string content;
    if (!host::ReadWholeFile(file, content, result.error)) return false;
    std::vector<quotes::IssueHistory> issues;
    if (int16_t code = quotes::ReadHistoryFile(file, issues); code != 0) {
        result.error = file.string() + ": cannot be read (error " + std::to_string(code) + ")";
        return false;
    }
    const std::vector<quotes::HistoryQuote> quotes = AllQuotes(issues);
    result.priceLines = quotes.size();

    // The price lines the parser accepted are, in order, some of the file's
    // lines: each is found as the next line with its text.
    const std::vector<services::TextLine> lines = services::SplitLines(content);
    std::map<RecordKey, size_t> firstSeen;
    std::vector<quotes::QuoteRecord> kept;
    std::string tidied;
    size_t next = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (next < quotes.size() && lines[i].text == quotes[next].line) {
            const quotes::QuoteRecord& record = quotes[next++].record;
            const auto [it, first] = firstSeen.emplace(KeyOf(record), i + 1);
            if (!first) {
                result.repeated.push_back({i + 1, it->second, std::string(lines[i].text)});
                continue;
            }
            kept.push_back(record);
        }
        tidied.append(lines[i].whole);
    }
    if (next != quotes.size()) {
        result.error = file.string() + ": its price lines could not be told from its other lines";
        return false;
    }
    if (!apply || result.repeated.empty()) return true;

    // The tidied file must read back as the records kept, before it replaces
    // the old one.
    std::vector<quotes::HistoryQuote> reread;
    bool same = RecordsOf(tidied, reread) && reread.size() == kept.size();
    for (size_t i = 0; same && i < kept.size(); ++i) {
        same = KeyOf(reread[i].record) == KeyOf(kept[i]);
    }
    if (!same) {
        result.error =
            file.string() + ": left as it is: without its repeated lines it would read differently";
        return false;
    }
    if (stop && stop()) {
        result.stopped = true;
        result.error = file.string() + ": left as it was (stopped)";
        return false;
    }
    result.backup = fs::path(file.string() + ".BAK");
    if (!host::ReplaceFileContent(result.backup, content, result.error) ||
        !host::ReplaceFileContent(file, tidied, result.error)) {
        return false;
    }
    if (int16_t code = gate.sync(failed); code != 0) {
        result.error =
            folder.string() + ": cannot be made durable (" + host::SystemErrorText(code) + ")";
        return false;
    }
    return true;
}

}  // namespace exchange
