/*
 * Hands the main screen's view, delete and rename commands to the file operations. Each function
 * packs the parts of Program that the operation works with, such as the console, startup settings
 * and PendingKey, into a context on its own stack and passes it along with the files concerned. No
 * step comes back from here, so choosing what happens next is left to the caller.
 */
#include "shell/file_commands.h"

#include <array>

#include "fileops/filer.h"
#include "fileops/read.h"
#include "shell/main_screen.h"
#include "shell/program.h"

namespace shell {

void ViewFile(Program& p, const std::string& path) {
    // Only blanks at the end are cut, so "A B  " becomes "A B"; a path of blanks alone becomes an
    // empty string.
    const size_t end = path.find_last_not_of(' ');
    const std::string trimmed = end == std::string::npos ? std::string() : path.substr(0, end + 1);
    fileops::ViewerContext viewer{p.ui, p.lineStore, p.startup.ColourDisplay,
                                  p.startup.DevEnvironment, p.mainScreen.PendingKey};
    int32_t budget = 0;
    fileops::READ(viewer, trimmed, budget);
}

void DeleteMarkedFiles(Program& p) {
    auto panel = [&p](PanelKind kind, const std::string& directory) {
        const FileList& list = p.list(kind);
        return fileops::PanelFiles{directory, list.names, list.marks, list.count};
    };
    const std::array<fileops::PanelFiles, kPanelKinds> panels{panel(PanelLog, p.config.logPath),
                                                              panel(PanelTkr, p.config.tkrPath),
                                                              panel(PanelPrn, p.config.prnPath)};
    fileops::FilerContext filer{p.ui, p.startup.ColourDisplay, p.startup.WaitSeconds,
                                p.mainScreen.PendingKey};
    // Deletion gets the redraw of the three panels as a callback, so the file operations need no
    // knowledge of their boxes on the screen.
    fileops::DeleteFiles(filer, panels, [&p] {
        RedrawPanel(p, PanelLog);
        RedrawPanel(p, PanelTkr);
        RedrawPanel(p, PanelPrn);
    });
}

void RenameChosenFile(Program& p, const std::string& name, std::string_view kindWord) {
    fileops::FilerContext filer{p.ui, p.startup.ColourDisplay, p.startup.WaitSeconds,
                                p.mainScreen.PendingKey};
    const fileops::KindDirectories directories{p.config.logPath, p.config.tkrPath,
                                               p.config.prnPath};
    std::string chosen = name;  // the renamer cuts it to its base name
    fileops::Renamer(filer, p.display, directories, kindWord, chosen);
}

}  // namespace shell
