/*
 * Runs the script request form over the program's own screen, colours and configuration, and gives
 * it a callback that starts Procomm with the script name the form passes in.
 */
#include "shell/script_command.h"

#include "procomm/caller.h"
#include "procomm/script_request.h"
#include "shell/launch_commands.h"
#include "shell/program.h"

namespace shell {

void RequestScript(Program& p) {
    procomm::ScriptRequestContext context{p.ui,
                                          p.display,
                                          p.startup.HomeDir,
                                          p.startup.ColourDisplay,
                                          p.startup.WaitSeconds,
                                          p.mainScreen.PendingKey,
                                          p.mainScreen.TextFore,
                                          p.mainScreen.TextBack};
    procomm::ScriptRequest(context, p.config, [&p](const std::string& scriptName) {
        // Procomm starts on a cleared screen, as it does from F3.
        p.ui.ClearScreen();
        // Built when the callback runs, not when the form opens, so it is taken from the program
        // as it stands after the form.
        procomm::CallerContext caller = CallerOf(p);
        procomm::getprocomm(caller, scriptName);
    });
}

}  // namespace shell
