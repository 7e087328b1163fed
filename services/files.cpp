// File and directory services over the DOS file system of the host layer.
#include "services/files.h"

#include <algorithm>
#include <cstdint>
#include <ostream>

namespace services {

namespace dos = host::dos;

namespace {

std::string_view CutAtNul(std::string_view s) {
    size_t nul = s.find('\0');
    return nul == std::string_view::npos ? s : s.substr(0, nul);
}

// Writes text and a NUL over the start of a buffer, which grows only when it
// is too short for them.
void PutNulTerminated(std::string& buffer, std::string_view text) {
    // The extra byte is room for the NUL. A longer buffer keeps its size and whatever stood behind
    // the NUL: 5 characters put into 80 bytes change only bytes 0 to 5.
    if (buffer.size() < text.size() + 1) buffer.resize(text.size() + 1, ' ');
    std::copy(text.begin(), text.end(), buffer.begin());
    buffer[text.size()] = '\0';
}

// Two digits at a 0-based position of a text, which grows when too short.
void PutTwoDigits(std::string& text, size_t pos, unsigned value) {
    // Growth pads with blanks, so an empty time text ends as 8 characters with blanks at offsets 2
    // and 5, where a caller's separators would have stayed.
    if (text.size() < pos + 2) text.resize(pos + 2, ' ');
    text[pos] = char('0' + (value / 10) % 10);
    text[pos + 1] = char('0' + value % 10);
}

// The limit is applied while the value is still 64 bits wide; 3,000,000,000 gives 2,147,483,647
// instead of wrapping to a negative number.
int32_t ClampToInt32(uint64_t v) { return int32_t(std::min<uint64_t>(v, INT32_MAX)); }

void SetLowByte(int16_t& word, unsigned value) {
    // The high byte belongs to the caller and survives: 1234h with the value 5 becomes 1205h.
    word = int16_t((uint16_t(word) & 0xFF00u) | (value & 0xFFu));
}

}  // namespace

void FindFile(host::DosFs& fs, int16_t& attributeMask, std::string& timeText, std::string& dateText,
              int32_t& size, std::string_view pattern, std::string& name, int16_t mode,
              int16_t& result) {
    host::DirEntry e;
    if (mode == 1) {
        // The search state lives in the transfer area, where mode 2 picks it up again. Success
        // overwrites the mask with the entry's attributes, so a caller must set it anew before
        // each mode 1 call.
        result = fs.findFirst(fs.transferArea(), pattern, uint8_t(attributeMask), e);
    } else if (mode == 2) {
        result = fs.findNext(fs.transferArea(), e);
    } else {
        result = kFindBadMode;
        return;
    }
    // On failure, the end of a listing included, the outputs keep their earlier values.
    if (result != dos::kOk) return;

    // The name field of the entry: 13 bytes, the name and NULs behind it.
    if (name.size() < 13) name.resize(13, '\0');
    // Clearing first removes the tail of a longer earlier name, and copying at most 12 characters
    // keeps the 13th byte NUL.
    std::fill_n(name.begin(), 13, '\0');
    std::copy_n(e.name.begin(), std::min<size_t>(e.name.size(), 12), name.begin());
    attributeMask = e.attr;
    size = ClampToInt32(e.size);
    // The time word packs hours from bit 11, minutes from bit 5 and seconds halved in the low five
    // bits: 6DAFh gives 13, 45 and 15 * 2 = 30.
    PutTwoDigits(timeText, 0, e.dosTime >> 11);
    PutTwoDigits(timeText, 3, (e.dosTime >> 5) & 63);
    PutTwoDigits(timeText, 6, (e.dosTime & 31) * 2);
    // The date word packs years since 1980 from bit 9, the month from bit 5 and the day below:
    // 1641h gives 02, 01 and 1980 + 11, shown as 91.
    PutTwoDigits(dateText, 0, (e.dosDate >> 5) & 15);
    PutTwoDigits(dateText, 3, e.dosDate & 31);
    PutTwoDigits(dateText, 6, (1980 + (e.dosDate >> 9)) % 100);
}

void FileExists(host::DosFs& fs, std::string_view name, int16_t& result) {
    // A search of its own: a listing under way with FindFile is not disturbed.
    std::unique_ptr<host::DosFs::Search> search;
    host::DirEntry e;
    result = fs.findFirst(search, name, 0x3F, e);
}

void DirExists(host::DosFs& fs, std::string_view name, int16_t& result) {
    std::unique_ptr<host::DosFs::Search> search;
    host::DirEntry e;
    std::string_view n = CutAtNul(name);
    // "\" and "X:\": does that root hold anything at all?
    if (n == "\\" || (n.size() == 3 && n[1] == ':' && n[2] == '\\')) {
        // A root has no directory entry of its own to find, so its contents are searched instead:
        // "C:\" becomes "C:\*.*".
        std::string pattern = n == "\\" ? std::string("\\*.*") : std::string(1, n[0]) + ":\\*.*";
        result = fs.findFirst(search, pattern, dos::kDirectory, e);
        return;
    }
    result = fs.findFirst(search, n, dos::kDirectory, e);
    // The directory bit in a search mask adds directories to ordinary files, so a plain file can
    // match too and has to be told apart by its attribute.
    if (result == dos::kOk && (e.attr & dos::kDirectory) == 0) result = dos::kFileNotFound;
}

void DeleteFile(host::DosFs& fs, std::string_view name, int16_t& result) {
    result = fs.deleteFile(name);
}

void RenameFile(host::DosFs& fs, std::string_view oldName, std::string_view newName,
                int16_t& result) {
    result = fs.renameFile(oldName, newName);
}

void mhdir(host::DosFs& fs, int16_t operation, int16_t& drive, std::string& path, int16_t& result) {
    // Only the low byte is the drive number; the high byte is ignored here and left alone by the
    // update at the end.
    const int driveNumber = uint16_t(drive) & 0xFF;
    const std::string dosPath(CutAtNul(path));
    switch (operation) {
        case 1: {
            std::string dir;
            result = fs.currentDirectory(driveNumber, dir);
            if (result == dos::kOk) PutNulTerminated(path, dir);
            break;
        }
        case 2:
            // DOS selects only a drive that exists, and says nothing otherwise.
            if (driveNumber != 0) (void)fs.setCurrentDrive(driveNumber);
            result = dosPath.empty() ? dos::kOk : fs.changeDirectory(dosPath);
            break;
        case 3:
            result = dosPath.empty() ? dos::kOk : fs.makeDirectory(dosPath);
            break;
        case 4:
            result = dosPath.empty() ? dos::kOk : fs.removeDirectory(dosPath);
            break;
        default:
            result = -1;
            break;
    }
    // This runs after failures and unknown operations too, so a caller of operation 2 can see here
    // whether the drive was really selected.
    SetLowByte(drive, unsigned(fs.currentDrive()));
}

void DiskInfo(host::DosFs& fs, int16_t drive, std::string& directory, int32_t& freeBytes,
              int32_t& totalBytes, int16_t& result) {
    std::string dir;
    result = fs.currentDirectory(drive, dir);
    // The general code 271 is turned into this service's own 15. Both file system calls can report
    // it, hence the same test after each.
    if (result == dos::kInvalidDrive) result = kDiskInfoInvalidDrive;
    if (result != dos::kOk) return;
    // The directory is already written if the space query below fails; the two byte counts are set
    // only together.
    PutNulTerminated(directory, dir);
    uint64_t freeSpace = 0, totalSpace = 0;
    result = fs.diskSpace(drive, freeSpace, totalSpace);
    if (result == dos::kInvalidDrive) result = kDiskInfoInvalidDrive;
    if (result != dos::kOk) return;
    freeBytes = ClampToInt32(freeSpace);
    totalBytes = ClampToInt32(totalSpace);
}

void ProgramPath(host::DosFs& fs, std::string& buffer, int16_t& length) {
    if (fs.versionMajor() < 3) {  // DOS 2 keeps no program path
        length = 0;
        return;
    }
    const std::string path = fs.programDirectory() + "TALLY.EXE";
    if (buffer.size() < path.size() + 2) buffer.resize(path.size() + 2, ' ');
    std::copy(path.begin(), path.end(), buffer.begin());
    buffer[path.size()] = '\0';
    buffer[path.size() + 1] = '\0';
    // For "C:\TALLY.EXE", 12 characters, the NULs are at offsets 12 and 13 and blanks start at 14.
    // A buffer just grown to fit has nothing left to fill.
    std::fill(buffer.begin() + long(path.size()) + 2, buffer.end(), ' ');
    length = int16_t(path.size());
}

void DosVersion(host::DosFs& fs, int16_t& major, int16_t& minor) {
    SetLowByte(major, fs.versionMajor());
    SetLowByte(minor, fs.versionMinor());
}

int16_t CheckDosVersion(int16_t major, int16_t /*minor*/, std::ostream& out) {
    // The high byte is masked off because DosVersion leaves there whatever the caller had.
    if ((uint16_t(major) & 0xFF) >= 3) return 0;
    out << "DOS 3.00 or later required" << '\a' << "\r\n";
    out.flush();
    return 1;
}

int16_t CheckDosVersion(host::DosFs& fs, std::ostream& out) {
    int16_t major = 0, minor = 0;
    DosVersion(fs, major, minor);
    return CheckDosVersion(major, minor, out);
}

}  // namespace services
