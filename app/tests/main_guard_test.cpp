// How every program's main ends: the run function's own code, or exit 1
// and one line naming the program when something escapes it.
#include "app/main_guard.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace app {
namespace {

TEST(GuardedMain, GivesTheRunsCodeOrOneForWhatEscapes) {
    struct Case {
        const char* name;
        std::function<int()> run;
        int code;
        std::string err;
    };
    const Case cases[] = {
        {"returns", [] { return 3; }, 3, ""},
        {"signal", [] { return 128 + 15; }, 143, ""},
        {"exception", []() -> int { throw std::runtime_error("no room\nfor two lines"); }, 1,
         "tally: stopped by an unexpected failure: no room for two lines\n"},
        {"anything", []() -> int { throw 42; }, 1,
         "tally: stopped by an unexpected failure: an unknown exception\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream err;
        EXPECT_EQ(GuardedMain("tally", err, c.run), c.code);
        EXPECT_EQ(err.str(), c.err);
    }
}

}  // namespace
}  // namespace app
