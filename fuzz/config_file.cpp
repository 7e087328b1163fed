// libFuzzer target for the tkr.cfg reader: any text. What the writer writes
// for the configuration read must read back the same, for every value
// without a double quote (the format has no escape for one).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "procomm/config.h"

namespace {

bool HasQuote(const procomm::Config& c) {
    for (const std::string* s :
         {&c.logPath, &c.tkrPath, &c.prnPath, &c.procommDir, &c.procommProgram, &c.wordProcessor,
          &c.spreadsheet, &c.cisAccount, &c.cisPassword, &c.dialEntry}) {
        if (s->find('"') != std::string::npos) return true;
    }
    return false;
}

bool Same(const procomm::Config& a, const procomm::Config& b) {
    return a.logPath == b.logPath && a.tkrPath == b.tkrPath && a.prnPath == b.prnPath &&
           a.procommDir == b.procommDir && a.procommProgram == b.procommProgram &&
           a.procommKind == b.procommKind && a.wordProcessor == b.wordProcessor &&
           a.spreadsheet == b.spreadsheet && a.cisAccount == b.cisAccount &&
           a.cisPassword == b.cisPassword && a.dialEntry == b.dialEntry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    procomm::Config config;
    bool badNumber = false;
    if (!procomm::ParseConfig(text, config, badNumber) || badNumber) return 0;
    const std::string written = procomm::FormatConfig(config);
    procomm::Config again;
    bool againBad = false;
    // A line the writer wrote always has its ten items and a number.
    if (!procomm::ParseConfig(written, again, againBad) || againBad) __builtin_trap();
    if (again.procommKind != config.procommKind) __builtin_trap();
    if (!HasQuote(config)) {
        if (!Same(config, again)) __builtin_trap();
        if (procomm::FormatConfig(again) != written) __builtin_trap();
    }
    return 0;
}
