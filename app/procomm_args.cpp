/*
 * Turns the arguments of tally-procomm into modem::RunnerOptions, or into an exit code when the
 * run is not to go on. ParseProcommArgs rewrites Procomm's switch, lets the CLI11 parser from
 * MakeParser read the result, then checks that exactly one script is left. The times of --wait and
 * --limit go straight into the options by callback, while the script and the dialing directory
 * wait in a ProcommArgs until those checks are passed. ProcommUsage builds the same parser, so the
 * help and the accepted options stay in step.
 */
#include "app/procomm_args.h"

#include <ostream>

#include "app/cli.h"
#include "app/version.h"

namespace app {

namespace {

constexpr std::string_view kProgram = "tally-procomm";

constexpr std::string_view kDescription =
    R"(Runs a Procomm script written by TALLY (.CMD or .ASP) on this host.
SCRIPT is a DOS path through TALLY's drive mapping (TALLY_DATA, TALLY_DRIVE_x)
or a host path; an argument that begins with /f is always the script. Quote
it for the shell: tally-procomm '/fC:\PCPLUS\mmm34.asp'. DIAL looks its entry
up in tally.dir beside the script.)";

constexpr std::string_view kFooter =
    R"(Esc or Ctrl-C hangs up.

Exit codes: 0 the script ended; 1 error (script, line, dialing, capture);
2 usage; 3 the line went down while waiting or sending; 4 the session time
limit ran out; 5 hung up by the user; 128+N hung up after signal N.
See tally-procomm(1).)";

// A number of seconds above 0, else a usage error of the option.
double Seconds(const std::string& option, const std::string& text) {
    try {
        size_t used = 0;
        const double value = std::stod(text, &used);
        // stod stops at the first character it cannot use, so the whole length must have been
        // read: "30s" gives 30 with 2 of 3 characters used and is refused. Text without a number
        // makes stod throw and ends in the same usage error.
        if (used == text.size() && value > 0) return value;
    } catch (...) {
    }
    throw CLI::ValidationError(option, "takes a number of seconds");
}

struct ProcommArgs {
    std::vector<std::string> switched;  // after /f
    std::vector<std::string> alone;     // standing alone
    std::string dialDir;
};

// The parser keeps references to `a` and `options`, so both must outlive the returned object.
std::unique_ptr<CLI::App> MakeParser(ProcommArgs& a, modem::RunnerOptions& options) {
    auto cli = MakeCommandLine(kProgram, kDescription, kVersion,
                               "Usage: tally-procomm [OPTION]... /fSCRIPT");
    cli->footer(std::string(kFooter));
    cli->add_option("--dir", a.dialDir, "Another dialing directory")->type_name("FILE");
    cli->add_option_function<std::string>(
           "--wait",
           [&options](const std::string& v) { options.defaultWaitSeconds = Seconds("--wait", v); },
           "How long a WAITFOR without a time waits (30)")
        ->type_name("SECONDS");
    cli->add_option_function<std::string>(
           "--limit",
           [&options](const std::string& v) {
               options.sessionLimitSeconds = Seconds("--limit", v);
           },
           "The longest session, FOREVER waits included (14400)")
        ->type_name("SECONDS");
    cli->add_option("-f", a.switched, "The script (Procomm's /fSCRIPT)")->type_name("SCRIPT");
    cli->add_option("SCRIPT", a.alone, "The script, without /f")->type_name("SCRIPT");
    // Covers the options MakeCommandLine may have added too. A repeated option then takes its last
    // value: --wait 10 --wait 20 waits 20.
    for (CLI::Option* option : cli->get_options()) {
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }
    // Must follow the loop above: under TakeLast a second script would vanish before
    // ParseProcommArgs could count it.
    cli->get_option("-f")->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    cli->get_option("SCRIPT")->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    return cli;
}

// Procomm's switch as the parser takes it: "/fSCRIPT" and "-FSCRIPT"
// become "-fSCRIPT", "/f" becomes "-f".
std::vector<std::string> WithProcommSwitch(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    bool optionsEnded = false;
    for (const std::string& a : args) {
        // After "--" a host path such as /files/a.cmd stays whole and is read as SCRIPT; before
        // it, the same text would become -f with the value "iles/a.cmd".
        if (a == "--") optionsEnded = true;
        if (!optionsEnded && a.size() >= 2 && (a[0] == '/' || a[0] == '-') &&
            (a[1] == 'f' || a[1] == 'F')) {
            // CLI11 reads a value glued to a short option. A bare "/f" leaves substr(2) empty, so
            // the result is "-f" and the next argument becomes its value.
            out.push_back("-f" + a.substr(2));
        } else {
            out.push_back(a);
        }
    }
    return out;
}

}  // namespace

std::optional<int> ParseProcommArgs(const std::vector<std::string>& args,
                                    modem::RunnerOptions& options, std::ostream& out,
                                    std::ostream& err) {
    ProcommArgs parsed;
    auto cli = MakeParser(parsed, options);
    if (const std::optional<int> code = ParseCommandLine(*cli, WithProcommSwitch(args), out, err)) {
        return code;
    }
    // Joined so that one script after /f and another standing alone count as two.
    std::vector<std::string> scripts = parsed.switched;
    scripts.insert(scripts.end(), parsed.alone.begin(), parsed.alone.end());
    if (scripts.size() > 1) {
        err << UsageErrorText(kProgram, "one script only");
        return kUsageExit;
    }
    // An empty quoted argument arrives as one empty script and counts as none.
    if (scripts.empty() || scripts.front().empty()) {
        err << UsageErrorText(kProgram, "no script given (/fSCRIPT)");
        return kUsageExit;
    }
    options.script = scripts.front();
    if (!parsed.dialDir.empty()) options.dialDir = parsed.dialDir;
    return std::nullopt;
}

std::string ProcommUsage() {
    ProcommArgs unused;
    modem::RunnerOptions options;
    return MakeParser(unused, options)->help();
}

}  // namespace app
