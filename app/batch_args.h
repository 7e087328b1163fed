// tally-batch's command line: what the options set, and the parser that
// reads them (and writes --help).
#pragma once

#include <CLI/CLI.hpp>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/batch_fetch.h"
#include "exchange/csv_prices.h"
#include "quotes/prn_file.h"

namespace app {

enum class Summary { Text, Json };

struct BatchArgs {
    bool noTkr = false;
    int jobs = 0;  // threads reading the LOG files; 0: as many as the machine offers
    bool quiet = false;
    Summary summary = Summary::Text;
    std::optional<quotes::PrnLayout> layout;
    std::optional<std::filesystem::path> tkrDir;
    std::optional<std::filesystem::path> prnDir;
    std::optional<std::filesystem::path> dataFolder;
    std::vector<std::string> inputs;  // files and folders, as given
    // Today's formats.
    std::optional<std::filesystem::path> importCsv;
    std::optional<std::string> issue;
    std::optional<std::string> fullName;
    bool adjusted = false;
    bool round = false;
    std::optional<exchange::DateOrder> dateOrder;
    std::optional<std::filesystem::path> xlsxDir;
    std::optional<std::filesystem::path> csvDir;
    bool tidy = false;
    bool check = false;
    // Today's quote services.
    FetchArgs fetch;
};

// The command line's definitions: the parser and --help both come from here.
std::unique_ptr<CLI::App> MakeBatchParser(BatchArgs& a);

}  // namespace app
