// libFuzzer target for the journal reader: the input is a TKR folder's
// journal, as a run that died may have left it (cut short, written over,
// crafted). Putting the folder back must never touch a file outside it,
// only ever cut a history back to a prefix of itself, and remove the
// journal once it is done; a record read must read back the same when
// written again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/dos_fs.h"
#include "host/mem_fs.h"
#include "quotes/tkr_journal.h"

namespace {

const std::string kHistory(300, 'h');
const std::string kOutside(300, 'o');

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static host::MemFs mem;
    const std::string_view journal(reinterpret_cast<const char*>(data), size);

    // Every record it holds, written again, reads the same.
    for (size_t at = 0; at < journal.size(); at += quotes::kJournalRecordBytes) {
        std::string name;
        uint64_t bytes = 0;
        if (!quotes::ParseJournalRecord(journal.substr(at, quotes::kJournalRecordBytes), name,
                                        bytes)) {
            continue;
        }
        Check(name.find_first_of("\\:/") == std::string::npos);
        std::string again;
        uint64_t againBytes = 0;
        Check(quotes::ParseJournalRecord(quotes::JournalRecord(name, bytes), again, againBytes));
        Check(again == name && againBytes == bytes);
    }

    mem.clear();
    mem.makeFolders("/data/TKR");
    mem.makeFolders("/data/LOG");
    mem.putFile("/data/TKR/IBM.TKR", kHistory);
    mem.putFile("/data/TKR/TKRJRNL.$$$", journal);
    mem.putFile("/data/OUT.TKR", kOutside);
    mem.putFile("/data/LOG/IBM.TKR", kOutside);
    int16_t code = 0;
    {
        host::MemFs::Installed installed(mem);
        host::DosFs dos({{'C', "/data"}});
        std::string failed;
        code = quotes::RecoverFolder(dos, "C:\\TKR\\", failed);
    }
    std::string content;
    Check(mem.getFile("/data/OUT.TKR", content) && content == kOutside);
    Check(mem.getFile("/data/LOG/IBM.TKR", content) && content == kOutside);
    if (mem.getFile("/data/TKR/IBM.TKR", content)) {
        Check(kHistory.starts_with(content));
    }
    if (code == 0) Check(!mem.getFile("/data/TKR/TKRJRNL.$$$", content));
    return 0;
}
