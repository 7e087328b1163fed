// Settings from the environment.
#include "host/settings.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace host {

namespace fs = std::filesystem;

namespace {

// A variable that is set and not empty.
const char* NonEmpty(const char* name) {
    const char* v = std::getenv(name);
    return (v != nullptr && *v != '\0') ? v : nullptr;
}

fs::path Absolute(const char* value) {
    std::error_code ec;
    fs::path p = fs::absolute(value, ec);
    return ec ? fs::path(value) : p;
}

// The home directory as the program keeps directories: "D:\TKR\" (upper
// case, backslashes, a trailing backslash). Anything that does not start with
// a drive letter, colon and backslash is not a DOS directory: the default.
std::string HomeFromSetting(std::string_view value) {
    std::string dir(value);
    for (char& c : dir) {
        if (c == '/') c = '\\';
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    if (dir.size() < 3 || dir[0] < 'A' || dir[0] > 'Z' || dir[1] != ':' || dir[2] != '\\') {
        return "C:\\";
    }
    if (dir.back() != '\\') dir += '\\';
    return dir;
}

}  // namespace

fs::path DefaultDataFolder() {
    // Relative values are not valid in the XDG scheme and are ignored.
    if (const char* xdg = NonEmpty("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        return fs::path(xdg) / "tally";
    }
    if (const char* home = NonEmpty("HOME")) return fs::path(home) / ".local" / "share" / "tally";
    return {};
}

bool PrepareDataFolder(const fs::path& folder, std::string& problem) {
    std::error_code ec;
    if (fs::exists(folder, ec)) {
        if (fs::is_directory(folder, ec)) return true;
        problem = folder.string() + ": not a folder";
        return false;
    }
    for (const char* sub : {"LOG", "TKR", "PRN"}) {
        fs::create_directories(folder / sub, ec);
        if (ec) {
            problem = "cannot create " + (folder / sub).string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

Settings Settings::FromEnvironment() {
    Settings s;
    if (const char* data = NonEmpty("TALLY_DATA")) {
        s.dataFolder = Absolute(data);
    } else if (fs::path folder = DefaultDataFolder(); !folder.empty()) {
        s.dataFolder = folder;
    } else {
        std::error_code ec;
        s.dataFolder = fs::current_path(ec);
    }
    // C: is the data folder; the other letters may each name a folder.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (letter == 'C') continue;
        std::string name = std::string("TALLY_DRIVE_") + letter;
        if (const char* root = NonEmpty(name.c_str())) s.drives[letter] = Absolute(root);
    }
    if (const char* printer = NonEmpty("TALLY_PRINTER")) s.printer = printer;
    const char* mono = NonEmpty("TALLY_MONO");
    s.mono = (mono != nullptr && std::string_view(mono) != "0") || NonEmpty("NO_COLOR") != nullptr;
    const char* home = NonEmpty("TALLY_HOME");
    s.homeDir = home ? HomeFromSetting(home) : "C:\\";
    return s;
}

}  // namespace host
