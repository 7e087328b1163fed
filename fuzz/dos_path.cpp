// libFuzzer target for the DOS path and short-name resolver over a folder of
// host names that are not 8.3 names. Any DOS path resolves inside the drive's
// folder or not at all; every name a directory search lists resolves back to
// the host entry it stands for; the aliases of any set of host names are
// valid, distinct DOS names that do not depend on the order of the set.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos_fs.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Root() {
    static tally_test::TempDir folder;
    static bool made = false;
    if (!made) {
        const fs::path& r = folder.path();
        for (const char* dir : {"sub dir", "LOG", "Mixed.Case.Folder"})
            fs::create_directory(r / dir);
        for (const char* file :
             {"Long File Name.txt", "readme", "README.TXT", "a.b.c", "x", ".hidden", "LOG/0101.log",
              "LOG/a very long name.log", "sub dir/inner file.dat", "Mixed.Case.Folder/Q",
              "semi;colon", "plus+sign.tkr", "\xc3\x84pfel.prn"}) {
            std::ofstream(r / file) << "x";
        }
        made = true;
    }
    return folder.path();
}

bool Within(const fs::path& p, const fs::path& root) {
    const std::string s = p.lexically_normal().string(), r = root.lexically_normal().string();
    return s == r || (s.size() > r.size() && s.compare(0, r.size(), r) == 0 && s[r.size()] == '/');
}

void Resolve(host::DosFs& dos, std::string_view path) {
    for (bool mayNotExist : {false, true}) {
        fs::path out;
        if (dos.resolve(path, out, mayNotExist) != 0) continue;
        if (!Within(out, Root())) __builtin_trap();
        std::error_code ec;
        if (fs::exists(out, ec) && !Within(fs::canonical(out, ec), fs::canonical(Root()))) {
            __builtin_trap();
        }
    }
}

// Every entry a search of `folder` lists resolves to a host entry in it.
void SearchResolvesBack(host::DosFs& dos, const std::string& folder, std::string_view pattern) {
    if (size_t cut = pattern.find_last_of("\\/:"); cut != std::string_view::npos) {
        pattern.remove_prefix(cut + 1);  // the name part only: the folder is given
    }
    std::unique_ptr<host::DosFs::Search> search;
    host::DirEntry entry;
    std::set<std::string> seen;
    for (int16_t code = dos.findFirst(search, folder + std::string(pattern), 0x16, entry);
         code == 0; code = dos.findNext(search, entry)) {
        if (entry.name == "." || entry.name == "..") continue;
        if (!host::IsShortName(entry.name)) __builtin_trap();
        if (!seen.insert(entry.name).second) __builtin_trap();  // listed twice
        fs::path out;
        if (dos.resolve(folder + entry.name, out) != 0) __builtin_trap();
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(out, ec)) || !Within(out, Root())) __builtin_trap();
    }
}

void Aliases(std::string_view text) {
    std::vector<std::string> names;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '/') {
            if (i > start) names.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    const auto shortNames = host::ShortNames(names);
    if (shortNames.size() != names.size()) __builtin_trap();
    std::set<std::string> distinct(shortNames.begin(), shortNames.end());
    if (distinct.size() != shortNames.size()) __builtin_trap();
    std::vector<std::string> reversed(names.rbegin(), names.rend());
    const auto again = host::ShortNames(reversed);
    for (size_t i = 0; i < names.size(); ++i) {
        if (again[names.size() - 1 - i] != shortNames[i]) __builtin_trap();
    }
    for (const std::string& name : names) {
        const std::string made = host::ShortNameFrom(name);
        if (!made.empty() && !host::IsShortName(made)) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    static host::DosFs dos({{'C', Root()}});  // its folder listings kept, as in a run
    switch (data[0] % 3) {
        case 0:
            Resolve(dos, text);
            break;
        case 1:
            for (const char* folder : {"C:\\", "C:\\LOG\\", "C:\\SUBDIR~1\\"}) {
                SearchResolvesBack(dos, folder, text.empty() ? "*.*" : text.substr(0, 12));
            }
            break;
        default:
            Aliases(text);
    }
    return 0;
}
