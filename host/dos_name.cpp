/*
 * Tests text against the DOS 8.3 name form and turns free text into a base name of that form. Both
 * directions share one character test, so they agree on what is allowed.
 */
#include "host/dos_name.h"

#include <algorithm>
#include <cstring>

namespace host {

bool IsShortNameChar(unsigned char c) {
    if (c >= 128) return true;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    // strchr also finds the string's ending NUL, so without the first test a zero byte would pass.
    return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

bool IsShortName(std::string_view name) {
    size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    if (base.empty() || base.size() > 8) return false;
    if (dot != std::string_view::npos) {
        std::string_view ext = name.substr(dot + 1);
        // The extension starts after the first dot, so "A.B.C" fails here on "B.C".
        if (ext.empty() || ext.size() > 3 || ext.find('.') != std::string_view::npos) return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return c == '.' || IsShortNameChar(static_cast<unsigned char>(c));
    });
}

std::string ShortNameFrom(std::string_view text) {
    constexpr size_t kBaseLength = 8;
    std::string name(text.substr(0, kBaseLength));
    for (char& c : name) {
        if (!IsShortNameChar(static_cast<unsigned char>(c))) {
            c = '_';
        } else if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    if (name.empty()) name.assign(1, '_');
    return name;
}

}  // namespace host
