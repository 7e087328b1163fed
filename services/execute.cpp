// The execution service over the child layer of the host.
#include "services/execute.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "host/child.h"

extern char** environ;

namespace services {

namespace fs = std::filesystem;

namespace {

// Without a NUL the whole text counts. The result is a view into the caller's text, so it must not
// outlive it.
std::string_view CutAtNul(std::string_view s) {
    size_t nul = s.find('\0');
    return nul == std::string_view::npos ? s : s.substr(0, nul);
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Why the interpreter did not start, as DOS EXEC would say it.
int16_t ExecError(int err) {
    // Maps the host's errno to an EXEC code. A cause not listed here, ENOEXEC for one, comes out
    // as kBadFormat.
    switch (err) {
        case ENOENT:
            return exec::kFileNotFound;
        case ENOTDIR:
            return exec::kPathNotFound;
        case EACCES:
        case EPERM:
            return exec::kAccessDenied;
        case ENOMEM:
        case EAGAIN:
            return exec::kNotEnoughMemory;
        case E2BIG:
            return exec::kBadEnvironment;
        default:
            return exec::kBadFormat;
    }
}

// The text of a tail in DOS form: the length byte says how much follows; a
// carriage return ends it sooner.
std::string_view TailText(std::string_view tail) {
    if (tail.empty()) return {};
    // The cast keeps a length byte above 127 from turning negative. A length larger than what
    // follows is harmless, since substr stops at the end of the tail; with no carriage return,
    // find gives npos and the text stays whole.
    std::string_view text = tail.substr(1, static_cast<uint8_t>(tail[0]));
    return text.substr(0, text.find('\r'));
}

// The command behind the interpreter's "/c".
std::string_view AfterSlashC(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && IsBlank(text[at])) ++at;
    // The switch counts only when a blank or the end follows it: "/C dir" yields "dir", while
    // "/cdir" comes back whole, less its leading blanks.
    if (text.size() - at >= 2 && text[at] == '/' && Upper(text[at + 1]) == 'C' &&
        (text.size() - at == 2 || IsBlank(text[at + 2]))) {
        at += 2;
        while (at < text.size() && IsBlank(text[at])) ++at;
        return text.substr(at);
    }
    return text.substr(at);
}

// All three characters are needed, so a drive-relative "C:FILE" is not taken for a DOS path and is
// passed on untranslated.
bool IsDosPath(const host::DosFs& fs, std::string_view word) {
    return word.size() >= 3 && Upper(word[0]) >= 'A' && Upper(word[0]) <= 'Z' && word[1] == ':' &&
           word[2] == '\\' && fs.mapped(Upper(word[0]));
}

// A word for a POSIX shell: as it is when nothing in it is special there.
std::string ShellWord(std::string_view word) {
    // An empty word is never plain: it must become '' or the shell would lose it.
    bool plain = !word.empty();
    for (char c : word) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') ||
                          std::string_view("/._+,:@%=-").find(c) != std::string_view::npos;
        if (!safe) plain = false;
    }
    if (plain) return std::string(word);
    std::string quoted = "'";
    for (char c : word) {
        // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one is
        // added and a new quote opened: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

bool IsFile(const fs::path& p) {
    // With an error code the test does not throw; a path that cannot be examined counts as no
    // file.
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// The host path of a DOS path; the program word also with the extensions the
// interpreter tries.
std::string HostWord(const host::DosFs& fs, std::string_view dosPath, bool program) {
    fs::path host;
    if (program) {
        // The empty extension goes first, so an exact name wins over one with an extension. IsFile
        // passes over a folder: with a folder WP beside WP.EXE, "WP" still finds the program.
        for (const char* ext : {"", ".COM", ".EXE", ".BAT"}) {
            if (fs.resolve(std::string(dosPath) + ext, host) == host::dos::kOk && IsFile(host)) {
                return ShellWord(host.string());
            }
        }
    }
    // The last component may be missing, so an argument can name a file the child is to create. A
    // program word that matched no file ends up here too.
    if (fs.resolve(dosPath, host, /*mayNotExist=*/true) == host::dos::kOk) {
        return ShellWord(host.string());
    }
    return ShellWord(dosPath);
}

std::string TranslateWord(const host::DosFs& fs, std::string_view word, bool program) {
    if (IsDosPath(fs, word)) return HostWord(fs, word, program);
    // The switch stays outside the quotes, as in /f'/data/my file', which the shell joins into one
    // word. The path behind it is an argument, so no extensions are tried.
    if (word.size() > 2 && word[0] == '/' && Upper(word[1]) >= 'A' && Upper(word[1]) <= 'Z' &&
        IsDosPath(fs, word.substr(2))) {
        return std::string(word.substr(0, 2)) + HostWord(fs, word.substr(2), false);
    }
    return std::string(word);
}

}  // namespace

void mhsetdiskfile(host::DosFs& fs, ShellState& state, std::string_view name, int16_t& result) {
    // Cleared first, so that a failure below leaves no name from an earlier call.
    state.swapFile.clear();
    name = CutAtNul(name);
    // Drive numbers start at 1 for A, so 3 gives 'C'.
    char drive = char('A' + fs.currentDrive() - 1);
    if (name.size() >= 2 && name[1] == ':') {
        drive = Upper(name[0]);
        name.remove_prefix(2);
    }
    std::string path = std::string(1, drive) + ":";
    // On C: in PCPLUS, "T.SWP" becomes "C:\PCPLUS\T.SWP"; in the root, where dir is empty, it
    // becomes "C:\T.SWP" without a doubled backslash.
    if (name.find('\\') == std::string_view::npos) {
        std::string dir;
        result = fs.currentDirectory(drive - 'A' + 1, dir);
        if (result != host::dos::kOk) return;
        path += "\\" + dir;
        if (!dir.empty()) path += "\\";
    }
    path += name;
    fs::path host;
    // Only the result code matters here; the host path is dropped and the DOS path is what the
    // state keeps.
    result = fs.resolve(path, host, /*mayNotExist=*/true);
    if (result == host::dos::kOk) state.swapFile = path;
}

void SetShellMarker(ShellState& state, std::string_view text, int16_t row, int16_t column,
                    int16_t attribute, int16_t mode) {
    // At most 80 characters are kept; substr accepts a shorter text as it is.
    state.markerText = std::string(text.substr(0, 80));
    state.markerRow = row - 1;
    state.markerColumn = column - 1;
    state.markerAttribute = static_cast<uint8_t>(attribute);
    state.markerMode = mode;
    state.markerActive = true;
}

namespace {

// Whether the page shown holds nothing but blanks.
bool ScreenIsBlank(const host::TextScreen& screen) {
    const uint8_t* page = screen.bytes() + screen.activePage() * host::kPageBytes;
    for (size_t cell = 0; cell < static_cast<size_t>(host::kRows * host::kColumns); ++cell) {
        const uint8_t c = page[cell * 2];
        if (c != ' ' && c != 0) return false;
    }
    return true;
}

}  // namespace

void RunSwapped(host::Machine& machine, ShellState& state, std::string_view program,
                std::string_view commandTail, int16_t& exitCode, int16_t& result) {
    program = CutAtNul(program);
    if (program.empty() || program.size() > exec::kMaxProgramName) {
        result = exec::kBadFormat;
        return;
    }
    host::DosFs& fs = machine.fs();
    const int drive = fs.currentDrive();
    std::string dir;  // the root when the current directory cannot be told
    (void)fs.currentDirectory(0, dir);

    host::ChildRun run;
    run.commandLine = HostCommandLine(fs, TailText(commandTail));
    run.interpreter = host::CommandInterpreter(std::string(program).c_str());
    run.environment = host::DriveEnvironment(fs);
    if (state.withoutKeys) {
        for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
            const std::string_view var(*e);
            if (var.starts_with(kKeyVariablePrefix)) {
                run.environment.push_back(
                    {std::string(var.substr(0, var.find('='))), std::nullopt});
            }
        }
    }
    if (state.markerActive) run.title = state.markerText;
    // The child gets the screen as the program leaves it; a terminal can hand
    // over a cleared one (the callers clear it before every outside program).
    run.clearedScreen = ScreenIsBlank(machine.screen());
    const std::string dosDir = std::string(1, char('A' + drive - 1)) + ":\\" + dir;
    if (fs.resolve(dosDir, run.directory) != host::dos::kOk) {
        result = exec::kPathNotFound;
    } else {
        const host::ChildResult child = host::RunChild(machine.backend(), run);
        exitCode = static_cast<int16_t>(child.started ? child.exitCode : 0);
        result = child.started ? 0 : ExecError(child.error);
    }

    // Back where the program was; a folder gone meanwhile leaves the drive's
    // current directory as the child found it, as DOS would.
    (void)fs.setCurrentDrive(drive);
    (void)fs.changeDirectory("\\" + dir);
    state.markerActive = false;
    state.withoutKeys = false;
    state.swapFile.clear();
}

std::string CommandTail(std::string_view text) {
    // 255 is the most the length byte can hold. "/c DIR" becomes the byte 6, the six characters
    // and a carriage return, which the length does not count.
    text = text.substr(0, 255);
    return std::string(1, static_cast<char>(text.size())) + std::string(text) + '\r';
}

std::string HostCommandLine(const host::DosFs& fs, std::string_view tailText) {
    // Leading blanks are gone after this, so the first run the loop meets is the program word.
    const std::string_view line = AfterSlashC(tailText);
    std::string out;
    bool first = true;
    size_t at = 0;
    // Each pass takes one whole run of blanks or of other characters, at least one character long,
    // so the loop ends. Blanks are copied unchanged, which keeps the spacing between arguments.
    while (at < line.size()) {
        size_t end = at;
        if (IsBlank(line[at])) {
            while (end < line.size() && IsBlank(line[end])) ++end;
            out += line.substr(at, end - at);
        } else {
            while (end < line.size() && !IsBlank(line[end])) ++end;
            out += TranslateWord(fs, line.substr(at, end - at), first);
            first = false;
        }
        at = end;
    }
    return out;
}

std::string ComspecValue() {
    // An unset variable and an empty one differ: the empty one is returned as "", which RunSwapped
    // answers with kBadFormat.
    const char* comspec = std::getenv("COMSPEC");
    return comspec ? std::string(comspec) : std::string(host::kDefaultShell);
}

}  // namespace services
