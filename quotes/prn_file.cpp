#include "quotes/prn_file.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "quotes/numbers.h"
#include "quotes/tkr_journal.h"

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

// The hundredths of a price when the reader knew them, else -1.
int32_t HundredthsOf(Item item, const QuoteRecord& record) {
    switch (item) {
        case Item::High:
            return record.highHundredths;
        case Item::Low:
            return record.lowHundredths;
        default:
            return record.closeHundredths;
    }
}

float PriceOf(Item item, const QuoteRecord& record) {
    switch (item) {
        case Item::High:
            return record.high;
        case Item::Low:
            return record.low;
        default:
            return record.close;
    }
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

// The field-by-field writer: each part of the mask in turn.

// A text field, n + 2 characters wide for a backslash, n blanks and a
// backslash in the mask: the text from the left, blanks after it, cut to
// the width.
char* PutTextField(char* out, std::string_view text, size_t width) {
    const size_t n = std::min(text.size(), width);
    std::memcpy(out, text.data(), n);
    std::memset(out + n, ' ', width - n);
    return out + width;
}

// The date is written in double quotes; a date longer than the field loses
// its closing quote.
char* PutDate(char* out, std::string_view date, size_t width) {
    char* const start = out;
    *out++ = '"';
    const size_t n = std::min(date.size(), width - 1);
    std::memcpy(out, date.data(), n);
    out += n;
    if (static_cast<size_t>(out - start) < width) *out++ = '"';
    std::memset(out, ' ', width - static_cast<size_t>(out - start));
    return start + width;
}

size_t WriteFieldByField(char* out, const CompiledMask& mask, const QuoteRecord& record) {
    char* p = out;
    for (int i = 0; i < mask.count; ++i) {
        const MaskPart& part = mask.parts[i];
        switch (part.kind) {
            case MaskPart::Literal:
                std::memcpy(p, part.literal.data(), part.literal.size());
                p += part.literal.size();
                break;
            case MaskPart::Text:
                p = part.item == Item::Date ? PutDate(p, record.date, part.size)
                                            : PutTextField(p, record.volume, part.size);
                break;
            case MaskPart::Number:
                p += FormatNumberField(p, PriceOf(part.item, record), static_cast<int>(part.size));
                break;
        }
    }
    return static_cast<size_t>(p - out);
}

// The fast writer. As long as every number fits its field, each field has
// a fixed place in the line: the line is then the layout's line with every
// field blank, copied whole, with the fields written into their columns.
// A number that does not fit (written with "%", which moves the rest of the
// line to the right) leaves the line to the field-by-field writer.
struct ColumnField {
    MaskPart::Kind kind;
    Item item;
    size_t column;  // 0-based
    size_t size;    // as in MaskPart
};

struct LinePlan {
    static constexpr size_t kRoom =
        kListingBlankRoom;  // copied whole, whatever the layout's length
    char blank[kRoom] = {};
    size_t length = 0;
    ColumnField fields[5] = {};
    int count = 0;
    bool usable = false;  // the blank line fits kRoom
};

LinePlan PlanOf(const CompiledMask& mask) {
    LinePlan plan;
    std::string blank;
    for (int i = 0; i < mask.count; ++i) {
        const MaskPart& part = mask.parts[i];
        if (part.kind == MaskPart::Literal) {
            blank.append(part.literal);
            continue;
        }
        const size_t width = part.kind == MaskPart::Text ? part.size : part.size + 3;
        if (plan.count == 5) return plan;
        plan.fields[plan.count++] = {part.kind, part.item, blank.size(), part.size};
        blank.append(width, ' ');
    }
    if (blank.size() > LinePlan::kRoom) return plan;
    std::memcpy(plan.blank, blank.data(), blank.size());
    plan.length = blank.size();
    plan.usable = true;
    return plan;
}

// False when a number does not fit its field.
bool WriteIntoColumns(char* out, const LinePlan& plan, const QuoteRecord& record) {
    std::memcpy(out, plan.blank, LinePlan::kRoom);
    for (int i = 0; i < plan.count; ++i) {
        const ColumnField& field = plan.fields[i];
        char* const at = out + field.column;
        if (field.kind == MaskPart::Number) {
            const int places = static_cast<int>(field.size);
            const int32_t hundredths = HundredthsOf(field.item, record);
            const bool fits =
                hundredths >= 0
                    ? FillBlankHundredthsField(at, static_cast<uint64_t>(hundredths), places)
                    : FillBlankNumberField(at, PriceOf(field.item, record), places);
            if (!fits) return false;
        } else if (field.item == Item::Date) {
            FillListingDate(at, record.date, field.size);
        } else {
            // A field of the line, padded with blanks, not a C string.
            // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
            std::memcpy(at, record.volume.data(), std::min(record.volume.size(), field.size));
        }
    }
    return true;
}

// The fields of a plan by item, for writers that fill them in themselves.
ListingColumns ColumnsOfPlan(const LinePlan& plan) {
    ListingColumns columns;
    columns.blank = plan.blank;
    columns.length = plan.length;
    for (int i = 0; i < plan.count; ++i) {
        const ColumnField& field = plan.fields[i];
        const int at = static_cast<int>(field.column);
        switch (field.item) {
            case Item::Date:
                columns.date = at;
                columns.dateWidth = field.size;
                break;
            case Item::Volume:
                columns.volume = at;
                columns.volumeWidth = field.size;
                break;
            default:
                columns.price[field.item == Item::High ? 0 : field.item == Item::Low ? 1 : 2] = at;
                columns.places = static_cast<int>(field.size);
                break;
        }
    }
    return columns;
}

}  // namespace

// A layout in one form, as both writers take it.
struct PrnLineFormat {
    CompiledMask mask;
    LinePlan plan;
    ListingColumns columns;
    // The plan has a text field for the date and for the volume and a
    // number field for the prices, all numbers with the same places.
    bool columnsUsable = false;
};

namespace {

bool ColumnsFitPlan(const LinePlan& plan) {
    if (!plan.usable) return false;
    int places = -1;
    bool date = false;
    for (int i = 0; i < plan.count; ++i) {
        const ColumnField& field = plan.fields[i];
        const bool text = field.item == Item::Date || field.item == Item::Volume;
        if (text != (field.kind == MaskPart::Text)) return false;
        if (field.item == Item::Date) date = field.size >= 1;
        if (!text) {
            if (places >= 0 && static_cast<int>(field.size) != places) return false;
            places = static_cast<int>(field.size);
        }
    }
    return date;
}

const PrnLineFormat& FormatOf(PrnLayout layout, TableForm form) {
    static const auto kFormats = [] {
        std::array<PrnLineFormat, 6> all{};
        for (size_t l = 0; l < 3; ++l) {
            const auto& masks = kMasks[l];
            for (size_t f = 0; f < 2; ++f) {
                PrnLineFormat& format = all[l * 2 + f];
                format.mask = Compile(f == 0 ? masks.column : masks.decimal, ItemsOf(masks.layout));
                format.plan = PlanOf(format.mask);
                format.columns = ColumnsOfPlan(format.plan);
                format.columnsUsable = ColumnsFitPlan(format.plan);
            }
        }
        return all;
    }();
    size_t index = 0;
    for (size_t l = 0; l < 3; ++l) {
        if (kMasks[l].layout == layout) index = l;
    }
    return kFormats[index * 2 + (form == TableForm::Decimal ? 1 : 0)];
}

size_t FormatLine(char* out, const PrnLineFormat& format, const QuoteRecord& record) {
    if (format.plan.usable && WriteIntoColumns(out, format.plan, record)) {
        return format.plan.length;
    }
    return WriteFieldByField(out, format.mask, record);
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
    return line.find("HOL") != std::string_view::npos || NoTrading(record, form);
}

bool NoTrading(const QuoteRecord& record, TableForm form) {
    // The nine-character volume is "        0" exactly when the volume text
    // (trimmed, commas removed) was "0".
    constexpr std::string_view kNoVolume = "        0";
    if (std::string_view(record.volume) != kNoVolume) return false;
    return form == TableForm::Column ? record.high == 0.0f : record.close == 0.0f;
}

size_t FormatPrnLine(char* out, PrnLayout layout, TableForm form, const QuoteRecord& record) {
    return FormatLine(out, FormatOf(layout, form), record);
}

const PrnLineFormat& PrnFormat(PrnLayout layout, TableForm form) { return FormatOf(layout, form); }

const ListingColumns* ColumnsOf(const PrnLineFormat& format) {
    return format.columnsUsable ? &format.columns : nullptr;
}

size_t FormatPrnLine(char* out, const PrnLineFormat& format, const QuoteRecord& record) {
    return FormatLine(out, format, record);
}

void FormatPrnLine(std::string& out, PrnLayout layout, TableForm form, const QuoteRecord& record) {
    char line[kPrnLineRoom];
    out.append(line, FormatPrnLine(line, layout, form, record));
}

void FormatPrnLineFieldByField(std::string& out, PrnLayout layout, TableForm form,
                               const QuoteRecord& record) {
    char line[kPrnLineRoom];
    out.append(line, WriteFieldByField(line, FormatOf(layout, form).mask, record));
}

PrnFile::PrnFile()
    : formats_{&FormatOf(PrnLayout::Close, TableForm::Column),
               &FormatOf(PrnLayout::Close, TableForm::Decimal)} {}

int16_t PrnFile::create(host::OutputFolders& out, std::string_view dosPath, PrnLayout layout) {
    abandon();
    formats_[0] = &FormatOf(layout, TableForm::Column);
    formats_[1] = &FormatOf(layout, TableForm::Decimal);
    out_ = &out;
    path_.assign(dosPath);
    temporary_ = WithExtension(dosPath, kPrnTemporaryExtension);
    int16_t code = file_.open(out, temporary_, host::OpenMode::CreateNew);
    if (code != 0 && out.deleteFile(temporary_) == 0) {
        code = file_.open(out, temporary_, host::OpenMode::CreateNew);  // one left behind
    }
    if (code != 0) return code;
    active_ = true;
    return 0;
}

void PrnFile::write(const QuoteRecord& record, std::string_view line, TableForm form) {
    if (LeftOutOfListing(record, line, form)) return;
    // Formatted on the stack and copied into the file's buffer with its line end.
    char text[kPrnLineRoom];
    const PrnLineFormat& format = *formats_[form == TableForm::Decimal ? 1 : 0];
    file_.writeLine(std::string_view(text, FormatLine(text, format, record)));
}

int16_t PrnFile::finish() {
    if (!active_) return 0;
    int16_t code = file_.close();
    // The earlier listing goes just before: renaming over it would make
    // some file systems (ext4) write the new one out at once.
    if (code == 0) code = out_->replaceOutput(temporary_, path_);
    if (code != 0) {
        abandon();
        return code;
    }
    active_ = false;
    return 0;
}

void PrnFile::abandon() {
    if (!active_) return;
    active_ = false;
    // Whatever stays of the temporary is removed by the next run.
    (void)file_.close();
    (void)out_->deleteFile(temporary_);
}

void PrnFile::discard() {
    if (!active_) return;
    abandon();
    // An earlier listing of the name goes too; one that cannot be deleted
    // stays as it was, complete.
    (void)out_->deleteFile(path_);
}

}  // namespace quotes
