#include "quotes/issue_output.h"

namespace quotes {

IssueOutput::IssueOutput(Engine& engine, OutputReports& reports)
    : engine_(engine), reports_(reports) {}

bool IssueOutput::begin(std::string_view header) {
    issueFailed_ = false;
    return OpenIssueFiles(engine_, header, files_);
}

void IssueOutput::firstHeaderLines(std::string_view twoBefore, std::string_view before,
                                   std::string_view header) {
    if (tkrWanted()) files_.tkr.firstHeaderLines(twoBefore, before, header);
}

void IssueOutput::headingPair(std::string_view headings, std::string_view rule) {
    if (tkrWanted()) files_.tkr.headingPair(headings, rule);
}

bool IssueOutput::freshStart(const std::array<std::string_view, 6>& before) {
    // Started afresh only while no price line has gone into the new file:
    // after that it keeps what it has, header lines included, and the
    // decimal lines follow.
    if (!tkrWanted() || files_.tkr.hasPriceLines()) return true;
    bool deleteFailed = false;
    if (int16_t code = files_.tkr.freshStart(before, deleteFailed); code != 0) {
        // The issue is taken back (it would have no price lines) and the
        // failure told: a beep alone would pass for success.
        if (deleteFailed) reports_.speakerBeep();
        failed(files_.tkr.path(), code, deleteFailed ? FileAction::Delete : FileAction::Open);
        return false;
    }
    return true;
}

bool IssueOutput::priceLine(std::string_view line, std::string_view listing) {
    if (engine_.options.OutputTkr) files_.tkr.priceLine(line);
    if (listing.data() != nullptr) files_.prn.writeLine(listing);
    return checkOutput();
}

// A failed write stops the run.
bool IssueOutput::checkOutput() {
    if (int16_t code = files_.tkr.failure(); code != 0) {
        failed(files_.tkr.path(), code, FileAction::Write);
        return false;
    }
    if (int16_t code = files_.prn.failure(); code != 0) {
        failed(files_.prn.path(), code, FileAction::Write);
        return false;
    }
    return true;
}

void IssueOutput::failed(std::string_view path, int16_t code, FileAction action) {
    issueFailed_ = true;
    reports_.outputFailed(path, code, action);
}

void IssueOutput::closeAhead() {
    if (issueFailed_) return;
    if (files_.tkr.isOpen()) files_.tkr.closeAhead();
    if (files_.prn.isOpen()) files_.prn.closeAhead();
}

void IssueOutput::abandon() {
    if (int16_t code = files_.tkr.abandon(); code != 0 && !issueFailed_) {
        failed(files_.tkr.path(), code, FileAction::Write);
    }
    files_.prn.abandon();
}

bool IssueOutput::finish(bool interrupted) {
    bool keep = !interrupted && !issueFailed_;
    bool ok = true;
    if (files_.tkr.isOpen()) {
        if (!keep) {
            // A cut-back that fails is a failure of its own, told even
            // after Esc.
            if (int16_t code = files_.tkr.abandon(); code != 0) {
                failed(files_.tkr.path(), code, FileAction::Write);
                ok = false;
            }
        } else if (int16_t code = files_.tkr.finish(); code != 0) {
            failed(files_.tkr.path(), code, FileAction::Write);
            keep = ok = false;
        } else {
            reports_.fileWritten(files_.tkr.path());
        }
    }
    if (files_.prn.isOpen()) {
        if (interrupted) {
            files_.prn.discard();
        } else if (!keep) {
            files_.prn.abandon();
        } else if (int16_t code = files_.prn.finish(); code != 0) {
            failed(files_.prn.path(), code, FileAction::Write);
            keep = ok = false;
        } else {
            reports_.fileWritten(files_.prn.path());
        }
    }
    // Today's listings go with the PRN listing: none for an issue whose
    // output did not finish.
    reports_.issueFinished(!keep);
    return ok;
}

}  // namespace quotes
