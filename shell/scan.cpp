#include "shell/scan.h"

#include <array>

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

// Stored screens of the dialogs.
constexpr int kMessageFrame = 11;
constexpr int kDriveNotResponding = 2;
constexpr int kTooManyFiles = 13;

void UnreadableDirectory(Program& p) {
    io::ShadowOff(p);
    io::Paint(p, kMessageFrame);
    io::Paint(p, kDriveNotResponding);
    io::ShadowOn(p);
    AlertTone(p);
    const char answer = io::WaitChar(p);
    if (answer == 'a' || answer == 'A') Shutdown(p);  // clears the screen and ends the program
    p.mainScreen.DirRetry = true;
}

void TooManyFiles(Program& p) {
    AlertTone(p);
    io::Paint(p, kMessageFrame);
    io::ShadowOff(p);
    io::Paint(p, kTooManyFiles);
    io::WaitChar(p);
    io::ShadowOn(p);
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
    const std::string message = "Error" + ConsoleNumber(result) + " returned by directory routine.";
    io::Print(p, message);
    throw host::EndProgram{1, message};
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
