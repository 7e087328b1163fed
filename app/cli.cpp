/*
 * Gives the programs one way to build a parser, lay out its help and report its errors.
 * MakeCommandLine attaches a HelpFormatter, which lays out options with WrapWords, and
 * ParseCommandLine runs the parser and turns CLI11's exceptions into text and an exit code. An
 * empty result from it tells the caller to go on.
 */
#include "app/cli.h"

#include <algorithm>
#include <ostream>
#include <sstream>

namespace app {

// Fills each line with as many words as fit, counting bytes, and drops extra blanks. With width 10
// and indent 2, "abc defg hi" puts "abc defg" on the first line (2 + 3 + 1 + 4 = 10, which still
// fits) and "hi" on the next.
std::string WrapWords(std::string_view text, size_t width, size_t indent) {
    std::string out;
    size_t column = indent;  // the first line starts there too, after its label
    size_t start = 0;
    while (start < text.size()) {
        if (text[start] == '\n') {  // a line break of the text's own
            out += '\n';
            out.append(indent, ' ');
            column = indent;
            ++start;
            continue;
        }
        if (text[start] == ' ') {
            ++start;
            continue;
        }
        size_t end = text.find_first_of(" \n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(start, end - start);
        // At the start of a line a word is placed whatever its length, so one wider than the line
        // overruns it instead of leaving an empty line before it.
        const bool lineStart = column == indent;
        if (!lineStart && column + 1 + word.size() > width) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
        } else if (!lineStart) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        start = end;
    }
    return out;
}

std::string HelpFormatter::make_usage(const CLI::App* app, std::string name) const {
    std::string usage = usage_.empty() ? CLI::Formatter::make_usage(app, name) : usage_ + "\n";
    const std::string description = app->get_description();
    return description.empty() ? usage : usage + "\n" + description + "\n";
}

std::string HelpFormatter::make_option(const CLI::Option* opt, bool isPositional) const {
    const std::string name = "  " + make_option_name(opt, isPositional) + make_option_opts(opt);
    const std::string description = make_option_desc(opt);
    std::string line = name;
    // A name of 24 characters or more would leave no blank before the description in a 24-wide
    // column, so the description starts on the next line.
    if (name.size() >= column_width_) {
        line += '\n';
        line.append(column_width_, ' ');
    } else {
        line.append(column_width_ - name.size(), ' ');
    }
    return line + WrapWords(description, kHelpWidth, column_width_) + "\n";
}

std::string UsageMessage(const CLI::ParseError& e) {
    std::string what = e.what();
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr &&
        what.find("missing") != std::string::npos) {
        // The parser's text starts with the option's name and a colon; cut there, "--size: ...
        // missing" becomes "option --size requires an argument".
        return "option " + what.substr(0, what.find(':')) + " requires an argument";
    }
    return what;
}

std::string UsageErrorText(std::string_view program, std::string_view message) {
    std::string text(program);
    text += ": ";
    text += message;
    text += "\nTry '";
    text += program;
    text += " --help' for more information.\n";
    return text;
}

std::unique_ptr<CLI::App> MakeCommandLine(std::string_view program, std::string_view description,
                                          std::string_view version, std::string usage) {
    auto cli = std::make_unique<CLI::App>(std::string(description), std::string(program));
    cli->formatter(std::make_shared<HelpFormatter>(std::move(usage)));
    cli->get_formatter()->column_width(24);
    cli->set_help_flag("-h,--help", "Show this text and end");
    cli->set_version_flag("-V,--version", std::string(program) + " " + std::string(version),
                          "Show the version and end");
    return cli;
}

std::optional<int> ParseCommandLine(CLI::App& cli, const std::vector<std::string>& args,
                                    std::ostream& out, std::ostream& err) {
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // as CLI11 takes them
    try {
        // The exceptions for help, version and leftovers all derive from ParseError, so their
        // handlers must stand before the general one, which would otherwise report --help as a
        // usage error.
        cli.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << cli.help();
        return 0;
    } catch (const CLI::CallForVersion& e) {
        out << e.what() << '\n';
        return 0;
    } catch (const CLI::ExtrasError&) {
        // The first argument left over is named: an option before any other.
        const std::vector<std::string> extras = cli.remaining();
        auto option = std::find_if(extras.begin(), extras.end(),
                                   [](const std::string& a) { return a.starts_with("-"); });
        std::string message;
        if (option != extras.end()) {
            // The value is cut off: --colour=always is reported as --colour.
            message = "unknown option " + option->substr(0, option->find('='));
        } else {
            message = "unexpected argument " + (extras.empty() ? std::string() : extras.front());
        }
        err << UsageErrorText(cli.get_name(), message);
        return kUsageExit;
    } catch (const CLI::ParseError& e) {
        err << UsageErrorText(cli.get_name(), UsageMessage(e));
        return kUsageExit;
    }
    return std::nullopt;
}

}  // namespace app
