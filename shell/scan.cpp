#include "shell/scan.h"

#include <array>

#include "console/dialog.h"
#include "host/dos_fs.h"
#include "host/exit.h"
#include "shell/main_screen.h"
#include "shell/options.h"
#include "shell/program.h"
#include "shell/screen_io.h"
#include "shell/sort_names.h"
#include "shell/startup.h"

namespace shell {

namespace {

struct PanelSource {
    PanelKind kind;
    std::string procomm::Config::*dir;
    const char* mask;
};

constexpr std::array<PanelSource, kPanelKinds> kSources = {{
    {PanelLog, &procomm::Config::logPath, "*.LOG"},
    {PanelTkr, &procomm::Config::tkrPath, "*.TKR"},
    {PanelPrn, &procomm::Config::prnPath, "*.PRN"},
}};

// Stored screens of the dialogs (inside the message frame, screen 11).
constexpr int kDriveNotResponding = 2;
constexpr int kTooManyFiles = 13;

// The unreadable directory: the frame and the message without a shadow, the shadow
// back on, the tone, one character.
void UnreadableDirectory(Program& p) {
    using namespace console::dialog;
    const char answer =
        console::RunDialog(p.ui, {ShadowOff, Paint(console::kMessageFrame),
                                  Paint(kDriveNotResponding), ShadowOn, AlertTone, WaitChar});
    if (console::IsAbort(answer)) Shutdown(p);  // clears the screen and ends the program
    p.mainScreen.DirRetry = true;
}

// The 100-file notice: the tone first, the frame with its shadow, the notice
// without, one character, the shadow back on.
void TooManyFiles(Program& p) {
    using namespace console::dialog;
    console::RunDialog(p.ui, {AlertTone, Paint(console::kMessageFrame), ShadowOff,
                              Paint(kTooManyFiles), WaitChar, ShadowOn});
    RepaintMainScreen(p);
}

}  // namespace

void ScanDirectory(Program& p, const std::string& pattern, int16_t& count, int16_t attrMask) {
    std::string* names = p.scanBuffer.data();
    int16_t n = 0;
    std::string name;
    int16_t result = io::FindFile(p, pattern, attrMask, 1, name);
    while (result == host::dos::kOk) {
        if (name.find("..") == std::string::npos) {
            if (n == MaxFiles) {
                TooManyFiles(p);
                count = MaxFiles;
                SortNames(count, names);
                return;
            }
            ++n;
            names[n] = name;
        }
        result = io::FindFile(p, pattern, attrMask, 2, name);
    }
    // A search that matches nothing may end with "file not found" as well as
    // with "no more files": both are an empty directory.
    if (result == host::dos::kNoMoreFiles || result == host::dos::kFileNotFound) {
        count = n;
        if (n >= 1) SortNames(n, names);
        return;
    }
    if (result == host::dos::kPathNotFound) {
        UnreadableDirectory(p);
        return;
    }
    const std::string message =
        "Error" + console::ConsoleNumber(result) + " returned by directory routine.";
    p.ui.Print(message);
    throw host::EndProgram{host::kExitFailure, message};
}

bool LoadPanels(Program& p) {
    // Lists not yet read count as empty, so that a repaint in the middle of
    // the searches never shows names of an earlier scan.
    for (FileList& list : p.lists) list.count = 0;
    for (const PanelSource& source : kSources) {
        FileList& list = p.list(source.kind);
        list.count = 0;
        int16_t count = 0;
        ScanDirectory(p, p.config.*source.dir + source.mask, count, 0);
        if (p.mainScreen.DirRetry) return false;
        for (int i = 1; i <= count; ++i) {
            std::string padded(kNameWidth, ' ');
            const std::string& found = p.scanBuffer[static_cast<size_t>(i)];
            padded.replace(0, std::min(found.size(), static_cast<size_t>(kNameWidth)),
                           found.substr(0, kNameWidth));
            list.names[static_cast<size_t>(i)] = padded;
        }
        list.count = count;
    }
    return true;
}

}  // namespace shell
