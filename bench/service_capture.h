// Captures as the communications program records them from the simulated
// quotes service: each session is served by the service's own code
// (modem::ServeSession, its tables from modem::PriceTable and TableLines)
// over a pair of pipes, driven by the lines a request script sends, and
// everything the service writes is the capture: the log-in, the echo of
// every answer, the prompts between the tables and the tables themselves.
//
// A user follows a few hundred to a thousand issues, in groups asked for
// together (/s and several symbols) or one at a time; each session asks for
// a few groups, each from the day after the last one it asked for, so the
// same issues come back session after session and their TKR files are
// appended to. Daily tables, most of them some years long, a few short.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/capture_text.h"
#include "modem/calendar.h"
#include "modem/price_series.h"
#include "modem/quotes_service.h"

class ServiceCapture : CaptureText {
  public:
    // `tickers` issues to follow.
    ServiceCapture(uint64_t seed, int tickers) : CaptureText(seed) {
        lastDay_ = modem::DayOf({2049, 12, 31});
        options_ = Options();
        std::set<std::string> used;
        while (static_cast<int>(issues_.size()) < tickers) {
            std::string symbol;
            const int letters = 2 + below(4);
            for (int i = 0; i < letters; ++i) symbol += static_cast<char>('A' + below(26));
            // Names a file cannot have on the user's system stay out.
            if (symbol == "CON" || symbol == "PRN" || symbol == "AUX" || symbol == "NUL") continue;
            if (!used.insert(symbol).second) continue;
            IssueText t;
            t.symbol = symbol;
            static const char* const kKinds[] = {"INDUSTRIES", "CORP",  "HOLDINGS", "BANCORP",
                                                 "MINES",      "FOODS", "ELECTRIC", "RAIL"};
            t.name = symbol + " " + kKinds[below(8)];
            t.cusip = std::to_string(100000000 + below(899999999));
            issues_.push_back(t);
        }
        // Groups of one (asked for alone) and of two to six (/s).
        for (size_t i = 0; i < issues_.size();) {
            const size_t n = below(5) < 2 ? 1 : static_cast<size_t>(2 + below(5));
            Group g;
            for (size_t k = 0; k < n && i < issues_.size(); ++k) g.issues.push_back(i++);
            g.next = modem::DayOf({1960 + below(16), 1 + below(12), 1 + below(28)});
            groups_.push_back(g);
        }
    }

    ServiceCapture(const ServiceCapture&) = delete;
    ServiceCapture& operator=(const ServiceCapture&) = delete;

    // The captures of the next `sessions` sessions, served four at a time.
    std::vector<std::string> nextSessions(int sessions) {
        std::vector<std::string> inputs;
        for (int i = 0; i < sessions; ++i) inputs.push_back(sessionInput());
        std::vector<std::string> captures(inputs.size());
        constexpr size_t kThreads = 4;
        std::vector<std::thread> threads;
        for (size_t t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (size_t i = t; i < inputs.size(); i += kThreads) {
                    captures[i] = Serve(inputs[i], options_);
                }
            });
        }
        for (std::thread& t : threads) t.join();
        return captures;
    }

  private:
    struct IssueText {
        std::string symbol, name, cusip;
    };
    struct Group {
        std::vector<size_t> issues;
        int32_t next = 0;  // the first day not yet asked for
    };

    // What the request script sends in one session: the log-in, MMM-34, a
    // few requests and the log-off, each answer ended by a carriage return.
    std::string sessionInput() {
        std::string in =
            "\x03"
            "12345,6789\rDEMOPASS\rGO MMM-34\r";
        const int requests = 2 + below(3);
        for (int r = 0; r < requests; ++r) {
            Group* g = nullptr;
            for (int tries = 0; tries < 100 && g == nullptr; ++tries) {
                Group& c = groups_[static_cast<size_t>(below(static_cast<int>(groups_.size())))];
                if (c.next < lastDay_ - 400) g = &c;
            }
            if (g == nullptr) break;
            // Trading days: most tables some years long, one in eight short.
            const int days = below(8) == 0 ? 20 + below(180) : 800 + below(3200);
            const int32_t from = g->next;
            const int32_t to = std::min(lastDay_, from + days * 7 / 5);
            g->next = to + 1;
            std::string symbols;
            for (size_t i : g->issues) {
                symbols += (symbols.empty() ? "" : " ") + issues_[i].symbol;
            }
            in += g->issues.size() > 1 ? "/s\r" + symbols + "\r" : symbols + "\r";
            in += "D\r" + Typed(from) + "\r" + Typed(to) + "\r\r";
        }
        return in + "/m\rbye\r";
    }

    static std::string Typed(int32_t day) {
        const modem::Ymd d = modem::DateOf(day);
        char text[16];
        std::snprintf(text, sizeof text, "%02d %02d %02d", d.month, d.day, d.year % 100);
        return text;
    }

    // The service's answers: any symbol the user follows, its table as the
    // service prints its own issues'.
    modem::ServiceOptions Options() const {
        modem::ServiceOptions o;
        o.latestDay = lastDay_;
        o.source = [this](const std::string& symbol, int32_t from, int32_t to,
                          modem::Frequency freq) {
            modem::IssueAnswer answer;
            const auto it = std::find_if(issues_.begin(), issues_.end(),
                                         [&](const IssueText& t) { return t.symbol == symbol; });
            if (it == issues_.end()) {
                answer.kind = modem::IssueAnswer::UnknownSymbol;
                return answer;
            }
            const modem::Issue issue{it->symbol, it->name, it->cusip};
            const std::vector<modem::PriceRow> rows = modem::PriceTable(issue, from, to, freq);
            if (rows.empty()) {
                answer.kind = modem::IssueAnswer::NoData;
                return answer;
            }
            answer.kind = modem::IssueAnswer::Table;
            answer.lines = modem::TableLines(issue, freq, rows);
            return answer;
        };
        return o;
    }

    // One session served over a pair of pipes: the input sent at once (the
    // service reads and echoes it in order, as it would line by line), its
    // output read until the service hangs up.
    static std::string Serve(const std::string& input, const modem::ServiceOptions& options) {
        int request[2], answer[2];
        if (::pipe2(request, O_CLOEXEC) != 0 || ::pipe2(answer, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        ::fcntl(answer[1], F_SETPIPE_SZ, 1 << 20);  // fewer wake-ups of the reader
        std::thread service([in = request[0], out = answer[1], &options] {
            modem::ServeSession(in, out, options);
            ::close(out);
            ::close(in);
        });
        if (::write(request[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
            throw std::runtime_error("the service took no request");
        }
        std::string capture;
        char buffer[1 << 16];
        for (ssize_t n; (n = ::read(answer[0], buffer, sizeof buffer)) > 0;) {
            capture.append(buffer, static_cast<size_t>(n));
        }
        service.join();
        ::close(answer[0]);
        ::close(request[1]);
        return capture;
    }

    std::vector<IssueText> issues_;
    std::vector<Group> groups_;
    int32_t lastDay_ = 0;  // the latest date on record
    modem::ServiceOptions options_;
};
