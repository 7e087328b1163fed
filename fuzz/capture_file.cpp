// libFuzzer target for ProcessCaptureFile: the input is a LOG file. The first
// byte chooses the output options, the second the table line at which Esc is
// pressed. Output files must stay inside their directories, and nothing but
// TKR and PRN files may be left in them. The files live in memory.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/dos_fs.h"
#include "host/mem_fs.h"
#include "quotes/proclogs.h"

namespace {

struct Hooks : quotes::RunHooks {
    int escAt = 0;
    int calls = 0;
    bool EscPressed() override { return escAt != 0 && ++calls == escAt; }
};

// Only the three folders may be in the data folder, only files in them, and
// no temporary or journal left behind.
void CheckContainment(const host::MemFs& mem) {
    for (const std::string& name : mem.names("/data")) {
        if (name != "TKR" && name != "PRN" && name != "LOG") __builtin_trap();
        for (const std::string& inner : mem.names("/data/" + name)) {
            std::string content;
            if (!mem.getFile("/data/" + name + "/" + inner, content)) __builtin_trap();
            if (name != "LOG" && !inner.ends_with("." + name)) __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static host::MemFs mem;
    if (size < 2) return 0;
    mem.clear();
    mem.makeFolders("/data/TKR");
    mem.makeFolders("/data/PRN");
    mem.putFile("/data/LOG/IN.LOG",
                std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
    host::MemFs::Installed installed(mem);
    host::DosFs dos({{'C', "/data"}});
    quotes::RunOptions options;
    options.OutputTkr = data[0] & 1;
    options.OutputPrn = data[0] & 2;
    options.LayoutClose = (data[0] >> 2) % 3 == 0;
    options.LayoutHighLowClose = (data[0] >> 2) % 3 == 1;
    options.LayoutVolumeHighLowClose = (data[0] >> 2) % 3 == 2;
    options.LogMarked = !(data[0] & 64);
    options.TkrMarked = data[0] & 128;
    const quotes::OutputPaths paths{"C:\\TKR\\", "C:\\PRN\\"};
    {
        quotes::RunState state;
        Hooks hooks;
        hooks.escAt = data[1];
        // Written as a processing run writes: through the output folders
        // held for it, with the run's journal.
        host::OutputFolders folders(dos);
        folders.hold(paths.tkrPath);
        folders.hold(paths.prnPath);
        quotes::TkrJournal journal;
        quotes::Engine engine{dos, options, paths, state, hooks, &journal, &folders};
        quotes::ProcessCaptureFile(engine, "C:\\LOG\\IN.LOG");
        journal.close();
        // The same file read back as a TKR file.
        if (options.OutputTkr) {
            for (const std::string& name : mem.names("/data/TKR")) {
                quotes::RunOptions again = options;
                again.OutputTkr = false;
                state.EndState = quotes::InputState::Running;
                quotes::Engine back{dos, again, paths, state, hooks};
                quotes::ProcessCaptureFile(back, "C:\\TKR\\" + name);
                break;
            }
        }
    }
    CheckContainment(mem);
    if (mem.openFiles() != 0) __builtin_trap();  // every file closed
    return 0;
}
