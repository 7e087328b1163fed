#include "quotes/tkr_file.h"

#include "services/files.h"

namespace quotes {

std::string TkrFileName(std::string_view tkrPath, std::string_view issueFile) {
    std::string name(tkrPath);
    name.append(issueFile);
    name.append(".TKR");
    return name;
}

int16_t EntryExists(host::DosFs& fs, std::string_view dosPath) {
    int16_t result = 0;
    services::FileExists(fs, dosPath, result);
    return result;
}

namespace {

// What the last line of a file of `size` bytes lacks of its line end: "" when
// it has one (or the file is empty), else "\r\n" or, after a CR, "\n".
int16_t MissingLineEnd(host::OutputFolders& out, std::string_view dosPath, uint64_t size,
                       std::string_view& missing) {
    missing = {};
    if (size == 0) return 0;
    host::File file;
    if (int16_t code = out.open(dosPath, host::OpenMode::Read, file)) return code;
    char last = 0;
    int16_t code = 0;
    if (file.readAt(&last, 1, size - 1, code) < 0) return code;
    if (last != '\n') missing = last == '\r' ? "\n" : "\r\n";
    return 0;
}

}  // namespace

int16_t TkrFile::open(host::OutputFolders& out, std::string_view dosPath, bool newFile,
                      TkrJournal& journal) {
    (void)abandon();
    out_ = &out;
    journal_ = &journal;
    path_.assign(dosPath);
    newFile_ = newFile;
    failedPath_ = path_;
    priceLines_ = false;
    sizeBefore_ = 0;
    int16_t code = 0;
    if (newFile_) {
        temporary_ = WithExtension(dosPath, kTkrTemporaryExtension);
        code = file_.open(out, temporary_, host::OpenMode::CreateNew);
        if (code != 0 && out.deleteFile(temporary_) == 0) {
            // One left behind by a run that died (a run removes them first,
            // a file read on its own does not).
            code = file_.open(out, temporary_, host::OpenMode::CreateNew);
        }
    } else {
        temporary_.clear();
        code = file_.open(out, dosPath, host::OpenMode::Append, &sizeBefore_);
        bool recorded = false;
        if (code == 0) {
            code = journal.record(out, dosPath, sizeBefore_, entry_);
            recorded = code == 0;
            if (!recorded) failedPath_ = std::string(FolderOf(dosPath)) + std::string(kJournalName);
        }
        std::string_view missing;
        if (code == 0) code = MissingLineEnd(out, dosPath, sizeBefore_, missing);
        if (code == 0 && !missing.empty()) file_.write(missing);
        if (code != 0) {
            // Nothing has been written out: the file is as it was.
            (void)file_.close();
            if (recorded) journal.done(entry_);
            return code;
        }
    }
    if (code != 0) {
        (void)file_.close();
        return code;
    }
    active_ = true;
    return 0;
}

void TkrFile::firstHeaderLines(std::string_view twoBefore, std::string_view before,
                               std::string_view header) {
    file_.writeLine(twoBefore);
    file_.writeLine(before);
    file_.writeLine(header);
    file_.writeLine({});
}

void TkrFile::headingPair(std::string_view headings, std::string_view rule) {
    file_.writeLine(headings);
    file_.writeLine(rule);
}

int16_t TkrFile::freshStart(const std::array<std::string_view, 6>& lines, bool& deleteFailed) {
    deleteFailed = false;
    // Nothing written out yet (the header lines wait in the buffer): the
    // file is still as empty as one made afresh.
    if (file_.dropUnwritten()) {
        for (std::string_view line : lines) file_.writeLine(line);
        return 0;
    }
    (void)file_.close();  // deleted next
    int16_t code = out_->deleteFile(temporary_);
    if (code != 0) {
        deleteFailed = true;
        return code;
    }
    code = file_.open(*out_, temporary_, host::OpenMode::CreateNew);
    if (code != 0) return code;
    for (std::string_view line : lines) file_.writeLine(line);
    return 0;
}

int16_t TkrFile::finish() {
    if (!active_) return 0;
    int16_t code = file_.close();
    if (code == 0 && newFile_) code = out_->moveIntoPlace(temporary_, path_, false);
    if (code != 0) {
        (void)abandon();  // a failed cut-back leaves the entry for the next run
        return code;
    }
    if (!newFile_) journal_->done(entry_);
    active_ = false;
    return 0;
}

int16_t TkrFile::abandon() {
    if (!active_) return 0;
    active_ = false;
    if (newFile_) {
        (void)file_.close();
        // A temporary that stays is removed by the next run.
        (void)out_->deleteFile(temporary_);
        return 0;
    }
    // Cut back before the journal lets go of the file; when that fails the
    // entry stays, and the next run cuts the file back. A file closed
    // ahead of its finish is opened again for it.
    int16_t code = 0;
    if (!file_.isOpen()) code = file_.open(*out_, path_, host::OpenMode::Append);
    if (code == 0) code = file_.truncate(sizeBefore_);
    (void)file_.close();
    if (code == 0) journal_->done(entry_);
    return code;
}

}  // namespace quotes
