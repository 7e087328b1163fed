// TALLY: the full-screen program.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_guard.h"
#include "app/tally_args.h"
#include "app/version.h"
#include "host/dos_fs.h"
#include "host/exit.h"
#include "host/machine.h"
#include "host/printer.h"
#include "host/settings.h"
#include "host/terminal.h"
#include "services/files.h"
#include "shell/program.h"
#include "shell/startup.h"

namespace {

// Why the terminal cannot be used, or nothing when it can.
const char* TerminalProblem() {
    // The first obstacle found is the one reported. The texts are literals, so the returned
    // pointer stays valid.
    if (::isatty(STDIN_FILENO) != 1) return "standard input is not a terminal";
    if (::isatty(STDOUT_FILENO) != 1) return "standard output is not a terminal";
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') return "TERM is not set";
    if (std::string_view(term) == "dumb") return "TERM is \"dumb\"";
    return nullptr;
}

}  // namespace

namespace {

// The program, run by main under GuardedMain.
int Main(int argc, char** argv) {
    const app::TallyArgs args = app::ParseTallyArgs({argv + 1, argv + argc});
    // Help and version are answered before the error and the terminal check: "tally --bogus
    // --help" prints the help and exits normally, also into a pipe.
    if (args.help) {
        std::cout << app::TallyUsage();
        return host::kExitOk;
    }
    if (args.version) {
        std::cout << "tally " << app::kVersion << '\n';
        return host::kExitOk;
    }
    if (!args.error.empty()) {
        std::cerr << "tally: " << args.error << "\nTry 'tally --help' for more information.\n";
        return app::kTallyUsageError;
    }

    if (const char* problem = TerminalProblem()) {
        std::cerr << "TALLY needs a full-screen terminal: " << problem << ".\n";
        return host::kExitNoTerminal;
    }

    host::Settings settings = host::Settings::FromEnvironment();
    // The option wins over the folder from the environment. A relative name is resolved against
    // the current directory at start-up.
    if (args.dataFolder) settings.dataFolder = std::filesystem::absolute(*args.dataFolder);
    if (std::string problem; !host::PrepareDataFolder(settings.dataFolder, problem)) {
        std::cerr << "tally: data folder: " << problem << '\n';
        return host::kExitFailure;
    }
    // The start-up letters are looked for in what the long options left.
    std::vector<const char*> letters{argv[0]};
    // The list has the shape of argv, with the program name first. The pointers belong to
    // args.letters, which lives unchanged until Main returns.
    for (const std::string& a : args.letters) letters.push_back(a.c_str());

    int exitCode = host::kExitOk;
    std::string message;
    auto fs = host::MakeDosFs(settings);
    // Checked before the machine takes over `fs` and the terminal, so any text goes to ordinary
    // standard output.
    if (int code = services::CheckDosVersion(*fs, std::cout); code != 0) return code;
    try {
        // An exception from building the backend, the printer, the machine or the Program goes to
        // the outer handler and is reported as a failed start.
        host::Machine machine(host::MakeTerminalBackend(settings), std::move(fs),
                              host::MakePrinter(settings));
        // Declared after the machine it refers to, and so destroyed before it.
        auto program = std::make_unique<shell::Program>(machine);
        // Both handlers only note the exit code and the text, because the machine still holds the
        // terminal. When RunTally returns normally, the code stays kExitOk and there is no
        // message.
        try {
            shell::RunTally(*program, shell::CommandLineFromArgs(static_cast<int>(letters.size()),
                                                                 letters.data()));
        } catch (const host::EndProgram& end) {
            exitCode = end.exitCode;
            message = end.message;
        } catch (const std::exception& e) {
            exitCode = host::kExitFailure;
            message = std::string("TALLY stopped: ") + e.what();
        }
        // The machine goes out of scope here: the terminal is restored.
    } catch (const std::exception& e) {
        std::cerr << "TALLY cannot start: " << e.what() << '\n';
        return host::kExitFailure;
    }
    // Printed after the inner scope has closed, on a terminal already restored, so the text stays
    // readable.
    if (!message.empty()) std::cerr << message << '\n';
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    return app::GuardedMain("tally", std::cerr, [&] { return Main(argc, argv); });
}
