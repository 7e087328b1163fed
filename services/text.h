// Text helpers the modules share: trims, the lines of a text, and words
// split at a chosen set of separators.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace services {

// The text without the characters of `blanks` at its start, at its end, or at
// both ends. By default only the blank; " \t" takes tabs as well.
std::string_view TrimLeading(std::string_view text, std::string_view blanks = " ");
std::string_view TrimTrailing(std::string_view text, std::string_view blanks = " ");
std::string_view Trim(std::string_view text, std::string_view blanks = " ");

// One line of a text: `text` without its end, `whole` with it, as it stands.
struct TextLine {
    std::string_view text;
    std::string_view whole;
};

// The lines of a text, as the readers of CR LF and bare LF files take them: a
// line ends at its LF, and a CR before the LF, or at the very end of the text,
// belongs to its end. A last line without its end is a line; a text that ends
// with its last line's end has no empty line after it.
std::vector<TextLine> SplitLines(std::string_view text);

// The runs of characters between the characters of `separators`; separators
// side by side, at the start or at the end give no empty word. Unlike
// SplitWords (services/parse.h), only the separators named cut: a host name
// or a number with a comma stays one word where they are not among them.
std::vector<std::string> SplitAt(std::string_view text, std::string_view separators);

}  // namespace services
