#include "shell/file_commands.h"

#include <array>

#include "fileops/filer.h"
#include "fileops/read.h"
#include "quotes/store_gate.h"
#include "services/text.h"
#include "shell/main_screen.h"
#include "shell/process_run.h"
#include "shell/program.h"

namespace shell {

void ViewFile(Program& p, const std::string& path) {
    const std::string trimmed(services::TrimTrailing(path));
    fileops::ViewerContext viewer{p.ui, p.lineStore, p.startup.ColourDisplay,
                                  p.startup.DevEnvironment, p.mainScreen.PendingKey};
    int32_t budget = 0;
    fileops::READ(viewer, trimmed, budget);
}

namespace {

// TKR files are deleted and renamed through the store's gate: their folder
// locked (a run writing there refuses the command, told on row 25) and put
// back after a run that died in it. False when the command is not to go on.
bool TakeTkrFolder(Program& p, quotes::StoreGate& gate) {
    std::string failed;
    bool recovering = false;
    const int16_t code = gate.take(p.config.tkrPath, failed, recovering);
    if (code == 0) return true;
    if (code == host::dos::kSharingViolation) {
        ShowFileError(p, p.config.tkrPath, code, quotes::FileAction::Lock);
        return false;
    }
    if (recovering) {
        ShowFileError(p, failed, code, quotes::FileAction::Write);
        return false;
    }
    // A folder that cannot be locked is met by the command itself.
    return true;
}

bool AnyMarked(const FileList& list) {
    for (int i = 1; i <= list.count; ++i) {
        if (list.marks[static_cast<size_t>(i)] != 0) return true;
    }
    return false;
}

}  // namespace

void DeleteMarkedFiles(Program& p) {
    quotes::StoreGate gate(p.machine.fs());
    if (AnyMarked(p.list(PanelTkr)) && !TakeTkrFolder(p, gate)) return;
    auto panel = [&p](PanelKind kind, const std::string& directory) {
        const FileList& list = p.list(kind);
        return fileops::PanelFiles{directory, list.names, list.marks, list.count};
    };
    const std::array<fileops::PanelFiles, kPanelKinds> panels{panel(PanelLog, p.config.logPath),
                                                              panel(PanelTkr, p.config.tkrPath),
                                                              panel(PanelPrn, p.config.prnPath)};
    fileops::FilerContext filer{p.ui, p.startup.ColourDisplay, p.startup.WaitSeconds,
                                p.mainScreen.PendingKey};
    fileops::DeleteFiles(filer, panels, [&p] {
        RedrawPanel(p, PanelLog);
        RedrawPanel(p, PanelTkr);
        RedrawPanel(p, PanelPrn);
    });
}

void RenameChosenFile(Program& p, const std::string& name, std::string_view kindWord) {
    fileops::FilerContext filer{p.ui, p.startup.ColourDisplay, p.startup.WaitSeconds,
                                p.mainScreen.PendingKey};
    quotes::StoreGate gate(p.machine.fs());
    if (kindWord == "tkr" && !TakeTkrFolder(p, gate)) return;
    const fileops::KindDirectories directories{p.config.logPath, p.config.tkrPath,
                                               p.config.prnPath};
    std::string chosen = name;  // the renamer cuts it to its base name
    fileops::Renamer(filer, p.display, directories, kindWord, chosen);
}

}  // namespace shell
