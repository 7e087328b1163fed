#include "shell/help_exit.h"

#include "shell/program.h"
#include "shell/screen_io.h"
#include "shell/startup.h"

namespace shell {

void ShowHelpMenu(Program& p) {
    io::TextColours(p);
    io::Paint(p, 28);
    float noLimit = 0;
    io::WaitASec(p, noLimit, p.mainScreen.PendingKey);
}

Step ConfirmExit(Program& p) {
    io::Paint(p, 19);
    float noLimit = 0;
    std::string& key = p.mainScreen.PendingKey;
    io::WaitASec(p, noLimit, key);
    if (key == "y" || key == "Y" || key == "\x1B") Shutdown(p);
    return Step::Restart();
}

}  // namespace shell
