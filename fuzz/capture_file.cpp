// libFuzzer target for ProcessCaptureFile: the input is a LOG file. The first
// byte chooses the output options, the second the table line at which Esc is
// pressed. Output files must stay inside their directories.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/dos_fs.h"
#include "quotes/proclogs.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Hooks : quotes::RunHooks {
    int escAt = 0;
    int calls = 0;
    bool EscPressed() override { return escAt != 0 && ++calls == escAt; }
};

void Reset(const fs::path& root) {
    std::error_code ec;
    for (const char* dir : {"TKR", "PRN", "LOG"}) {
        fs::remove_all(root / dir, ec);
        fs::create_directory(root / dir, ec);
    }
}

// Only the three directories may be in the folder, and only files in them.
void CheckContainment(const fs::path& root) {
    for (const auto& entry : fs::directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        if (name != "TKR" && name != "PRN" && name != "LOG") __builtin_trap();
        for (const auto& inner : fs::directory_iterator(entry.path())) {
            if (!inner.is_regular_file()) __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tally_test::TempDir folder;
    if (size < 2) return 0;
    Reset(folder.path());
    {
        std::ofstream out(folder.path() / "LOG" / "IN.LOG", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data + 2), static_cast<std::streamsize>(size - 2));
    }
    host::DosFs dos({{'C', folder.path()}});
    quotes::RunOptions options;
    options.OutputTkr = data[0] & 1;
    options.OutputPrn = data[0] & 2;
    options.LayoutClose = (data[0] >> 2) % 3 == 0;
    options.LayoutHighLowClose = (data[0] >> 2) % 3 == 1;
    options.LayoutVolumeHighLowClose = (data[0] >> 2) % 3 == 2;
    options.LogMarked = !(data[0] & 64);
    options.TkrMarked = data[0] & 128;
    const quotes::OutputPaths paths{"C:\\TKR\\", "C:\\PRN\\"};
    quotes::RunState state;
    Hooks hooks;
    hooks.escAt = data[1];
    quotes::Engine engine{dos, options, paths, state, hooks};
    quotes::ProcessCaptureFile(engine, "C:\\LOG\\IN.LOG");
    // The same file read back as a TKR file.
    if (options.OutputTkr) {
        for (const auto& entry : fs::directory_iterator(folder.path() / "TKR")) {
            quotes::RunOptions again = options;
            again.OutputTkr = false;
            state.EndState = quotes::InputState::Running;
            quotes::Engine back{dos, again, paths, state, hooks};
            quotes::ProcessCaptureFile(back, "C:\\TKR\\" + entry.path().filename().string());
            break;
        }
    }
    CheckContainment(folder.path());
    return 0;
}
