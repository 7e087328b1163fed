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

int16_t TkrFile::open(host::OutputFolders& out, std::string_view dosPath, bool newFile,
                      TkrJournal& journal, int slot) {
    abandon();
    slot_ = slot;
    out_ = &out;
    journal_ = &journal;
    path_.assign(dosPath);
    newFile_ = newFile;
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
        if (code == 0) code = journal.record(out, dosPath, sizeBefore_, slot_);
    }
    if (code != 0) {
        file_.close();
        if (!newFile_) journal.clear(slot_);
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
    file_.close();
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
        abandon();
        return code;
    }
    if (!newFile_) journal_->clear(slot_);
    active_ = false;
    return 0;
}

void TkrFile::abandon() {
    if (!active_) return;
    active_ = false;
    if (newFile_) {
        file_.close();
        out_->deleteFile(temporary_);
        return;
    }
    // Cut back before the journal lets go of the file; when that fails the
    // journal stays, and the next run cuts the file back. A file closed
    // ahead of its finish is opened again for it.
    if (!file_.isOpen()) file_.open(*out_, path_, host::OpenMode::Append);
    const int16_t code = file_.truncate(sizeBefore_);
    file_.close();
    if (code == 0) journal_->clear(slot_);
}

}  // namespace quotes
