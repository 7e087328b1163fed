/*
 * Starts three outside programs through the launcher, each with a fresh context built from Program
 * by CallerOf.
 */
#include "shell/launch_commands.h"

#include "shell/main_screen.h"
#include "shell/program.h"

namespace shell {

// The reset callback captures p by reference, so the context must not outlive the Program it was
// built from.
procomm::CallerContext CallerOf(Program& p) {
    return {p.ui,
            p.config,
            p.shell,
            p.startup.ShellOption,
            p.startup.WaitSeconds,
            p.mainScreen.PendingKey,
            [&p] { ResetDefaults(p); }};
}

void StartProcomm(Program& p) {
    procomm::CallerContext caller = CallerOf(p);
    procomm::getprocomm(caller, "");
}

void StartWordProcessor(Program& p) {
    procomm::CallerContext caller = CallerOf(p);
    procomm::getwordprocessor(caller);
}

void StartSpreadsheet(Program& p) {
    procomm::CallerContext caller = CallerOf(p);
    procomm::getspreadsheet(caller);
}

}  // namespace shell
