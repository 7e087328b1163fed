#include "quotes/tkr_journal.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <vector>

#include "host/temporaries.h"
#include "services/text.h"

namespace quotes {

namespace {

// The journal's text: a title, the file's name in its folder, its size and
// a closing line, so that a journal cut short by a crash is recognised (and
// then names nothing: no line had been appended yet).
constexpr std::string_view kTitle = "TALLY TKR JOURNAL";
constexpr std::string_view kEnd = "END";

// The most records a journal is read for.
constexpr size_t kMostRecords = 1 << 16;

// Takes the next line (without its CR LF) off the front of `text`.
bool NextLine(std::string_view& text, std::string_view& line) {
    const size_t end = text.find("\r\n");
    if (end == std::string_view::npos) return false;
    line = text.substr(0, end);
    text.remove_prefix(end + 2);
    return true;
}

}  // namespace

std::string JournalRecord(std::string_view name, uint64_t size) {
    std::string text(kTitle);
    text += "\r\n";
    text.append(name);
    text += "\r\n";
    text += std::to_string(size);
    text += "\r\n";
    text.append(kEnd);
    text += "\r\n";
    // Padded with blanks, so that one written over another leaves nothing
    // of it; all blanks names nothing.
    if (text.size() < kJournalRecordBytes) text.resize(kJournalRecordBytes, ' ');
    return text;
}

bool ParseJournalRecord(std::string_view text, std::string& name, uint64_t& size) {
    text = services::TrimTrailing(text);
    std::string_view title, file, number, end;
    if (!NextLine(text, title) || !NextLine(text, file) || !NextLine(text, number) ||
        !NextLine(text, end) || !text.empty()) {
        return false;
    }
    if (title != kTitle || end != kEnd || file.empty()) return false;
    if (file.find_first_of("\\:/") != std::string_view::npos) return false;
    const auto [p, ec] = std::from_chars(number.data(), number.data() + number.size(), size);
    if (ec != std::errc() || p != number.data() + number.size()) return false;
    name.assign(file);
    return true;
}

namespace {

int16_t ReadSmallFile(host::DosFs& fs, const std::string& path, std::string& text) {
    host::File file;
    if (int16_t code = fs.open(path, host::OpenMode::Read, file)) return code;
    char buffer[512];
    int16_t code = 0;
    long n;
    while ((n = file.read(buffer, sizeof buffer, code)) > 0 &&
           text.size() < kMostRecords * kJournalRecordBytes) {
        text.append(buffer, static_cast<size_t>(n));
    }
    return n < 0 ? code : 0;
}

// Cuts a file named in the journal back to the size recorded.
int16_t CutBack(host::DosFs& fs, const std::string& path, uint64_t size, std::string& failedPath) {
    host::File file;
    int16_t code = fs.open(path, host::OpenMode::Read, file);
    if (code == host::dos::kFileNotFound) return 0;  // removed since: nothing to cut
    uint64_t now = 0;
    if (code == 0) code = file.size(now);
    (void)file.close();  // read only
    if (code == 0 && now > size) {
        // Opened for writing only to cut it: O_APPEND does not hinder that.
        code = fs.open(path, host::OpenMode::Append, file);
        if (code == 0) code = file.truncate(size);
    }
    if (code != 0) failedPath = path;
    return code;
}

// Cuts every file the journal names back to the size recorded.
int16_t RollBack(host::DosFs& fs, std::string_view folder, const std::string& journalPath,
                 std::string& failedPath) {
    std::string text;
    int16_t code = ReadSmallFile(fs, journalPath, text);
    if (code == host::dos::kFileNotFound) return 0;
    if (code != 0) {
        failedPath = journalPath;
        return code;
    }
    // One record per slot; one cut short or blank names nothing.
    std::string_view records(text);
    while (!records.empty()) {
        const std::string_view record = records.substr(0, kJournalRecordBytes);
        records.remove_prefix(record.size());
        std::string name;
        uint64_t size = 0;
        if (!ParseJournalRecord(record, name, size)) continue;
        if (int16_t c = CutBack(fs, std::string(folder) + name, size, failedPath)) return c;
    }
    return 0;
}

// Removes the temporaries of one kind left in a folder.
int16_t RemoveTemporaries(host::DosFs& fs, std::string_view folder, std::string_view extension,
                          std::string& failedPath) {
    std::vector<std::string> names;
    std::unique_ptr<host::DosFs::Search> search;
    host::DirEntry entry;
    const std::string pattern = std::string(folder) + "*" + std::string(extension);
    int16_t code = fs.findFirst(search, pattern, 0, entry);
    for (; code == 0; code = fs.findNext(search, entry)) names.push_back(entry.name);
    if (code != host::dos::kNoMoreFiles && code != host::dos::kFileNotFound) {
        failedPath = pattern;
        return code;
    }
    for (const std::string& name : names) {
        const std::string path = std::string(folder) + name;
        if (int16_t c = fs.deleteFile(path); c != 0 && c != host::dos::kFileNotFound) {
            failedPath = path;
            return c;
        }
    }
    return 0;
}

}  // namespace

std::string_view FolderOf(std::string_view dosPath) {
    const size_t cut = dosPath.find_last_of("\\:");
    return cut == std::string_view::npos ? std::string_view{} : dosPath.substr(0, cut + 1);
}

std::string WithExtension(std::string_view dosPath, std::string_view extension) {
    const size_t folderEnd = FolderOf(dosPath).size();
    size_t dot = dosPath.rfind('.');
    if (dot == std::string_view::npos || dot < folderEnd) dot = dosPath.size();
    std::string path(dosPath.substr(0, dot));
    path.append(extension);
    return path;
}

int16_t TkrJournal::record(host::OutputFolders& out, std::string_view dosPath, uint64_t size,
                           int& entry) {
    const std::string journalPath = std::string(FolderOf(dosPath)) + std::string(kJournalName);
    const std::string text = JournalRecord(dosPath.substr(FolderOf(dosPath).size()), size);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!path_.empty() && path_ != journalPath) {
        // A run writes one TKR folder; one given another ends the first.
        if (int16_t code = closeLocked(); code != 0 && syncFailure_ == 0) syncFailure_ = code;
    }
    out_ = &out;
    path_ = journalPath;
    if (!file_.isOpen()) {
        if (int16_t code = out.open(journalPath, host::OpenMode::CreateTruncate, file_)) {
            path_.clear();
            return code;
        }
        entries_.clear();
        waiting_ = 0;
    }
    size_t at = 0;
    while (at < entries_.size() && entries_[at] != Entry::Free) ++at;
    if (int16_t code = file_.writeAt(text.data(), text.size(), at * kJournalRecordBytes)) {
        return code;
    }
    if (at == entries_.size()) entries_.push_back(Entry::Free);
    entries_[at] = Entry::Open;
    entry = static_cast<int>(at);
    return 0;
}

void TkrJournal::done(int entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto at = static_cast<size_t>(entry);
    if (at >= entries_.size() || entries_[at] != Entry::Open) return;
    entries_[at] = Entry::Done;
    if (++waiting_ >= syncBatch_) {
        if (int16_t code = syncLocked(); code != 0 && syncFailure_ == 0) syncFailure_ = code;
    }
}

int16_t TkrJournal::sync() {
    std::lock_guard<std::mutex> lock(mutex_);
    int16_t code = syncLocked();
    if (syncFailure_ != 0) code = syncFailure_;
    syncFailure_ = 0;
    return code;
}

int16_t TkrJournal::syncLocked() {
    if (!file_.isOpen() || waiting_ == 0) return 0;
    // First the files the entries name, then the entries' release.
    if (int16_t code = file_.syncFileSystem()) return code;
    if (waiting_ == static_cast<int>(std::count(entries_.begin(), entries_.end(), Entry::Done)) &&
        std::find(entries_.begin(), entries_.end(), Entry::Open) == entries_.end()) {
        // Every entry released at once: the journal emptied.
        if (int16_t code = file_.truncate(0)) return code;
        entries_.clear();
        waiting_ = 0;
        return file_.sync();
    }
    static const std::string blank(kJournalRecordBytes, ' ');
    for (size_t at = 0; at < entries_.size(); ++at) {
        if (entries_[at] != Entry::Done) continue;
        if (int16_t code = file_.writeAt(blank.data(), blank.size(), at * kJournalRecordBytes)) {
            return code;
        }
        entries_[at] = Entry::Free;
        --waiting_;
    }
    return file_.sync();
}

int16_t TkrJournal::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    int16_t code = closeLocked();
    if (syncFailure_ != 0) code = syncFailure_;
    syncFailure_ = 0;
    return code;
}

int16_t TkrJournal::closeLocked() {
    if (path_.empty()) return 0;
    int16_t code = syncLocked();
    bool stays = code != 0;
    for (Entry e : entries_) stays = stays || e != Entry::Free;
    if (int16_t closed = file_.close(); code == 0) code = closed;
    // Every entry released durably: the journal names nothing even if its
    // removal is lost.
    if (!stays) {
        if (int16_t removed = out_->deleteFile(path_);
            code == 0 && removed != host::dos::kFileNotFound) {
            code = removed;
        }
    }
    path_.clear();
    entries_.clear();
    waiting_ = 0;
    return code;
}

std::string TkrJournal::path() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return path_;
}

int16_t RecoverFolder(host::DosFs& fs, std::string_view folder, std::string& failedPath) {
    const std::string journalPath = std::string(folder) + std::string(kJournalName);
    if (int16_t code = RollBack(fs, folder, journalPath, failedPath)) return code;
    if (int16_t code = fs.deleteFile(journalPath); code != 0 && code != host::dos::kFileNotFound) {
        failedPath = journalPath;
        return code;
    }
    if (int16_t code = RemoveTemporaries(fs, folder, kTkrTemporaryExtension, failedPath)) {
        return code;
    }
    if (int16_t code = RemoveTemporaries(fs, folder, kPrnTemporaryExtension, failedPath)) {
        return code;
    }
    std::filesystem::path host, failed;
    if (fs.resolve(folder, host) != 0) return 0;  // met by the run at its first file
    if (int err = host::RemoveDeadTemporaries(host, failed); err != 0) {
        failedPath = std::string(folder);
        return host::DosCodeFromErrno(err);
    }
    return 0;
}

}  // namespace quotes
