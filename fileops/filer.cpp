#include "fileops/filer.h"

#include "console/ui.h"
#include "host/machine.h"
#include "services/files.h"
#include "services/text.h"

namespace fileops {

namespace {

constexpr float kMessageSeconds = 4;
constexpr int kLimitScreen = 12;
constexpr int kConfirmScreen = 23;
constexpr int kSureScreen = 24;
constexpr int kNoneScreen = 27;

constexpr int kBoxRows = 9;
constexpr int16_t kBoxTop = 8;
constexpr int16_t kBoxLeft = 21;
constexpr int16_t kBoxColumnWidth = 14;
constexpr int16_t kColourName = 0x0F, kMonoName = 0x07;

bool IsYes(const std::string& key) { return key == "Y" || key == "y"; }

}  // namespace

std::vector<DeleteEntry> CollectMarked(std::span<const PanelFiles> panels, bool& overflow) {
    std::vector<DeleteEntry> list;
    overflow = false;
    for (const PanelFiles& panel : panels) {
        for (int i = 1; i <= panel.count && i < static_cast<int>(panel.names.size()) &&
                        i < static_cast<int>(panel.marks.size());
             ++i) {
            if (panel.marks[i] != 1) continue;
            if (static_cast<int>(list.size()) == kDeleteMax) {
                overflow = true;
                return list;
            }
            list.push_back({panel.directory, std::string(services::TrimTrailing(panel.names[i]))});
        }
    }
    return list;
}

Cell DeleteCell(int n) {
    // Fills a column downwards before starting the next: entry 9 is at row 16, column 21, entry 10
    // at row 8, column 35, and entry 27 at row 16, column 49.
    return {static_cast<int16_t>(kBoxTop + (n - 1) % kBoxRows),
            static_cast<int16_t>(kBoxLeft + kBoxColumnWidth * ((n - 1) / kBoxRows))};
}

void DeleteFiles(FilerContext& filer, std::span<const PanelFiles> panels,
                 const std::function<void()>& redrawPanels) {
    console::Ui& ui = filer.ui;
    filer.waitSeconds = kMessageSeconds;

    bool overflow = false;
    const std::vector<DeleteEntry> list = CollectMarked(panels, overflow);
    // Too many marks only bring a warning; the first 27 are still offered below.
    if (overflow) {
        ui.Buzz();
        ui.Paint(kLimitScreen);
        ui.WaitASec(filer.waitSeconds, filer.pendingKey);
        ui.WaitKey();
    }

    if (redrawPanels) redrawPanels();

    if (list.empty()) {
        ui.Paint(kNoneScreen);
        ui.Beep();
        ui.WaitASec(filer.waitSeconds, filer.pendingKey);
        ui.FlushKeys();
        return;
    }

    ui.Paint(kConfirmScreen);
    const int16_t attr = filer.colourDisplay ? kColourName : kMonoName;
    for (size_t i = 0; i < list.size(); ++i) {
        const Cell cell = DeleteCell(static_cast<int>(i) + 1);
        ui.Write(cell.row, cell.col, list[i].name, attr);
    }
    if (!IsYes(ui.WaitKey())) return;

    ui.Buzz();
    ui.Paint(kSureScreen);
    if (!IsYes(ui.WaitKey())) return;

    for (const DeleteEntry& entry : list) {
        int16_t result = 0;
        services::DeleteFile(ui.machine(), entry.directory + entry.name, result);
        // Files deleted before the failure stay deleted, and the rest of the list is not tried.
        if (result != 0) {
            ui.Beep();
            return;
        }
    }
}

}  // namespace fileops
