#include "fetch/url.h"

#include <cctype>
#include <cstdio>

namespace fetch {

namespace {

bool Digits(std::string_view s) {
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return !s.empty();
}

int DaysIn(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

std::string DateText(const Ymd& d, DateForm form) {
    char text[16];
    if (form == DateForm::Iso) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    } else {
        std::snprintf(text, sizeof text, "%04d%02d%02d", d.year, d.month, d.day);
    }
    return text;
}

}  // namespace

bool ParseIsoDate(std::string_view text, Ymd& date) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !Digits(text.substr(0, 4)) ||
        !Digits(text.substr(5, 2)) || !Digits(text.substr(8, 2))) {
        return false;
    }
    const Ymd d{std::stoi(std::string(text.substr(0, 4))),
                std::stoi(std::string(text.substr(5, 2))),
                std::stoi(std::string(text.substr(8, 2)))};
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > DaysIn(d.year, d.month)) return false;
    date = d;
    return true;
}

std::string IsoText(const Ymd& date) { return DateText(date, DateForm::Iso); }

std::string PercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

bool Offers(const SourceDef& def, Frequency frequency) {
    return !def.frequencyWords[static_cast<int>(frequency)].empty();
}

std::string BuildUrl(const SourceDef& def, const Request& request, std::string_view key) {
    auto date = [&](const std::optional<Ymd>& d) {
        return d && def.dates != DateForm::None ? DateText(*d, def.dates) : std::string();
    };
    const std::pair<std::string_view, std::string> values[] = {
        {"{symbol}", request.symbol},
        {"{from}", date(request.from)},
        {"{to}", date(request.to)},
        {"{frequency}", def.frequencyWords[static_cast<int>(request.frequency)]},
        {"{key}", std::string(key)},
    };
    std::string url;
    const std::string& t = def.url;
    for (size_t at = 0; at < t.size();) {
        bool replaced = false;
        for (const auto& [name, value] : values) {
            if (t.compare(at, name.size(), name) == 0) {
                url += PercentEncode(value);
                at += name.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) url += t[at++];
    }
    return url;
}

}  // namespace fetch
