#include "quotes/prn_file.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "quotes/numbers.h"
#include "services/files.h"

namespace quotes {

namespace {

// The masks, as the listing has always been written: the column form has
// three places before the point, the decimal form four.
struct LayoutMasks {
    PrnLayout layout;
    std::string_view column;
    std::string_view decimal;
};

constexpr LayoutMasks kMasks[] = {
    {PrnLayout::Close, "\\        \\  ###.## ", "\\        \\  ####.## "},
    {PrnLayout::HighLowClose, "\\        \\  ###.##   ###.##   ###.## ",
     "\\        \\  ####.##   ####.##   ####.## "},
    {PrnLayout::VolumeHighLowClose, "\\        \\  \\       \\   ###.##   ###.##   ###.## ",
     "\\        \\  \\       \\   ####.##   ####.##   ####.## "},
};

// The items a layout writes, in mask order.
enum class Item { Date, Volume, High, Low, Close };

struct LayoutItems {
    PrnLayout layout;
    Item items[5];
    int count;
};

constexpr LayoutItems kItems[] = {
    {PrnLayout::Close, {Item::Date, Item::Close}, 2},
    {PrnLayout::HighLowClose, {Item::Date, Item::High, Item::Low, Item::Close}, 4},
    {PrnLayout::VolumeHighLowClose,
     {Item::Date, Item::Volume, Item::High, Item::Low, Item::Close},
     5},
};

const LayoutItems& ItemsOf(PrnLayout layout) {
    for (const auto& entry : kItems) {
        if (entry.layout == layout) return entry;
    }
    return kItems[0];
}

// A text field, n + 2 characters wide for a backslash, n blanks and a
// backslash in the mask: the text from the left, blanks after it, cut to
// the width.
char* PutTextField(char* out, std::string_view text, size_t width) {
    const size_t n = std::min(text.size(), width);
    std::memcpy(out, text.data(), n);
    std::memset(out + n, ' ', width - n);
    return out + width;
}

// Room for a line: the widest layout with every number overflowing.
constexpr size_t kLineRoom = 512;

char* PutItem(char* out, Item item, const QuoteRecord& record, size_t textWidth,
              int integerPlaces) {
    switch (item) {
        case Item::Date: {
            // The date is written in double quotes; a date longer than the
            // field loses its closing quote.
            char* const start = out;
            *out++ = '"';
            const size_t n = std::min(record.date.size(), textWidth - 1);
            std::memcpy(out, record.date.data(), n);
            out += n;
            if (static_cast<size_t>(out - start) < textWidth) *out++ = '"';
            const size_t used = static_cast<size_t>(out - start);
            std::memset(out, ' ', textWidth - used);
            return start + textWidth;
        }
        case Item::Volume:
            return PutTextField(out, record.volume, textWidth);
        case Item::High:
            return out + FormatNumberField(out, record.high, integerPlaces);
        case Item::Low:
            return out + FormatNumberField(out, record.low, integerPlaces);
        case Item::Close:
            return out + FormatNumberField(out, record.close, integerPlaces);
    }
    return out;
}

// A mask taken apart once, as PRINT USING reads it: "\...\" is a text
// field, a run of "#" with "." and two more "#" a number field, anything
// else is written as it stands. Each field takes the layout's next item.
struct MaskPart {
    enum Kind { Literal, Text, Number } kind = Literal;
    std::string_view literal;
    Item item = Item::Date;
    size_t size = 0;  // the width of a text field, the places before the point of a number
};

struct CompiledMask {
    MaskPart parts[12];
    int count = 0;
};

CompiledMask Compile(std::string_view mask, const LayoutItems& items) {
    CompiledMask compiled;
    int next = 0;
    size_t i = 0;
    auto add = [&](MaskPart part) {
        if (compiled.count < 12) compiled.parts[compiled.count++] = part;
    };
    while (i < mask.size()) {
        const char c = mask[i];
        if (c == '\\') {
            const size_t end = mask.find('\\', i + 1);
            if (next < items.count) add({MaskPart::Text, {}, items.items[next++], end - i + 1});
            i = end + 1;
        } else if (c == '#') {
            size_t places = 0;
            while (i < mask.size() && mask[i] == '#') {
                ++places;
                ++i;
            }
            i += 3;  // the point and the two places after it
            if (next < items.count) add({MaskPart::Number, {}, items.items[next++], places});
        } else {
            const size_t start = i;
            while (i < mask.size() && mask[i] != '\\' && mask[i] != '#') ++i;
            add({MaskPart::Literal, mask.substr(start, i - start), Item::Date, 0});
        }
    }
    return compiled;
}

const CompiledMask& CompiledMaskFor(PrnLayout layout, TableForm form) {
    static const auto kCompiled = [] {
        std::array<CompiledMask, 6> all{};
        for (int l = 0; l < 3; ++l) {
            const auto& masks = kMasks[l];
            all[static_cast<size_t>(l * 2)] = Compile(masks.column, ItemsOf(masks.layout));
            all[static_cast<size_t>(l * 2 + 1)] = Compile(masks.decimal, ItemsOf(masks.layout));
        }
        return all;
    }();
    int index = 0;
    for (int l = 0; l < 3; ++l) {
        if (kMasks[l].layout == layout) index = l;
    }
    return kCompiled[static_cast<size_t>(index * 2 + (form == TableForm::Decimal ? 1 : 0))];
}

}  // namespace

std::string_view PrnMask(PrnLayout layout, TableForm form) {
    for (const auto& entry : kMasks) {
        if (entry.layout == layout) return form == TableForm::Column ? entry.column : entry.decimal;
    }
    return {};
}

std::string PrnFileName(std::string_view prnPath, std::string_view issueFile) {
    std::string name(prnPath);
    name.append(issueFile);
    name.append(".PRN");
    return name;
}

bool LeftOutOfListing(const QuoteRecord& record, std::string_view line, TableForm form) {
    if (line.find("HOL") != std::string_view::npos) return true;
    // The nine-character volume is "        0" exactly when the volume text
    // (trimmed, commas removed) was "0".
    if (record.volume != "        0") return false;
    return form == TableForm::Column ? record.high == 0.0f : record.close == 0.0f;
}

void FormatPrnLine(std::string& out, PrnLayout layout, TableForm form, const QuoteRecord& record) {
    const CompiledMask& mask = CompiledMaskFor(layout, form);
    char line[kLineRoom];
    char* p = line;
    for (int i = 0; i < mask.count; ++i) {
        const MaskPart& part = mask.parts[i];
        switch (part.kind) {
            case MaskPart::Literal:
                std::memcpy(p, part.literal.data(), part.literal.size());
                p += part.literal.size();
                break;
            case MaskPart::Text:
                p = PutItem(p, part.item, record, part.size, 0);
                break;
            case MaskPart::Number:
                p = PutItem(p, part.item, record, 0, static_cast<int>(part.size));
                break;
        }
    }
    out.append(line, static_cast<size_t>(p - line));
}

int16_t PrnFile::create(host::DosFs& fs, std::string_view dosPath, PrnLayout layout) {
    layout_ = layout;
    return file_.open(fs, dosPath, host::OpenMode::CreateTruncate);
}

void PrnFile::write(const QuoteRecord& record, std::string_view line, TableForm form) {
    if (LeftOutOfListing(record, line, form)) return;
    line_.clear();
    FormatPrnLine(line_, layout_, form, record);
    file_.writeLine(line_);
}

void PrnFile::discard(host::DosFs& fs) {
    const std::string path = file_.path();
    file_.close();
    if (!path.empty()) {
        int16_t code = 0;
        services::DeleteFile(fs, path, code);
    }
}

}  // namespace quotes
