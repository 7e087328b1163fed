/*
 * Turns a configuration into the nine texts of the form, and an edited form back into a
 * configuration. SetupFieldTexts or NormalFieldTexts supplies the starting texts; after editing,
 * CleanFieldTexts makes the values, FirstRefusedDirectory tests their directories, and
 * RefusedFieldTexts lays them back into the fields after a refusal. CleanFieldTexts has no access
 * to the disk, so the Procomm kind it sets is provisional until ProcommKindOf has looked at the
 * program file. Nothing is kept between calls: results are returned by value, and disk queries go
 * through the DosFs passed in.
 */
#include "procomm/config_values.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "host/dos_fs.h"
#include "services/files.h"
#include "services/text.h"

namespace procomm {

namespace {

constexpr std::string_view kSetupPath = "C:\\";
constexpr std::string_view kSetupDialEntry = " 1";
constexpr std::string_view kEmptyDialEntry = "3 ";

// Cuts as well as pads: with width 20, a text of 7 characters gains 13 blanks and one of 25 loses
// its last 5.
std::string LeftAligned(std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
}

std::string Capitals(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Blanks inside the text go too, so "C:\MY DIR" becomes "C:\MYDIR"; tabs stay.
std::string WithoutBlanks(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

// "c:\tkr " becomes "C:\TKR\", and a blank field becomes "\". A file name can then be appended
// directly.
std::string DataDirectory(const std::string& field) {
    std::string dir = Capitals(WithoutBlanks(field));
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    return dir;
}

bool SameName(std::string_view a, std::string_view b) {
    // With both ends given, std::equal also requires equal lengths, so "PCPLUS" does not match
    // "PCPLUS.EXE".
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) ==
               std::toupper(static_cast<unsigned char>(y));
    });
}

// The size of the first file the search finds, or -1.
int32_t FileSize(host::DosFs& fs, const std::string& pattern) {
    int16_t attributes = 0, result = 0;
    std::string time = "00:00:00", date = "00/00/00", name(13, ' ');
    int32_t size = 0;
    services::FindFile(fs, attributes, time, date, size, pattern, name, 1, result);
    // The -1 lets ProcommKindOf tell a missing file from an empty one, whose size is 0.
    return result == host::dos::kOk ? size : -1;
}

// The nine field texts of `c`, with `account` and `dial` for the last but two
// and the last field.
ConfigFieldTexts FieldTexts(const Config& c, std::string account, std::string dial) {
    return {LeftAligned(c.logPath, kPathWidth),
            LeftAligned(c.tkrPath, kPathWidth),
            LeftAligned(c.prnPath, kPathWidth),
            LeftAligned(c.procommDir + c.procommProgram, kPathWidth),
            LeftAligned(c.wordProcessor, kPathWidth),
            LeftAligned(c.spreadsheet, kPathWidth),
            std::move(account),
            LeftAligned(c.cisPassword, kPathWidth),
            std::move(dial)};
}

}  // namespace

ConfigFieldTexts SetupFieldTexts() {
    const std::string path(kSetupPath);
    return {path,
            path,
            path,
            path,
            path,
            path,
            std::string(kEmptyAccount),
            "",
            std::string(kSetupDialEntry)};
}

ConfigFieldTexts NormalFieldTexts(const Config& c) {
    std::string dial(services::TrimLeading(c.dialEntry));
    if (dial.empty()) dial = kEmptyDialEntry;
    return FieldTexts(c, c.cisAccount.empty() ? std::string(kEmptyAccount) : c.cisAccount,
                      std::move(dial));
}

ConfigFieldTexts RefusedFieldTexts(const Config& c) {
    // Unlike in NormalFieldTexts, an account or entry the user emptied stays empty here instead of
    // getting a default.
    return FieldTexts(c, c.cisAccount, c.dialEntry);
}

Config CleanFieldTexts(const ConfigFieldTexts& f) {
    Config c;
    c.logPath = DataDirectory(f[0]);
    c.tkrPath = DataDirectory(f[1]);
    c.prnPath = DataDirectory(f[2]);
    SplitProcommItem(Capitals(WithoutBlanks(f[3])), c);
    c.procommKind = KindProcomm;
    c.wordProcessor = Capitals(WithoutBlanks(f[4]));
    c.spreadsheet = Capitals(std::string(services::TrimTrailing(f[5])));
    c.cisAccount = f[6];
    // The larger of the two widths pads a short password without cutting a long one: 6 characters
    // become 20, while 24 stay 24.
    c.cisPassword = LeftAligned(Capitals(f[7]), std::max(kPathWidth, f[7].size()));
    c.dialEntry = f[8];
    return c;
}

int16_t ProcommKindOf(host::DosFs& fs, const std::string& procommDir,
                      const std::string& procommProgram) {
    if (!SameName(procommProgram, "PCPLUS") && !SameName(procommProgram, "PCPLUS.EXE"))
        return KindProcomm;
    const std::string path = procommDir + procommProgram;
    int32_t size = -1;
    // A name without a dot is tried with ".EXE" first; a name with its extension leaves size at -1
    // and goes to the plain lookup below.
    if (procommProgram.find('.') == std::string::npos) size = FileSize(fs, path + ".EXE");
    if (size < 0) size = FileSize(fs, path);
    // If neither lookup found a file, size is still -1 and the result is KindPlus.
    return size >= kPlusProcBytes ? KindPlusProc : KindPlus;
}

std::string DirectoryPart(const std::string& path) {
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

namespace {

// Whether the drive of a letter tells its current directory.
bool DriveAnswers(host::DosFs& fs, char letter) {
    const unsigned char l = static_cast<unsigned char>(letter);
    // Drive numbers count from A as 1, so "c" gives 3; anything but a letter gives -1.
    const int16_t drive = std::isalpha(l) ? static_cast<int16_t>(std::toupper(l) - 'A' + 1) : -1;
    std::string current(64, ' ');
    int32_t freeBytes = 0, totalBytes = 0;
    int16_t info = 0;
    services::DiskInfo(fs, drive, current, freeBytes, totalBytes, info);
    return info == host::dos::kOk;
}

}  // namespace

bool CheckDirectory(host::DosFs& fs, std::string directory) {
    // "C:\" becomes "C:", the two-character form that the root case below tests for.
    if (!directory.empty() && directory.back() == '\\') directory.pop_back();
    int16_t result = 0;
    services::DirExists(fs, directory, result);
    switch (result) {
        case host::dos::kOk:
            return true;
        case host::dos::kPathNotFound:
            // A drive's root (C:\) is not a name the service finds: its drive
            // decides.
            if (directory.size() == 2 && directory[1] == ':') return DriveAnswers(fs, directory[0]);
            return false;
        // No such folder, a folder on the way missing (above), or a drive
        // whose host folder is not there: a saved configuration that names
        // one would stop every start, so the field is asked for again.
        case host::dos::kNoMoreFiles:
        case host::dos::kDriveNotReady:
            return false;
        default:  // a file of that name, or another drive error
            return true;
    }
}

int16_t FirstRefusedDirectory(host::DosFs& fs, const Config& c) {
    // In the order of fields 1 to 6, so that index plus 1 is the field number. procommDir is a
    // directory already; the other two programs still carry their file names.
    const std::string directories[] = {c.logPath,
                                       c.tkrPath,
                                       c.prnPath,
                                       c.procommDir,
                                       DirectoryPart(c.wordProcessor),
                                       DirectoryPart(c.spreadsheet)};
    for (int16_t i = 0; i < 6; ++i)
        if (!CheckDirectory(fs, directories[i])) return static_cast<int16_t>(i + 1);
    return 0;
}

}  // namespace procomm
