#include "quotes/issue_writer.h"

namespace quotes {

IssueWriter::IssueWriter(Engine& engine, std::string_view inputPath)
    : e_(engine), inputPath_(inputPath), layout_(ChosenLayout(engine.options)) {}

bool IssueWriter::beginIssue(std::string_view header) {
    issueFailed_ = false;
    if (!OpenIssueFiles(e_, header, files_)) return false;
    ++e_.state.IssueCount;
    e_.hooks.IssueCountChanged(e_.state);
    e_.hooks.IssueStarted(files_.name, files_.fileName);
    return true;
}

void IssueWriter::firstHeaderLines(std::string_view twoBefore, std::string_view before,
                                   std::string_view header) {
    if (tkrWanted()) files_.tkr.firstHeaderLines(twoBefore, before, header);
}

void IssueWriter::headingPair(std::string_view headings, std::string_view rule) {
    if (tkrWanted()) files_.tkr.headingPair(headings, rule);
}

bool IssueWriter::freshStart(const std::array<std::string_view, 6>& before) {
    // Started afresh only while no price line has gone into the new file:
    // after that it keeps what it has, header lines included, and the
    // decimal lines follow.
    if (!tkrWanted() || files_.tkr.hasPriceLines()) return true;
    bool deleteFailed = false;
    if (int16_t code = files_.tkr.freshStart(before, deleteFailed); code != 0) {
        // The issue is taken back (it would have no price lines) and the
        // failure told: a beep alone would pass for success.
        if (deleteFailed) e_.hooks.Beep();
        outputFailed(files_.tkr.path(), code, deleteFailed ? FileAction::Delete : FileAction::Open);
        return false;
    }
    return true;
}

bool IssueWriter::priceLine(std::string_view line, std::string_view listing,
                            const QuoteRecord& record, TableForm form) {
    ++e_.state.QuoteCount;
    e_.hooks.QuoteCountChanged(e_.state);
    if (wantsRecords()) e_.hooks.QuoteAccepted(record, line, form);
    if (e_.options.OutputTkr) files_.tkr.priceLine(line);
    if (listing.data() != nullptr) files_.prn.writeLine(listing);
    return checkOutput();
}

// A failed write stops the run; it is reported once.
bool IssueWriter::checkOutput() {
    if (int16_t code = files_.tkr.failure(); code != 0) {
        outputFailed(files_.tkr.path(), code, FileAction::Write);
        return false;
    }
    if (int16_t code = files_.prn.failure(); code != 0) {
        outputFailed(files_.prn.path(), code, FileAction::Write);
        return false;
    }
    return true;
}

void IssueWriter::outputFailed(std::string_view path, int16_t code, FileAction action) {
    e_.state.RunHalted = true;
    issueFailed_ = true;
    if (outputErrorReported_) return;
    outputErrorReported_ = true;
    ++e_.state.FileErrors;
    e_.hooks.FileError(path, code, action);
}

void IssueWriter::finishTable(bool interrupted) {
    bool keep = !interrupted && !issueFailed_;
    if (files_.tkr.isOpen()) {
        if (!keep) {
            files_.tkr.abandon();
        } else if (int16_t code = files_.tkr.finish(); code != 0) {
            outputFailed(files_.tkr.path(), code, FileAction::Write);
            keep = false;
        } else {
            e_.hooks.FileWritten(files_.tkr.path());
        }
    }
    if (files_.prn.isOpen()) {
        if (interrupted) {
            files_.prn.discard();
        } else if (!keep) {
            files_.prn.abandon();
        } else if (int16_t code = files_.prn.finish(); code != 0) {
            outputFailed(files_.prn.path(), code, FileAction::Write);
            keep = false;
        } else {
            e_.hooks.FileWritten(files_.prn.path());
        }
    }
    // Today's listings go with the PRN listing: none for an issue whose
    // output did not finish.
    e_.hooks.IssueFinished(!keep);
    e_.hooks.FlushKeyboard();
}

void IssueWriter::readError(int16_t code) {
    if (code == 0 || readErrorReported_) return;
    readErrorReported_ = true;
    ++e_.state.FileErrors;
    e_.hooks.FileError(inputPath_, code, FileAction::Read);
}

}  // namespace quotes
