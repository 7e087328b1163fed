// The commands that the main screen's keys start. Each is one callback so the
// modules that build them can be plugged in without touching the dispatch;
// what happens after a command (the main screen starting afresh, or the same
// panel again after viewing) is the dispatch's business, not the command's.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace shell {

struct Program;

struct Commands {
    // F2: the configuration screen in normal mode.
    std::function<void(Program&)> configure;
    // F3: Procomm without a script.
    std::function<void(Program&)> procomm;
    // F4: the word processor.
    std::function<void(Program&)> wordProcessor;
    // F5: the script request form.
    std::function<void(Program&)> scriptRequest;
    // F6: the spreadsheet program.
    std::function<void(Program&)> spreadsheet;
    // F7: delete the marked files.
    std::function<void(Program&)> deleteFiles;
    // F8: rename the chosen file; the 13-character name and the panel's kind
    // word ("log", "tkr" or "prn").
    std::function<void(Program&, const std::string& name, std::string_view kindWord)> renameFile;
    // F10: the processing run over the marked files.
    std::function<void(Program&)> processMarkedFiles;
    // Enter: view a file, given its full path (directory + 13-character name).
    std::function<void(Program&, const std::string& path)> viewFile;
};

// The commands as this build has them. Those whose modules are not wired yet
// do nothing, so the key ends the way it always ends (the main screen starts
// afresh, or the panel comes back after viewing).
Commands DefaultCommands();

}  // namespace shell
