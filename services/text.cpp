#include "services/text.h"

#include <algorithm>

namespace services {

std::string_view TrimLeading(std::string_view text, std::string_view blanks) {
    const size_t first = text.find_first_not_of(blanks);
    return text.substr(first == std::string_view::npos ? text.size() : first);
}

std::string_view TrimTrailing(std::string_view text, std::string_view blanks) {
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

std::string_view Trim(std::string_view text, std::string_view blanks) {
    return TrimTrailing(TrimLeading(text, blanks), blanks);
}

std::vector<TextLine> SplitLines(std::string_view text) {
    std::vector<TextLine> lines;
    while (!text.empty()) {
        const size_t lf = text.find('\n');
        const size_t size = lf == std::string_view::npos ? text.size() : lf + 1;
        TextLine line{text.substr(0, size), text.substr(0, size)};
        if (line.text.ends_with('\n')) line.text.remove_suffix(1);
        if (line.text.ends_with('\r')) line.text.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(size);
    }
    return lines;
}

std::vector<std::string> SplitAt(std::string_view text, std::string_view separators) {
    std::vector<std::string> words;
    size_t start = text.find_first_not_of(separators);
    while (start != std::string_view::npos) {
        const size_t end = std::min(text.find_first_of(separators, start), text.size());
        words.emplace_back(text.substr(start, end - start));
        start = text.find_first_not_of(separators, end);
    }
    return words;
}

}  // namespace services
