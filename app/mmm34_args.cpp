/*
 * Reads the service's command line into a ServiceArgs and checks that a log-in can be decided.
 * ParseServiceArgs lets the shared command-line code handle help, version and syntax errors, then
 * fills in a password from the environment and applies the one rule that spans several options: an
 * account and a password, unless a source is named. Values the caller put into the ServiceArgs
 * beforehand stand as defaults where no option replaces them.
 */
#include "app/mmm34_args.h"

#include <ostream>

#include "app/cli.h"
#include "app/version.h"
#include "modem/calendar.h"

namespace app {

namespace {

constexpr std::string_view kProgram = "tally-mmm34";

constexpr std::string_view kDescription =
    R"(A simulated historical quotes service (synthetic prices) for tally-procomm.
It serves one session on its standard input and output, or on one connection
of the loopback interface with --listen.)";

constexpr std::string_view kFooter =
    R"(Exit codes: 0 the session ended, 1 error, 2 usage, 3 the log-in was refused.
See tally-mmm34(1).)";

// The password goes to an optional of its own and not into `a`, so the caller can tell "not given"
// from a value and fall back on the environment. Both arguments are held by reference and must
// outlive the parser.
std::unique_ptr<CLI::App> MakeParser(ServiceArgs& a, std::optional<std::string>& password) {
    auto cli = MakeCommandLine(kProgram, kDescription, kVersion,
                               "Usage: tally-mmm34 --account ACCOUNT [OPTION]...\n       "
                               "tally-mmm34 --source NAME [OPTION]...");
    cli->footer(std::string(kFooter));
    cli->add_option("--account", a.options.account, "The account number it accepts")
        ->type_name("ACCOUNT");
    cli->add_option("--password", password,
                    "The password it accepts (default: $" +
                        std::string(modem::kServicePasswordVariable) + ")")
        ->type_name("PASSWORD");
    cli->add_option_function<std::string>(
           "--latest",
           [&a](const std::string& v) {
               // A text that is not a date throws before the assignment, so latestDay changes only
               // for a good one.
               const std::optional<int32_t> day = modem::ParseDateText(v);
               if (!day) throw CLI::ValidationError("--latest", "takes MM-DD-YYYY");
               a.options.latestDay = *day;
           },
           "The latest date on record (default: the last trading day before today)")
        ->type_name("MM-DD-YYYY");
    // The range keeps out 0 and negative numbers, so the default of -1 can stand for "no port
    // given".
    cli->add_option("--listen", a.port,
                    "Serve one connection on 127.0.0.1:PORT instead of standard input and output")
        ->type_name("PORT")
        ->check(CLI::Range(1, 65535));
    cli->add_option("--source", a.source,
                    "Answer with the prices of this quote service (a log-in needs no account)")
        ->type_name("NAME");
    cli->add_option("--source-url", a.sourceUrl, "The source's URL template for this session")
        ->type_name("TEMPLATE");
    cli->add_option("--sources", a.sourcesFile,
                    "The user's source definitions (default $XDG_CONFIG_HOME/tally/sources)")
        ->type_name("FILE");
    cli->add_option("--timeout", a.timeout, "Seconds a request may take (default 60)")
        ->type_name("S")
        ->check(CLI::Range(0.1, 3600.0));
    cli->add_option("--retries", a.retries, "Further tries after a 429 or 503 (default 3)")
        ->type_name("N")
        ->check(CLI::Range(0, 20));
    cli->add_flag("--no-cache", a.noCache, "Ask the service even for a history fetched today");
    // Each option here holds one value, so the last of a repeated one wins: --retries 1 --retries
    // 5 gives 5. Options defined after this loop would miss the setting.
    for (CLI::Option* option : cli->get_options()) {
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }
    return cli;
}

}  // namespace

std::optional<int> ParseServiceArgs(const std::vector<std::string>& args,
                                    const char* passwordVariable, ServiceArgs& parsed,
                                    std::ostream& out, std::ostream& err) {
    std::optional<std::string> password;
    auto cli = MakeParser(parsed, password);
    if (const std::optional<int> code = ParseCommandLine(*cli, args, out, err)) return code;
    // The command line goes before the environment; a null pointer, the variable not being set,
    // leaves the password missing.
    if (!password && passwordVariable != nullptr) password = passwordVariable;
    // With a source no account is needed, so this has to come before the check below. The password
    // is not copied into the options in this case.
    if (!parsed.source.empty()) return std::nullopt;
    // Not marked as required in the parser, because whether they are needed depends on --source
    // and on the environment.
    if (parsed.options.account.empty() || !password) {
        err << UsageErrorText(kProgram, "--account and a password (--password or " +
                                            std::string(modem::kServicePasswordVariable) +
                                            ") are needed");
        return kUsageExit;
    }
    parsed.options.password = *password;
    return std::nullopt;
}

std::string ServiceUsage() {
    // Placeholders for the parser to refer to while it writes its help; nothing is parsed into
    // them.
    ServiceArgs unused;
    std::optional<std::string> password;
    return MakeParser(unused, password)->help();
}

}  // namespace app
