/*
 * Runs a price file through the capture parser and gathers the issues it reports. ReadHistoryFile
 * maps the file's folder to drive C: and hands ProcessCaptureFile the DOS name there. The hooks
 * forward the issue events to a HistoryCollector, which builds one issue at a time and moves it
 * into the caller's vector.
 */
#include "quotes/history.h"

#include <memory>

#include "host/dos_fs.h"
#include "quotes/proclogs.h"

namespace quotes {

namespace {

class CollectingHooks : public RunHooks {
  public:
    // The lambda holds a reference, so the vector must outlive the hooks; issues are added after
    // those already there.
    explicit CollectingHooks(std::vector<IssueHistory>& issues)
        : collector_([&issues](IssueHistory&& issue) { issues.push_back(std::move(issue)); }) {}

    void IssueStarted(std::string_view name, std::string_view fileName) override {
        collector_.IssueStarted(name, fileName);
    }
    void QuoteAccepted(const QuoteRecord& record, std::string_view line, TableForm form) override {
        collector_.QuoteAccepted(record, line, form);
    }
    bool WantsRecords() const override { return true; }
    void IssueFinished(bool discarded) override { collector_.IssueFinished(discarded); }
    void FileError(std::string_view, int16_t code, FileAction) override {
        // The first code is kept, so a later failure can't replace it.
        if (error == 0) error = code;
    }

    int16_t error = 0;

  private:
    HistoryCollector collector_;
};

// The DOS name of a host file in its folder: its own name when that is an
// 8.3 name, else the alias the folder's listing gives it.
std::string DosNameOf(host::DosFs& dos, const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    if (host::IsShortName(name)) return "C:\\" + name;
    std::unique_ptr<host::DosFs::Search> search;
    host::DirEntry entry;
    // Each listed entry is resolved back to its host path and compared with the long name; without
    // a match the long name itself is used.
    for (int16_t code = dos.findFirst(search, "C:\\*.*", 0x27, entry); code == 0;
         code = dos.findNext(search, entry)) {
        std::filesystem::path hostPath;
        if (dos.resolve("C:\\" + entry.name, hostPath) == 0 && hostPath.filename() == name) {
            return "C:\\" + entry.name;
        }
    }
    return "C:\\" + name;
}

}  // namespace

void HistoryCollector::IssueStarted(std::string_view name, std::string_view fileName) {
    current_ = IssueHistory{std::string(name), std::string(fileName), {}};
    open_ = true;
}

void HistoryCollector::QuoteAccepted(const QuoteRecord& record, std::string_view line,
                                     TableForm form) {
    // Quotes outside an open issue are dropped.
    if (open_) current_.quotes.push_back({record, std::string(line), form});
}

void HistoryCollector::IssueFinished(bool discarded) {
    if (!open_) return;
    open_ = false;
    if (!discarded) finished_(std::move(current_));
    // Clears what the move left unspecified, or the quotes of a discarded issue.
    current_ = {};
}

int16_t ReadHistoryFile(const std::filesystem::path& hostFile, std::vector<IssueHistory>& issues) {
    std::error_code ec;
    // A bare "a.tkr" has an empty parent path; the absolute path supplies the folder for drive C:.
    const std::filesystem::path file = std::filesystem::absolute(hostFile, ec);
    if (!std::filesystem::is_regular_file(file, ec)) {
        return std::filesystem::exists(file, ec) ? host::dos::kAccessDenied
                                                 : host::dos::kFileNotFound;
    }
    host::DosFs dos({{'C', file.parent_path()}});
    RunOptions options;
    options.LogMarked = true;  // every issue of the file
    OutputPaths paths{"C:\\", "C:\\"};
    RunState state;
    CollectingHooks hooks(issues);
    Engine engine{dos, options, paths, state, hooks};
    ProcessCaptureFile(engine, DosNameOf(dos, file));
    // Issues finished before an error stay in the vector.
    return hooks.error;
}

}  // namespace quotes
