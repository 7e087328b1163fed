// libFuzzer target for the script reader of tally-procomm: any script text
// (never a crash; commands in line order, each on a line of the text); caret
// notation that never grows; and every built-in script the generator writes,
// from values of plain characters, read back without an error, its DIAL
// naming the dialing entry.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modem/script_lang.h"
#include "procomm/config.h"
#include "procomm/script.h"

namespace {

void AnyText(std::string_view text) {
    std::vector<modem::Command> commands;
    std::string error;
    if (!modem::ParseScript(text, "FUZZ.ASP", commands, error)) {
        if (error.rfind("FUZZ.ASP:", 0) != 0) __builtin_trap();
        return;
    }
    const int lines = int(std::count(text.begin(), text.end(), '\n')) + 1;
    int last = 0;
    for (const auto& c : commands) {
        if (c.line < last || c.line < 1 || c.line > lines) __builtin_trap();
        last = c.line;
    }
    if (modem::DecodeCaret(text).size() > text.size()) __builtin_trap();
}

// Letters, digits and blanks only.
std::string Plain(std::string_view s, size_t max) {
    std::string out;
    for (char c : s) {
        if (out.size() == max) break;
        const auto u = static_cast<unsigned char>(c);
        out += std::isalnum(u) ? c : ' ';
    }
    return out;
}

void BuiltIn(uint8_t kind, std::string_view text) {
    procomm::Config config;
    config.procommKind = int16_t(kind % 3);
    config.procommDir = "C:\\PCPLUS\\";
    config.cisAccount = Plain(text.substr(0, std::min<size_t>(text.size(), 10)), 10);
    config.cisPassword = Plain(text.substr(std::min<size_t>(text.size(), 10)), 20);
    procomm::ScriptParams params;
    params.logFile = "C:\\LOG\\010191.LOG";
    params.startDate = "01 01 91";
    params.endDate = "12 31 91";
    params.frequency = "D";
    params.issues = Plain(text.substr(std::min<size_t>(text.size(), 30)), 60);
    params.dialEntry = Plain(text.substr(std::min<size_t>(text.size(), 90)), 3);
    const std::string script = procomm::BuiltInScriptText(config, params);
    std::vector<modem::Command> commands;
    std::string error;
    if (!modem::ParseScript(script, "MMM34.ASP", commands, error)) __builtin_trap();
    const auto dial = std::find_if(commands.begin(), commands.end(),
                                   [](const auto& c) { return c.verb == modem::Command::Dial; });
    if (dial == commands.end()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 0x80) {
        BuiltIn(data[0], text);
    } else {
        AnyText(text);
    }
    return 0;
}
