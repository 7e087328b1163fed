#include "quotes/tkr_file.h"

#include "services/files.h"

namespace quotes {

std::string TkrFileName(std::string_view tkrPath, std::string_view issueFile) {
    std::string name(tkrPath);
    name.append(issueFile);
    name.append(".TKR");
    return name;
}

int16_t EntryExists(host::DosFs& fs, std::string_view dosPath) {
    int16_t result = 0;
    services::FileExists(fs, dosPath, result);
    return result;
}

int16_t TkrFile::open(host::DosFs& fs, std::string_view dosPath) {
    return file_.open(fs, dosPath, host::OpenMode::Append);
}

void TkrFile::firstHeaderLines(std::string_view twoBefore, std::string_view before,
                               std::string_view header) {
    file_.writeLine(twoBefore);
    file_.writeLine(before);
    file_.writeLine(header);
    file_.writeLine({});
}

void TkrFile::headingPair(std::string_view headings, std::string_view rule) {
    file_.writeLine(headings);
    file_.writeLine(rule);
}

int16_t TkrFile::freshStart(host::DosFs& fs, const std::array<std::string_view, 6>& lines,
                            bool& deleteFailed) {
    const std::string path = file_.path();
    file_.close();
    deleteFailed = false;
    int16_t code = 0;
    services::DeleteFile(fs, path, code);
    if (code != 0) {
        deleteFailed = true;
        return code;
    }
    code = file_.open(fs, path, host::OpenMode::Append);
    if (code != 0) return code;
    for (std::string_view line : lines) file_.writeLine(line);
    return 0;
}

void TkrFile::discard(host::DosFs& fs, bool newFile) {
    const std::string path = file_.path();
    file_.close();
    if (newFile && !path.empty()) {
        int16_t code = 0;
        services::DeleteFile(fs, path, code);
    }
}

}  // namespace quotes
