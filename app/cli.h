// The conventions every program of the project keeps on its command line:
// -h and --help, -V and --version, help text within 80 columns, and a usage
// error told in one line, a pointer to --help after it, and exit code 2.
#pragma once

#include <CLI/CLI.hpp>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

inline constexpr int kUsageExit = 2;
inline constexpr size_t kHelpWidth = 80;

// Help as manuals have it: the usage line first (the given one, else the
// parser's), then what the program does, then the options, each description
// wrapped to 80 columns.
class HelpFormatter : public CLI::Formatter {
  public:
    explicit HelpFormatter(std::string usage = {}) : usage_(std::move(usage)) {}
    std::string make_usage(const CLI::App* app, std::string name) const override;
    std::string make_description(const CLI::App*) const override { return ""; }
    std::string make_option(const CLI::Option* opt, bool isPositional) const override;

  private:
    std::string usage_;
};

// `text` broken at blanks into lines that end by column `width`, for a
// column that starts at `indent`: the lines after the first are indented by
// `indent` blanks (the first has its label before it).
std::string WrapWords(std::string_view text, size_t width, size_t indent);

// A parser's complaint in the words command-line tools use (an argument
// left over is named by ParseCommandLine).
std::string UsageMessage(const CLI::ParseError& e);

// The lines of a usage error: "PROGRAM: MESSAGE" and where to read more.
std::string UsageErrorText(std::string_view program, std::string_view message);

// A parser with the project's help and version flags and formatter.
std::unique_ptr<CLI::App> MakeCommandLine(std::string_view program, std::string_view description,
                                          std::string_view version, std::string usage = {});

// Parses `args` (without the program name). Nothing when the program goes
// on; else the exit code, after the help or the version went to `out` or a
// usage error to `err`.
std::optional<int> ParseCommandLine(CLI::App& cli, const std::vector<std::string>& args,
                                    std::ostream& out, std::ostream& err);

}  // namespace app
