// The line sources and sinks the capture reader takes: the compiler refuses
// a type that lacks a part of them, or whose answer cannot be taken as the
// reader takes it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "host/dos_fs.h"
#include "quotes/capture_reader.h"
#include "quotes/issue_writer.h"

namespace quotes {
namespace {

struct Lines {
    bool next(std::string&) { return false; }
    bool atEnd() const { return true; }
    int16_t code() const { return 0; }
};

struct LinesWithoutCode {
    bool next(std::string&) { return false; }
    bool atEnd() const { return true; }
};

struct LinesThatGiveNothing {
    void next(std::string&) {}
    bool atEnd() const { return true; }
    int16_t code() const { return 0; }
};

struct Sink {
    const RunOptions& options() const { return options_; }
    PrnLayout layout() const { return PrnLayout::Close; }
    bool wantsRecords() const { return false; }
    bool halted() const { return false; }
    bool beginIssue(std::string_view) { return true; }
    bool escPressed() { return false; }
    void beep() {}
    void firstHeaderLines(std::string_view, std::string_view, std::string_view) {}
    void headingPair(std::string_view, std::string_view) {}
    bool freshStart(const std::array<std::string_view, 6>&) { return true; }
    bool priceLine(std::string_view, std::string_view, const QuoteRecord&, TableForm) {
        return true;
    }
    void finishTable(bool) {}
    void readError(int16_t) {}
    void bytesRead(uint64_t) {}
    RunOptions options_;
};

// No answer whether the issue is to be read.
struct SinkThatTakesEveryIssue : Sink {
    void beginIssue(std::string_view) {}
};

// The listing line missing from a price line.
struct SinkWithoutListings : Sink {
    bool priceLine(std::string_view, const QuoteRecord&, TableForm) { return true; }
};

TEST(CaptureConcepts, TheReadersLineSourcesAndSinksAreTaken) {
    static_assert(CaptureLines<host::LineReader>);
    static_assert(CaptureSink<IssueWriter>);
    static_assert(CaptureLines<Lines>);
    static_assert(CaptureSink<Sink>);
}

TEST(CaptureConcepts, APartMissingOrAnAnswerOfTheWrongKindIsRefused) {
    static_assert(!CaptureLines<LinesWithoutCode>);
    static_assert(!CaptureLines<LinesThatGiveNothing>);
    static_assert(!CaptureSink<SinkThatTakesEveryIssue>);
    static_assert(!CaptureSink<SinkWithoutListings>);
    static_assert(!CaptureSink<Lines>);
}

}  // namespace
}  // namespace quotes
