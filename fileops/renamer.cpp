// FILER, F8: renaming the file under a panel's cursor in the rename box.
#include <string>

#include "console/helpers.h"
#include "console/keys.h"
#include "console/strinp.h"
#include "console/ui.h"
#include "fileops/filer.h"
#include "host/dos_name.h"
#include "host/machine.h"
#include "services/files.h"

namespace fileops {

namespace {

constexpr int kRenameScreen = 30;

// The form's colours (colour numbers): bright white on blue, grey on blue on
// a monochrome display.
constexpr int16_t kColourFore = 15, kMonoFore = 7, kFormBack = 1;

// The old name after "Old name:", the new one in the field after "New name:"
// with the extension right behind the field.
constexpr int16_t kOldRow = 11, kOldCol = 36;
constexpr int16_t kNewRow = 13, kNewCol = 36;
constexpr int16_t kExtensionCol = 44;
constexpr const char* kNewNameMask = "????????";

struct Kind {
    std::string_view word;
    std::string_view extension;
    std::string_view KindDirectories::*directory;
};
constexpr Kind kKinds[] = {
    {"log", "LOG", &KindDirectories::log},
    {"tkr", "TKR", &KindDirectories::tkr},
    {"prn", "PRN", &KindDirectories::prn},
};

const Kind* FindKind(std::string_view word) {
    for (const Kind& kind : kKinds)
        if (kind.word == word) return &kind;
    return nullptr;
}

// Esc and F2 leave the file alone; Enter, F10 and every other key that ends
// the field rename it. (Testing only for a last character "<" would catch F2
// but let Esc, character 27, rename.)
bool LeavesAlone(const std::string& key) {
    return key == std::string(1, console::ch::kEsc) ||
           (console::IsExtended(key) && console::KeyScan(key) == console::FunctionKey(2));
}

}  // namespace

bool IsNewBaseName(std::string_view base, std::string_view extension) {
    // With an extension of its own, the name is a short name only when the
    // base is one without a dot: "." and ".." fail as "..LOG" and "...LOG".
    std::string name(base);
    name += '.';
    name += extension;
    return host::IsShortName(name);
}

void Renamer(FilerContext& filer, const console::DisplayParams& shapes,
             const KindDirectories& directories, std::string_view kindWord, std::string& name) {
    const Kind* kind = FindKind(kindWord);
    if (kind == nullptr) return;
    console::Ui& ui = filer.ui;
    const std::string directory(directories.*kind->directory);
    const std::string extension = "." + std::string(kind->extension);

    name = name.substr(0, name.find('.'));

    ui.Paint(kRenameScreen);
    ui.Colour(filer.colourDisplay ? kColourFore : kMonoFore, kFormBack);
    ui.Locate(kOldRow, kOldCol);
    ui.Print(name + extension);
    ui.Locate(kNewRow, kExtensionCol);
    ui.Print(extension);
    ui.Locate(kNewRow, kNewCol);

    std::string newName;
    std::string mask = kNewNameMask;
    int16_t cursor = 1;
    std::string exitKey;
    console::STRINP(ui.machine(), newName, mask, cursor, shapes, exitKey, 0, false,
                    console::AttributeOf(ui.colours()));
    if (LeavesAlone(exitKey)) return;

    // The new name is joined to the directory as it stands, so one that is
    // no DOS name ("..\X", "C:X", "*") could take the file out of its
    // directory or match others: DOS's answer to such a name stands for it.
    int16_t result = kRenameInvalidName;
    if (IsNewBaseName(newName, kind->extension))
        services::RenameFile(ui.machine(), directory + name + extension,
                             directory + newName + extension, result);
    if (result == 0) return;

    ui.Beep();
    ui.Print("Error " + console::ConsoleNumber(result) + " returned by rountine Renamer.");
    filer.pendingKey = ui.WaitAnyKey();
}

}  // namespace fileops
