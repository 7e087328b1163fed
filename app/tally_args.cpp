/*
 * Sorts the arguments of tally in one pass into a TallyArgs: the help and version flags, the data
 * folder, and the leftover arguments in which the start-up letters are looked for later. It prints
 * nothing and does not stop at an error, but stores the text, so the caller decides whether help
 * or the error comes first.
 */
#include "app/tally_args.h"

#include <string_view>

namespace app {

TallyArgs ParseTallyArgs(const std::vector<std::string>& args) {
    TallyArgs parsed;
    bool optionsEnded = false;
    // Keeps the first error: "--x --y" reports --x, and the later one is dropped.
    auto fail = [&](std::string text) {
        if (parsed.error.empty()) parsed.error = std::move(text);
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // -h and -V count as whole arguments only: in any other text their
        // letters are as good as any other.
        if (!optionsEnded && (a == "-h" || a == "-V")) {
            (a == "-h" ? parsed.help : parsed.version) = true;
            continue;
        }
        // Anything without a leading "--", even an unknown "-x", is no error here but goes to the
        // letters.
        if (optionsEnded || !a.starts_with("--")) {
            parsed.letters.push_back(a);
            continue;
        }
        const size_t equals = a.find('=');
        // Without '=' find gives npos and the name is the whole argument; "--data=DIR" gives
        // "--data".
        const std::string_view name = std::string_view(a).substr(0, equals);
        if (a == "--") {
            optionsEnded = true;
        } else if (a == "--help") {
            parsed.help = true;
        } else if (a == "--version") {
            parsed.version = true;
        } else if (name == "--data") {
            std::string folder;
            if (equals != std::string::npos) {
                folder = a.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                // Takes the next argument whatever it looks like, and the increment keeps the loop
                // from reading it again: "--data --help" names a folder called --help.
                folder = args[++i];
            }
            // Catches both "--data=" and a "--data" at the end of the line.
            if (folder.empty()) {
                fail("option --data requires an argument");
            } else {
                parsed.dataFolder = folder;
            }
        } else if (equals != std::string::npos && (name == "--help" || name == "--version")) {
            // "--help=x" differs from "--help" above, so it lands here rather than among the
            // unknown options.
            fail("option " + std::string(name) + " takes no argument");
        } else {
            fail("unknown option " + std::string(name));
        }
    }
    return parsed;
}

std::string TallyUsage() {
    return R"(Usage: tally [--data DIR] [--] [/C] [/S] [/F]
       tally -h|--help | -V|--version

The full-screen historical price tool for an 80 x 25 terminal: file panels of
LOG, TKR and PRN files, the processing run (F10), the configuration screen.

  --data DIR     the data folder (drive C:); else TALLY_DATA, else
                 $XDG_DATA_HOME/tally (~/.local/share/tally). A folder that
                 is not there is created with LOG, TKR and PRN folders in it.
  -h, --help     this text (-h only as an argument of its own)
  -V, --version  the version (-V only as an argument of its own)
  --             the end of the options: the rest is start-up letters only

Start-up letters, anywhere in the rest of the command line, in either case:
  C  the configuration screen first
  S  snow-free screen writes
  F  outside programs through the command interpreter

Exit codes: 0 normal end; 1 the configuration file or a folder cannot be
used; 2 a usage error (an unknown option beginning with --); 3 no terminal
that can be used; 128 + N stopped by signal N. See tally(1).
)";
}

}  // namespace app
