/*
 * Runs two dialogs that wait for one key and leave it in PendingKey: the menu returns to its
 * caller, the exit question ends the program or yields a Restart step.
 */
#include "shell/help_exit.h"

#include "console/dialog.h"
#include "host/key_codes.h"
#include "shell/program.h"
#include "shell/screen_io.h"
#include "shell/startup.h"

namespace shell {

namespace {
constexpr int kHelpMenu = 28;
constexpr int kExitQuestion = 19;
}  // namespace

// Both wait without a time limit; the closing key stays in PendingKey.
void ShowHelpMenu(Program& p) {
    using namespace console::dialog;
    io::TextColours(p);
    console::RunDialog(p.ui, {Paint(kHelpMenu), WaitASec}, {nullptr, &p.mainScreen.PendingKey});
}

Step ConfirmExit(Program& p) {
    using namespace console::dialog;
    std::string& key = p.mainScreen.PendingKey;
    console::RunDialog(p.ui, {Paint(kExitQuestion), WaitASec}, {nullptr, &key});
    // A refusing key stays in PendingKey until the restart, where ResetDefaults clears it.
    if (key == "y" || key == "Y" || key == std::string(1, host::ch::kEsc)) Shutdown(p);
    return Step::Restart();
}

}  // namespace shell
