// TALLY: the full-screen program.
#include <cstdio>
#include <exception>
#include <iostream>

#include "host/dos_fs.h"
#include "host/exit.h"
#include "host/machine.h"
#include "host/printer.h"
#include "host/settings.h"
#include "host/terminal.h"
#include "services/files.h"
#include "shell/program.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    const host::Settings settings = host::Settings::FromEnvironment();
    int exitCode = 0;
    std::string message;
    auto fs = host::MakeDosFs(settings);
    if (int code = services::CheckDosVersion(*fs, std::cout); code != 0) return code;
    try {
        host::Machine machine(host::MakeTerminalBackend(settings), std::move(fs),
                              host::MakePrinter(settings));
        auto program = std::make_unique<shell::Program>(machine);
        try {
            shell::RunTally(*program, shell::CommandLineFromArgs(argc, argv));
        } catch (const host::EndProgram& end) {
            exitCode = end.exitCode;
            message = end.message;
        } catch (const std::exception& e) {
            exitCode = 1;
            message = std::string("TALLY stopped: ") + e.what();
        }
        // The machine goes out of scope here: the terminal is restored.
    } catch (const std::exception& e) {
        std::cerr << "TALLY cannot start: " << e.what() << '\n';
        return 1;
    }
    if (!message.empty()) std::cerr << message << '\n';
    return exitCode;
}
