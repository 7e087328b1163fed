/*
 * Bundles parts of the program's state into a context and runs the configuration screen in the
 * mode given by ConfigureOption.
 */
#include "shell/config_command.h"

#include "procomm/config_screen.h"
#include "shell/program.h"

namespace shell {

void RunConfigScreen(Program& p) {
    procomm::ConfigScreenContext screen{p.ui, p.display, p.startup.HomeDir,
                                        p.startup.startAttribute};
    procomm::ConfigScreen(screen, p.config, p.startup.ConfigureOption);
}

}  // namespace shell
