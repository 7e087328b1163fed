#include "shell/commands.h"

#include "shell/config_command.h"
#include "shell/file_commands.h"
#include "shell/launch_commands.h"
#include "shell/process_run.h"

namespace shell {

namespace {

// The commands whose modules are not wired into this build yet. Each does
// nothing; the dispatch then ends the key the way it always ends.
void ScriptRequestNotWired(Program&) {}

}  // namespace

Commands DefaultCommands() {
    Commands c;
    c.configure = RunConfigScreen;
    c.procomm = StartProcomm;
    c.wordProcessor = StartWordProcessor;
    c.scriptRequest = ScriptRequestNotWired;
    c.spreadsheet = StartSpreadsheet;
    c.deleteFiles = DeleteMarkedFiles;
    c.renameFile = RenameChosenFile;
    c.processMarkedFiles = ProcessMarkedFiles;
    c.viewFile = ViewFile;
    return c;
}

}  // namespace shell
