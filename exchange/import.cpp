#include "exchange/import.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "exchange/csv_prices.h"
#include "exchange/replace_file.h"
#include "host/dos_fs.h"
#include "quotes/history.h"
#include "quotes/proclogs.h"
#include "quotes/quote_date.h"
#include "quotes/tkr_writer.h"

namespace exchange {

namespace fs = std::filesystem;

namespace {

std::string Upper(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool HasColumnRule(std::string_view content) {
    size_t start = 0;
    while (start < content.size()) {
        const size_t end = content.find('\n', start);
        if (quotes::IsColumnRule(content.substr(start, end - start))) return true;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return false;
}

// What an existing TKR file holds: the dates of its price lines and the form
// its table has reached.
struct Existing {
    std::set<int32_t> days;
    quotes::TableForm form = quotes::TableForm::Column;
};

bool ReadExisting(const fs::path& file, std::string_view content, const std::string& fileName,
                  Existing& existing, std::string& error) {
    std::vector<quotes::IssueHistory> issues;
    if (int16_t code = quotes::ReadHistoryFile(file, issues); code != 0) {
        error = file.string() + ": cannot be read (error " + std::to_string(code) + ")";
        return false;
    }
    if (issues.empty() || (issues.front().quotes.empty() && !HasColumnRule(content))) {
        error = file.string() +
                ": does not read as a TKR file (it needs an issue header and a column rule)";
        return false;
    }
    if (issues.front().fileName != fileName) {
        error = file.string() + ": holds the issue " + issues.front().name + ", not " + fileName;
        return false;
    }
    for (const quotes::IssueHistory& issue : issues) {
        for (const quotes::HistoryQuote& quote : issue.quotes) {
            int32_t day = 0;
            if (quotes::QuoteDateDay(quote.record.date, day)) existing.days.insert(day);
            existing.form = quote.form;
        }
    }
    return true;
}

}  // namespace

bool ImportCsvFile(const fs::path& csvFile, const fs::path& tkrFolder, std::string_view symbol,
                   std::string_view fullName, ImportResult& result) {
    result = {};
    result.source = csvFile;
    const std::string issue = Upper(symbol);
    if (std::string why = quotes::IssueNamingProblem(issue, fullName); !why.empty()) {
        result.error = csvFile.string() + ": " + why;
        return false;
    }
    std::vector<CsvPriceRow> rows;
    CsvProblem problem;
    if (!ReadCsvPriceFile(csvFile, rows, problem)) {
        result.error = problem.message();
        return false;
    }

    // The TKR file as the processing run finds it: by the issue's file name,
    // whatever the case of the name on the disk.
    std::error_code ec;
    if (!fs::is_directory(tkrFolder, ec)) {
        result.error = tkrFolder.string() + ": no such folder";
        return false;
    }
    const std::vector<std::string> header = quotes::NewTkrHeaderLines(issue, fullName);
    const std::string fileName = quotes::IssueFileName(quotes::IssueName(header[2]));
    host::DosFs dos({{'C', fs::absolute(tkrFolder, ec)}});
    fs::path tkr;
    if (dos.resolve("C:\\" + fileName + ".TKR", tkr, true) != 0)
        tkr = tkrFolder / (fileName + ".TKR");
    result.tkrFile = tkr;
    result.created = !fs::exists(fs::symlink_status(tkr, ec));

    std::string content;
    Existing existing;
    if (!result.created) {
        if (fs::is_symlink(fs::symlink_status(tkr, ec)) || !fs::is_regular_file(tkr, ec)) {
            result.error = tkr.string() + ": is a symbolic link or not a regular file";
            return false;
        }
        if (!ReadWholeFile(tkr, content, result.error) ||
            !ReadExisting(tkr, content, fileName, existing, result.error)) {
            return false;
        }
        if (!content.empty() && content.back() != '\n') content += "\r\n";
    } else {
        for (const std::string& line : header) content += line + "\r\n";
    }

    for (const CsvPriceRow& row : rows) {
        if (existing.days.count(row.prices.day) != 0) {
            ++result.alreadyThere;
            continue;
        }
        std::string line;
        if (!quotes::PriceLineFor(row.prices, existing.form, line)) {
            result.error = csvFile.string() + ":" + std::to_string(row.line) +
                           ": the row cannot be written as a price line";
            return false;
        }
        content += line + "\r\n";
        ++result.added;
    }
    if (result.added == 0 && !result.created) return true;
    return ReplaceFileContent(tkr, content, result.error);
}

bool ImportCsvFolder(const fs::path& csvFolder, const fs::path& tkrFolder,
                     std::vector<ImportResult>& results) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(csvFolder, ec)) {
        const fs::path& p = entry.path();
        if (Upper(p.extension().string()) == ".CSV" && entry.is_regular_file(ec)) {
            files.push_back(p);
        }
    }
    if (ec) {
        ImportResult failed;
        failed.source = csvFolder;
        failed.error = csvFolder.string() + ": cannot be listed (" + ec.message() + ")";
        results.push_back(failed);
        return false;
    }
    std::sort(files.begin(), files.end());
    bool all = true;
    for (const fs::path& file : files) {
        ImportResult result;
        all &= ImportCsvFile(file, tkrFolder, file.stem().string(), {}, result);
        results.push_back(std::move(result));
    }
    return all;
}

}  // namespace exchange
