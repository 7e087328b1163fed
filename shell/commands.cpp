/*
 * Fills all nine callbacks with the functions of the command modules; as none stays empty, the
 * dispatch can call them unchecked, where an empty std::function would throw.
 */
#include "shell/commands.h"

#include "shell/config_command.h"
#include "shell/file_commands.h"
#include "shell/launch_commands.h"
#include "shell/process_run.h"
#include "shell/script_command.h"

namespace shell {

Commands DefaultCommands() {
    Commands c;
    c.configure = RunConfigScreen;
    c.procomm = StartProcomm;
    c.wordProcessor = StartWordProcessor;
    c.scriptRequest = RequestScript;
    c.spreadsheet = StartSpreadsheet;
    c.deleteFiles = DeleteMarkedFiles;
    c.renameFile = RenameChosenFile;
    c.processMarkedFiles = ProcessMarkedFiles;
    c.viewFile = ViewFile;
    return c;
}

}  // namespace shell
