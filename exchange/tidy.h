// Tidies a TKR history: every price line that repeats an earlier one (the
// same date and the same values, as processing the same LOG again leaves
// them) is kept once, at its first place. Header lines, and price lines that
// differ in any value, stay as they are.
//
// The file is replaced whole, after the new content has been read back
// through the capture parser and found to give exactly the records kept;
// the old file is kept beside it as FILE.TKR.BAK. The tidy goes through the
// store's gate as every writer of TKR files does: the folder locked (another
// writer holding it refuses the tidy) and put back after a run that died
// before the file is read, and everything made durable before it says done.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace exchange {

struct RepeatedLine {
    size_t line = 0;       // 1-based line number in the file
    size_t firstLine = 0;  // the line it repeats
    std::string text;
};

struct TidyResult {
    std::filesystem::path file;
    std::filesystem::path backup;  // written when lines were removed
    std::vector<RepeatedLine> repeated;
    size_t priceLines = 0;  // before tidying
    std::string error;
    bool stopped = false;  // left as it was (a signal)
};

// Finds the repeated lines; with `apply`, removes them. Nothing is written
// when nothing repeats. False with result.error when the file cannot be
// read or replaced. `stop`, asked before the file is replaced, leaves it as
// it was (a signal).
[[nodiscard]] bool TidyTkrFile(const std::filesystem::path& file, bool apply, TidyResult& result,
                               const std::function<bool()>& stop = {});

}  // namespace exchange
