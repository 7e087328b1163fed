// A terminal handed to a child program and taken back, for the end-to-end
// check in a real terminal: shows a screen, runs the command line given as a
// child, notes the terminal's modes once it has the terminal again, and ends
// at the next key.
//
//     child_handover REPORT-FILE COMMAND-LINE
#include <termios.h>

#include <fstream>
#include <string_view>

#include "host/child.h"
#include "host/machine.h"
#include "host/terminal.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    host::TerminalBackend terminal(host::TerminalOptions{});
    host::TextScreen screen;
    constexpr std::string_view kText = "BEFORE THE CHILD";
    for (size_t i = 0; i < kText.size(); ++i) {
        screen.put(0, 2, static_cast<int>(i), static_cast<uint8_t>(kText[i]), 0x1E);
    }
    screen.cursor().visible = false;
    terminal.present(screen);

    host::ChildRun run;
    run.commandLine = argv[2];
    run.interpreter = host::kDefaultShell;
    run.title = "TALLY";
    const host::ChildResult result = host::RunChild(terminal, run);

    termios modes{};
    ::tcgetattr(0, &modes);
    std::ofstream(argv[1]) << "started=" << result.started << " exit=" << result.exitCode
                           << " echo=" << ((modes.c_lflag & ECHO) != 0)
                           << " icanon=" << ((modes.c_lflag & ICANON) != 0) << '\n';
    host::Keyboard keyboard;
    while (!terminal.pump(keyboard, 100) && !terminal.inputClosed()) {
    }
    return 0;
}
