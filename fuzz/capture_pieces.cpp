// libFuzzer target for reading a LOG file in pieces on several threads: the
// files, counters and Esc stop must be those of the straight reader. The
// input is a LOG file; the first byte chooses the output options, the second
// the piece size and the number of threads, the third the table line at
// which Esc is pressed. The files live in memory.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "host/dos_fs.h"
#include "host/mem_fs.h"
#include "quotes/proclogs.h"

namespace {

struct Hooks : quotes::RunHooks {
    int escAt = 0;
    int calls = 0;
    int beeps = 0;
    bool EscPressed() override { return escAt != 0 && ++calls == escAt; }
    void Beep() override { ++beeps; }
};

struct Outcome {
    std::map<std::string, std::string> files;
    int64_t issues = 0, quotes = 0;
    int calls = 0, beeps = 0;
    quotes::InputState end = quotes::InputState::Running;

    bool operator==(const Outcome&) const = default;
};

Outcome Read(host::MemFs& mem, std::string_view log, const quotes::RunOptions& options, int escAt) {
    mem.clear();
    mem.makeFolders("/data/TKR");
    mem.makeFolders("/data/PRN");
    // An earlier TKR file, so that whether an issue's file is new matters.
    mem.putFile("/data/TKR/A.TKR", "earlier\r\n");
    mem.putFile("/data/LOG/IN.LOG", log);
    Outcome out;
    {
        host::MemFs::Installed installed(mem);
        host::DosFs dos({{'C', "/data"}});
        const quotes::OutputPaths paths{"C:\\TKR\\", "C:\\PRN\\"};
        quotes::RunState state;
        Hooks hooks;
        hooks.escAt = escAt;
        quotes::Engine engine{dos, options, paths, state, hooks};
        quotes::ProcessCaptureFile(engine, "C:\\LOG\\IN.LOG");
        out.issues = state.IssueCount;
        out.quotes = state.QuoteCount;
        out.calls = hooks.calls;
        out.beeps = hooks.beeps;
        out.end = state.EndState;
    }
    for (const char* dir : {"/data/TKR", "/data/PRN"}) {
        for (const std::string& name : mem.names(dir)) {
            mem.getFile(std::string(dir) + "/" + name, out.files[std::string(dir) + "/" + name]);
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static host::MemFs mem;
    if (size < 3) return 0;
    const std::string_view log(reinterpret_cast<const char*>(data + 3), size - 3);
    quotes::RunOptions options;
    options.OutputTkr = data[0] & 1;
    options.OutputPrn = data[0] & 2;
    options.LayoutClose = (data[0] >> 2) % 3 == 0;
    options.LayoutHighLowClose = (data[0] >> 2) % 3 == 1;
    options.LayoutVolumeHighLowClose = (data[0] >> 2) % 3 == 2;
    options.LogMarked = true;
    const Outcome straight = Read(mem, log, options, data[2]);
    options.Jobs = 2 + (data[1] & 3);
    options.PieceBytes = 1 + (data[1] >> 2) * 4;
    if (!(Read(mem, log, options, data[2]) == straight)) __builtin_trap();
    return 0;
}
