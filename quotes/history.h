// Price histories read back through the capture parser: the issues of a TKR
// (or LOG) file with the records the parser builds from their price lines,
// for listings, charts and tidying. Nothing is written while they are read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "quotes/quote_record.h"
#include "quotes/run_hooks.h"

namespace quotes {

struct HistoryQuote {
    QuoteRecord record;
    std::string line;  // the price line as read
    TableForm form = TableForm::Column;
};

struct IssueHistory {
    std::string name;      // from the issue header
    std::string fileName;  // the name of its TKR and PRN files, without extension
    std::vector<HistoryQuote> quotes;
};

// Gathers the issues that the parser reads, one at a time, and hands each
// finished issue on. An issue discarded after Esc is not handed on.
class HistoryCollector {
  public:
    explicit HistoryCollector(std::function<void(IssueHistory&&)> finished)
        : finished_(std::move(finished)) {}

    void IssueStarted(std::string_view name, std::string_view fileName);
    void QuoteAccepted(const QuoteRecord& record, std::string_view line, TableForm form);
    void IssueFinished(bool discarded);

  private:
    std::function<void(IssueHistory&&)> finished_;
    IssueHistory current_;
    bool open_ = false;
};

// Reads a file by its host path, as the processing run reads a marked TKR
// file with no output, every issue in it. Returns 0, or the DOS code when
// the file cannot be read.
[[nodiscard]] int16_t ReadHistoryFile(const std::filesystem::path& hostFile,
                                      std::vector<IssueHistory>& issues);

}  // namespace quotes
