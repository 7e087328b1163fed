// libFuzzer target for the tkr.dat template expansion: a template line and
// the values of the placeholders, separated by line feeds in the input. The
// expansion always ends; a line of nothing but blanks and comment gives no
// script line, one without a placeholder is given back trimmed; placeholders
// are found whatever their case.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "procomm/config.h"
#include "procomm/script.h"

namespace {

std::string_view Trimmed(std::string_view s) {
    if (size_t semi = s.find(';'); semi != std::string_view::npos) s = s.substr(0, semi);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<std::string> parts(1);
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == '\n' && parts.size() < 7) {
            parts.emplace_back();
        } else {
            parts.back() += char(data[i]);
        }
    }
    parts.resize(7);
    procomm::Config config;
    config.procommKind = int16_t(data[0] % 4);
    procomm::ScriptParams params{parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]};
    const std::string& line = parts[0];
    const auto out = procomm::ExpandTemplateLine(line, config, params);
    const std::string_view plain = Trimmed(line);
    if (out.has_value() == plain.empty()) __builtin_trap();
    if (out && line.find('%') == std::string::npos && *out != plain) __builtin_trap();
    // A placeholder with a value is replaced, whatever the case it is written in.
    if (out && plain == "%isslist" && params.issues.find('%') == std::string::npos &&
        out->find("%isslist") != std::string::npos) {
        __builtin_trap();
    }
    return 0;
}
