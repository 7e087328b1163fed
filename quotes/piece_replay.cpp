#include "quotes/piece_replay.h"

#include <utility>

#include "quotes/issue_writer.h"

namespace quotes::pieces {

namespace {

// The sink a piece is read with: it writes nothing and keeps what it
// would have written.
class PieceRecorder {
  public:
    PieceRecorder(Piece& piece, const PieceLines& lines, const RunOptions& options,
                  PrnLayout layout)
        : p_(piece), lines_(lines), options_(options), layout_(layout) {}

    const RunOptions& options() const { return options_; }
    PrnLayout layout() const { return layout_; }
    bool wantsRecords() const { return false; }
    bool halted() const { return false; }

    bool beginIssue(std::string_view header) {
        addCurrent(Event::Begin, header);
        return true;
    }
    bool escPressed() {
        ++polls_;
        return false;
    }
    void beep() { add(Event::Beep, {}); }
    void firstHeaderLines(std::string_view a, std::string_view b, std::string_view c) {
        add(Event::HeaderA, a);
        add(Event::HeaderB, b);
        add(Event::HeaderC, c);
    }
    void headingPair(std::string_view a, std::string_view b) {
        add(Event::HeadingA, a);
        add(Event::HeadingB, b);
    }
    // Whether a new TKR file starts afresh, and how that goes, is settled at
    // commit.
    bool freshStart(const std::array<std::string_view, 6>& before) {
        for (size_t i = 0; i < before.size(); ++i) {
            add(static_cast<Event::Kind>(Event::FreshA + i), before[i]);
        }
        return true;
    }
    bool priceLine(std::string_view line, std::string_view listing, const QuoteRecord&, TableForm) {
        // A price line is read after a look for Esc.
        const bool polled = polls_ > 0;
        if (polled) --polls_;
        Event& e = addCurrent(polled ? Event::PolledPrice : Event::Price, line);
        e.crLf = lines_.lastEndedCrLf(line.size());
        e.listed = listing.data() != nullptr;
        if (e.listed) {
            e.listingOffset = static_cast<uint32_t>(p_.store.size());
            e.listingLength = static_cast<uint16_t>(listing.size());
            p_.store.append(listing);
            // The listing lines lie in the store as the listing takes them.
            p_.store.append("\r\n");
        }
        return true;
    }
    void finishTable(bool) { add(Event::Finish, {}); }
    void readError(int16_t) {}
    void bytesRead(uint64_t count) { p_.countedAfter = count; }

  private:
    Event& push(Event::Kind kind, uint32_t offset, size_t length, bool inBytes) {
        if (polls_ > 0) {
            p_.events.push_back(Event{0, polls_, 0, 0, Event::Polls, false, false, false});
            polls_ = 0;
        }
        p_.events.push_back(
            Event{offset, static_cast<uint32_t>(length), 0, 0, kind, false, inBytes, false});
        return p_.events.back();
    }
    // A text kept in the store.
    Event& add(Event::Kind kind, std::string_view text) {
        const auto offset = static_cast<uint32_t>(p_.store.size());
        p_.store.append(text);
        return push(kind, offset, text.size(), false);
    }
    // The line just read, which the piece holds already.
    Event& addCurrent(Event::Kind kind, std::string_view line) {
        return push(kind, static_cast<uint32_t>(lines_.lastStart()), line.size(), true);
    }

    Piece& p_;
    const PieceLines& lines_;
    const RunOptions& options_;
    PrnLayout layout_;
    uint32_t polls_ = 0;
};

}  // namespace

void ReadPiece(Piece& p, const RunOptions& shared, PrnLayout layout) {
    // Read at every line: a copy of this thread's own, not the committing
    // thread's, whose neighbours on its stack it keeps changing.
    const RunOptions options = shared;
    PieceLines lines(p.bytes, p.last);
    PieceRecorder recorder(p, lines, options, layout);
    CaptureReader<PieceLines, PieceRecorder> reader(lines, recorder, p.endState, p.counted);
    SetHistory(reader, p.before);
    p.countedAfter = p.counted;
    p.end = reader.run();
}

// `before` is BytesRead at the piece's start.
Replay Commit(const Piece& p, IssueWriter& writer, RunState& state, uint64_t before) {
    auto text = [&](const Event& e) {
        return std::string_view(e.inBytes ? p.bytes : p.store).substr(e.offset, e.length);
    };
    // The price lines of a table, and the looks for Esc before each, go to
    // the writer a run at a time.
    constexpr size_t kRun = 256;
    std::array<PricedLine, kRun> run;
    size_t lines = 0;
    uint32_t polls = 0;  // looks not yet made, before the next line
    auto replayRun = [&] {
        if (lines == 0) return true;
        const IssueWriter::RunEnd end = writer.priceRun(run.data(), lines);
        lines = 0;
        if (end == IssueWriter::RunEnd::Done) return true;
        if (end == IssueWriter::RunEnd::Esc) state.EndState = InputState::Interrupted;
        writer.finishTable(end == IssueWriter::RunEnd::Esc);
        return false;
    };
    // The looks for Esc before a line that is not a price line.
    auto poll = [&] {
        const uint32_t n = std::exchange(polls, 0);
        for (uint32_t i = 0; i < n; ++i) {
            if (writer.escPressed()) {
                state.EndState = InputState::Interrupted;
                writer.finishTable(true);
                return false;
            }
        }
        return true;
    };
    std::string_view a, b;
    std::array<std::string_view, 6> six;
    for (const Event& e : p.events) {
        if (e.kind == Event::Polls) {
            polls += e.length;
            continue;
        }
        if (e.kind == Event::Price || e.kind == Event::PolledPrice) {
            const std::string_view listing =
                e.listed ? std::string_view(p.store).substr(e.listingOffset, e.listingLength)
                         : std::string_view();
            run[lines++] = {text(e), listing, polls + (e.kind == Event::PolledPrice ? 1 : 0),
                            e.crLf, true};
            polls = 0;
            if (lines == kRun && !replayRun()) return Replay::Stop;
            continue;
        }
        if (!replayRun() || !poll()) return Replay::Stop;
        switch (e.kind) {
            case Event::Begin:
                if (!writer.beginIssue(text(e))) return Replay::Stop;
                break;
            case Event::HeaderA:
            case Event::HeadingA:
                a = text(e);
                break;
            case Event::HeaderB:
                b = text(e);
                break;
            case Event::HeaderC:
                writer.firstHeaderLines(a, b, text(e));
                break;
            case Event::HeadingB:
                writer.headingPair(a, text(e));
                break;
            case Event::FreshA:
            case Event::FreshB:
            case Event::FreshC:
            case Event::FreshD:
            case Event::FreshE:
                six[static_cast<size_t>(e.kind - Event::FreshA)] = text(e);
                break;
            case Event::FreshF:
                six[5] = text(e);
                if (!writer.freshStart(six)) {
                    writer.finishTable(false);
                    return Replay::Stop;
                }
                break;
            case Event::Beep:
                writer.beep();
                break;
            case Event::Finish:
                // A file that could not be finished halts the run, as it
                // stops the straight reader after the table.
                writer.finishTable(false);
                if (writer.halted()) return Replay::Stop;
                break;
            case Event::Polls:
            case Event::PolledPrice:
            case Event::Price:
                break;
        }
    }
    if (!replayRun() || !poll()) return Replay::Stop;
    state.BytesRead = before + p.countedAfter;
    if (p.last) state.EndState = p.endState;
    return Replay::Go;
}

}  // namespace quotes::pieces
