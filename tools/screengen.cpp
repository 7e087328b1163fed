// screengen: turns the stored screens (console/screens/NN.txt) into encoded
// screen images in a generated C++ source.
//
//   screengen <screens folder> <output .cpp>
//
// A screen file holds, in UTF-8:
//   # comment lines
//   position <top row> <left column>
//   size <width> <height>
//   rows
//   "<row text>"            one line per row, exactly <width> characters
//   colours
//   rows <a>-<b>: <c1>-<c2> <attr hex>, ...   (or "row <a>:", or a single column)
// Every cell must get exactly one colour, and the image must lie inside the
// 80 x 25 screen. Each stream is encoded with the method that gives the
// fewest bytes; the images are decoded again and compared before the output
// is written.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/screen_encoder.h"
#include "console/screen_image.h"

namespace {

constexpr int kScreens = 30;
constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;

struct Screen {
    int top = 0, left = 0, width = 0, height = 0;
    std::vector<std::string> rows;  // CP437
    std::vector<int> attrs;         // -1 = not yet coloured
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    std::cerr << "screengen: " << where << ": " << what << "\n";
    std::exit(1);
}

std::string Trim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const auto b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// "12-13" or "12" into first and last.
bool ParseRange(const std::string& text, int& first, int& last) {
    const auto dash = text.find('-');
    try {
        size_t used = 0;
        first = std::stoi(text.substr(0, dash), &used);
        if (used != (dash == std::string::npos ? text.size() : dash)) return false;
        if (dash == std::string::npos) {
            last = first;
            return true;
        }
        const std::string rest = text.substr(dash + 1);
        last = std::stoi(rest, &used);
        return used == rest.size() && first <= last;
    } catch (...) {
        return false;
    }
}

void ParseColourLine(const std::string& where, const std::string& line, Screen& s) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) Fail(where, "colour line without ':'");
    std::istringstream head(line.substr(0, colon));
    std::string word, range;
    head >> word >> range;
    int r1, r2;
    if ((word != "row" && word != "rows") || !ParseRange(range, r1, r2))
        Fail(where, "bad row range '" + line.substr(0, colon) + "'");
    if (r1 < s.top || r2 >= s.top + s.height) Fail(where, "rows outside the image");
    std::stringstream runs(line.substr(colon + 1));
    std::string run;
    while (std::getline(runs, run, ',')) {
        std::istringstream parts(Trim(run));
        std::string cols, hex, extra;
        parts >> cols >> hex >> extra;
        int c1, c2;
        if (!ParseRange(cols, c1, c2) || hex.size() != 2 || !extra.empty())
            Fail(where, "bad colour run '" + Trim(run) + "'");
        if (c1 < s.left || c2 >= s.left + s.width) Fail(where, "columns outside the image");
        char* end = nullptr;
        const long attr = std::strtol(hex.c_str(), &end, 16);
        if (*end != '\0') Fail(where, "bad attribute '" + hex + "'");
        for (int r = r1; r <= r2; ++r) {
            for (int c = c1; c <= c2; ++c) {
                int& cell = s.attrs[(r - s.top) * s.width + (c - s.left)];
                if (cell >= 0)
                    Fail(where,
                         "cell " + std::to_string(r) + "," + std::to_string(c) + " coloured twice");
                cell = static_cast<int>(attr);
            }
        }
    }
}

Screen ReadScreen(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) Fail(file.string(), "cannot open");
    Screen s;
    enum { Header, Rows, Colours } part = Header;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string where = file.filename().string() + ":" + std::to_string(lineNo);
        if (part == Rows && !line.empty() && line.front() == '"') {
            if (line.size() < 2 || line.back() != '"') Fail(where, "row must end with '\"'");
            std::string cp437;
            size_t bad;
            if (!console::Utf8ToCp437(line.substr(1, line.size() - 2), cp437, bad))
                Fail(where, "character at byte " + std::to_string(bad + 1) + " has no CP437 code");
            if (static_cast<int>(cp437.size()) != s.width)
                Fail(where, "row is " + std::to_string(cp437.size()) + " cells, not " +
                                std::to_string(s.width));
            s.rows.push_back(cp437);
            continue;
        }
        const std::string t = Trim(line);
        if (t.empty() || t.front() == '#') continue;
        std::istringstream words(t);
        std::string key;
        words >> key;
        if (part == Header && key == "position") {
            words >> s.top >> s.left;
        } else if (part == Header && key == "size") {
            words >> s.width >> s.height;
        } else if (part == Header && key == "rows") {
            if (s.top < 1 || s.left < 1 || s.width < 1 || s.height < 1)
                Fail(where, "position and size must come first");
            if (s.top + s.height - 1 > kScreenRows || s.left + s.width - 1 > kScreenColumns)
                Fail(where, "image does not fit on the screen");
            s.attrs.assign(s.width * s.height, -1);
            part = Rows;
        } else if (part == Rows && key == "colours") {
            if (static_cast<int>(s.rows.size()) != s.height)
                Fail(where,
                     std::to_string(s.rows.size()) + " rows, not " + std::to_string(s.height));
            part = Colours;
        } else if (part == Colours) {
            ParseColourLine(where, t, s);
        } else {
            Fail(where, "unexpected '" + t + "'");
        }
    }
    if (part != Colours) Fail(file.string(), "no colours section");
    for (size_t i = 0; i < s.attrs.size(); ++i) {
        if (s.attrs[i] < 0)
            Fail(file.string(), "cell " + std::to_string(s.top + i / s.width) + "," +
                                    std::to_string(s.left + i % s.width) + " has no colour");
    }
    return s;
}

std::vector<uint8_t> Encode(const Screen& s, const std::string& name) {
    std::vector<uint8_t> chars, attrs;
    for (const auto& row : s.rows) chars.insert(chars.end(), row.begin(), row.end());
    for (int a : s.attrs) attrs.push_back(static_cast<uint8_t>(a));
    auto bytes = console::EncodeImage(s.top, s.left, s.width, s.height, chars, attrs);

    // Decode again: the program must see exactly what the file says.
    console::DecodeBuffer buffer;
    const auto result = console::DecodeImage(console::ScreenImage{bytes}, buffer);
    if (!result.wellFormed) Fail(name, "encoded image does not decode");
    for (size_t i = 0; i < chars.size(); ++i) {
        if (buffer.cells[2 * i] != chars[i] || buffer.cells[2 * i + 1] != attrs[i])
            Fail(name, "encoded image decodes differently");
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: screengen <screens folder> <output .cpp>\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::ostringstream out;
    out << "// Generated by screengen from console/screens/*.txt. Do not edit.\n"
           "#include <cstdint>\n#include <span>\n\n"
           "namespace console::stored {\n\n";
    for (int n = 1; n <= kScreens; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "%02d.txt", n);
        const Screen s = ReadScreen(folder / name);
        const auto bytes = Encode(s, name);
        out << "// " << name << ": methods " << int(bytes[5]) << " and "
            << int(bytes[5 + 3 + (bytes[6] | bytes[7] << 8)]) << ", " << bytes.size() << " bytes\n";
        out << "static const uint8_t kScreen" << n << "[] = {";
        for (size_t i = 0; i < bytes.size(); ++i) {
            out << (i % 16 == 0 ? "\n    " : " ") << int(bytes[i]) << ",";
        }
        out << "\n};\n\n";
    }
    out << "extern const std::span<const uint8_t> kImages[" << kScreens << "];\n";
    out << "const std::span<const uint8_t> kImages[" << kScreens << "] = {\n";
    for (int n = 1; n <= kScreens; ++n) out << "    kScreen" << n << ",\n";
    out << "};\n\n}  // namespace console::stored\n";

    const std::filesystem::path target = argv[2];
    std::filesystem::create_directories(target.parent_path());
    const std::filesystem::path temp = target.string() + ".tmp";
    {
        std::ofstream file(temp, std::ios::binary);
        file << out.str();
        if (!file) Fail(temp.string(), "cannot write");
    }
    std::filesystem::rename(temp, target);
    return 0;
}
