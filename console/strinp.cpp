#include "console/strinp.h"

#include <algorithm>
#include <array>

#include "console/keys.h"
#include "host/machine.h"
#include "services/video.h"

namespace console {

namespace {

// The list constructor keeps the leading zero byte, so the text is two characters long; taken as a
// C string it would end at that byte and be empty.
std::string Extended(uint8_t scan) { return std::string{'\0', static_cast<char>(scan)}; }

// Bit 7 is dropped first, so a blank marked mandatory (A0h) is still fixed text.
bool IsFixed(uint8_t maskChar) { return (maskChar & 0x7F) == ' '; }
bool IsMandatory(uint8_t maskChar) { return (maskChar & 0x80) != 0; }
bool IsEmpty(char c) { return c == ' ' || c == kFieldFill; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsWordDelimiter(char c) {
    return c == ' ' || c == '.' || c == '\\' || c == '/' || c == '"' || c == kFieldFill;
}

// Case conversion by bit 5; only a letter comes out in range.
bool ToUpper(char typed, char& stored) {
    // 'a' (61h) becomes 'A' (41h), while '5' (35h) becomes 15h and is refused. stored is
    // overwritten even then, so it means nothing after false.
    stored = static_cast<char>(static_cast<uint8_t>(typed) & ~0x20);
    return stored >= 'A' && stored <= 'Z';
}
bool ToLower(char typed, char& stored) {
    stored = static_cast<char>(static_cast<uint8_t>(typed) | 0x20);
    return stored >= 'a' && stored <= 'z';
}

// Where the next step of the edit loop starts.
enum class Step { Clamp, Draw, SkipFixed };

// One call's working state.
class FieldEditor {
  public:
    FieldEditor(host::Machine& machine, std::string text, const std::string& mask,
                const DisplayParams& shapes, bool conceal, int16_t attribute,
                std::string_view refused)
        : machine_(machine),
          text_(std::move(text)),
          mask_(mask),
          shapes_(shapes),
          conceal_(conceal),
          attribute_(attribute),
          refused_(refused) {
        // Read once, since ShowCursor moves this same cursor during the edit. Row 4, column 9
        // (0-based) gives 4 * 80 + 9 = 329.
        const host::Cursor& at = machine.screen().cursor();
        origin_ = at.row * host::kColumns + at.col;
    }

    int length() const { return static_cast<int>(text_.size()); }

    // Runs the edit loop; returns the exit key once validation passed.
    std::string Run(int16_t& cursor, int16_t keyOption);
    // The tidied value, drawn in place.
    std::string Finish();

  private:
    uint8_t MaskAt(int pos) const { return static_cast<uint8_t>(mask_[pos - 1]); }
    char& TextAt(int pos) { return text_[pos - 1]; }
    // Last position of the run of equal mask characters that starts at pos.
    int RunEnd(int pos) const;

    void Draw(const std::string& text);
    void ShowCursor(int pos);
    void HideCursor();
    std::string WaitKey(int16_t keyOption);
    void Buzz() { ERRBUZZ(machine_); }

    void SkipFixed(int& pos);
    void End(int& pos);
    void WordJump(int& pos);
    void Backspace(int& pos);
    void DeleteAt(int pos);
    void Store(int pos, char c);
    // The first mandatory position left empty, or 0.
    int MissingMandatory() const;

    host::Machine& machine_;
    std::string text_;
    const std::string& mask_;
    const DisplayParams& shapes_;
    bool conceal_;
    int16_t attribute_;
    std::string_view refused_;
    int origin_ = 0;  // screen cell of position 1, row * 80 + column, 0-based
    bool insert_ = false;
    int direction_ = 1;
};

// The whole byte is compared, bit 7 included, so a mandatory and an optional position of one class
// belong to different runs. mask_[end] is the position after end: in "99 99" position 1 gives 2,
// because the blank at position 3 differs.
int FieldEditor::RunEnd(int pos) const {
    int end = pos;
    while (end < length() && mask_[end] == mask_[pos - 1]) ++end;
    return end;
}

// Concealed, every position up to the last one that holds a character is an
// asterisk; only the asterisks and what follows them are ever written.
void FieldEditor::Draw(const std::string& text) {
    std::string shown = text;
    if (conceal_) {
        const auto last =
            std::find_if(shown.rbegin(), shown.rend(), [](char c) { return !IsEmpty(c); });
        // last.base() is one past the last filled character: "ab" and two fill characters become
        // two asterisks and the same two fill characters. With nothing filled in it equals begin()
        // and no asterisk is drawn.
        std::fill(shown.begin(), last.base(), '*');
    }
    services::WriteText(machine_, shown, 0, static_cast<int16_t>(origin_ / host::kColumns + 1),
                        static_cast<int16_t>(origin_ % host::kColumns + 1), attribute_);
}

void FieldEditor::ShowCursor(int pos) {
    host::Cursor& cursor = machine_.screen().cursor();
    const int cell = std::min(origin_ + pos - 1, host::kRows * host::kColumns - 1);
    cursor.row = cell / host::kColumns;
    cursor.col = cell % host::kColumns;
    cursor.visible = true;
    cursor.startLine = static_cast<uint8_t>(insert_ ? shapes_.insertStart : shapes_.normalStart);
    cursor.endLine = static_cast<uint8_t>(insert_ ? shapes_.insertEnd : shapes_.normalEnd);
    machine_.screen().touch();
}

void FieldEditor::HideCursor() {
    machine_.screen().cursor().visible = false;
    machine_.screen().touch();
}

std::string FieldEditor::WaitKey(int16_t keyOption) {
    std::string key;
    for (;;) {
        MHINKEY(machine_, key, keyOption);
        if (!key.empty()) return key;
        machine_.pollIdle();
    }
}

// Moves in direction_ and turns round at either end. With mask "99 " and position 3 going right,
// the step to 4 is put back to 3, the direction flips and the next step stops on 2. The loop ends
// because at least one position is not fixed.
void FieldEditor::SkipFixed(int& pos) {
    while (IsFixed(MaskAt(pos))) {
        pos += direction_;
        if (pos >= length()) {
            pos = length();
            direction_ = -1;
        }
        if (pos < 1) {
            pos = 1;
            direction_ = 1;
        }
    }
}

// Just after the last character; in a full field on the last position. An
// empty field keeps the cursor on its first position.
void FieldEditor::End(int& pos) {
    // Leftwards, so that SkipFixed goes back when the place after the text is fixed: mask "99 9"
    // with 12 typed gives position 3, which is fixed, and the cursor settles on 2.
    direction_ = -1;
    pos = length();
    while (pos > 1 && IsEmpty(TextAt(pos))) --pos;
    if (pos < length() && !(pos == 1 && IsEmpty(TextAt(1)))) ++pos;
}

// Steps to the next delimiter and one beyond. In "ab.cd", going right from 1 lands on 4, the start
// of the next word; going left from 5 lands on 2, the end of the previous one. Already at the end
// it is heading for, it returns without moving.
void FieldEditor::WordJump(int& pos) {
    const auto step = [&] { pos = std::clamp(pos + direction_, 1, length()); };
    for (;;) {
        if (pos == 1 && direction_ < 0) return;
        if (pos == length() && direction_ > 0) return;
        step();
        if (IsWordDelimiter(TextAt(pos))) {
            step();
            return;
        }
    }
}

// A refused Backspace (at the start, or with only fixed text to its left)
// leaves the field and the cursor as they were.
void FieldEditor::Backspace(int& pos) {
    if (pos == 1) {
        Buzz();
        return;
    }
    // Fixed text is crossed: with mask "99 99", Backspace on position 4 deletes at 2. The loop
    // stops at 1 whether or not that is fixed, hence the test after it.
    int to = pos - 1;
    while (to > 1 && IsFixed(MaskAt(to))) --to;
    if (IsFixed(MaskAt(to))) {
        Buzz();
        return;
    }
    pos = to;
    direction_ = -1;
    DeleteAt(pos);
}

// Closes the gap within one run of equal mask characters, so fixed text and other classes stay in
// place: under "99 99", deleting position 1 of "12/34" leaves "2", a fill character and "/34".
void FieldEditor::DeleteAt(int pos) {
    const int end = RunEnd(pos);
    for (int p = pos; p < end; ++p) TextAt(p) = TextAt(p + 1);
    TextAt(end) = kFieldFill;
}

void FieldEditor::Store(int pos, char c) {
    if (insert_ && pos < length()) {
        // Copies from the run's end downwards so no character is overwritten before it has moved;
        // the last of the run drops out. Under "999", inserting 9 at position 1 turns "123" into
        // "912".
        for (int p = RunEnd(pos); p > pos; --p) TextAt(p) = TextAt(p - 1);
    }
    TextAt(pos) = c;
}

int FieldEditor::MissingMandatory() const {
    for (int pos = 1; pos <= length(); ++pos) {
        const uint8_t m = MaskAt(pos);
        // Fixed text cannot be typed over, so it is never asked for.
        if (IsMandatory(m) && !IsFixed(m) && IsEmpty(text_[pos - 1])) return pos;
    }
    return 0;
}

std::string FieldEditor::Run(int16_t& cursor, int16_t keyOption) {
    int pos = cursor;
    if (pos < 1 || pos > length()) pos = 1;
    Step next = Step::Clamp;
    for (;;) {
        if (next == Step::Clamp) {
            if (pos > length()) {
                pos = length();
                Buzz();
            } else if (pos < 1) {
                pos = 1;
                Buzz();
            }
        }
        if (next != Step::SkipFixed) Draw(text_);
        SkipFixed(pos);
        ShowCursor(pos);
        std::string key = WaitKey(keyOption);
        HideCursor();

        if (IsFieldExitKey(key)) {
            if (const int missing = MissingMandatory()) {
                pos = missing;
                Buzz();
                next = Step::Clamp;
                continue;
            }
            cursor = static_cast<int16_t>(pos);
            return key;
        }

        direction_ = 1;
        if (IsExtended(key)) {
            switch (KeyScan(key)) {
                case scan::kLeft:
                    --pos;
                    direction_ = -1;
                    next = Step::Clamp;
                    break;
                case scan::kRight:
                    ++pos;
                    next = Step::Clamp;
                    break;
                case scan::kHome:
                    pos = 1;
                    next = Step::SkipFixed;
                    break;
                case scan::kEnd:
                    End(pos);
                    next = Step::Draw;
                    break;
                case scan::kIns:
                    insert_ = !insert_;
                    next = Step::SkipFixed;
                    break;
                case scan::kDel:
                    DeleteAt(pos);
                    next = Step::Draw;
                    break;
                case scan::kCtrlLeft:
                case scan::kCtrlRight:
                    direction_ = KeyScan(key) == scan::kCtrlLeft ? -1 : 1;
                    WordJump(pos);
                    next = Step::SkipFixed;
                    break;
                case scan::kCtrlEnd:
                    for (int p = pos; p <= length(); ++p)
                        if (!IsFixed(MaskAt(p))) TextAt(p) = kFieldFill;
                    next = Step::Draw;
                    break;
                default:
                    Buzz();
                    next = Step::SkipFixed;
                    break;
            }
            continue;
        }

        const char typed = KeyChar(key);
        if (typed == ch::kBackspace) {
            Backspace(pos);
            next = Step::Draw;
            continue;
        }
        char stored = 0;
        // Control characters (Tab, Ctrl combinations) are never field text:
        // a line feed in a value would break the one-line tkr.cfg.
        const bool control = static_cast<uint8_t>(typed) < ' ';
        const bool refused = refused_.find(typed) != std::string_view::npos;
        if (control || refused || !AcceptMaskChar(MaskAt(pos), typed, stored)) {
            Buzz();
            next = Step::SkipFixed;
            continue;
        }
        Store(pos, stored);
        if (pos < length()) ++pos;
        next = Step::Draw;
    }
}

std::string FieldEditor::Finish() {
    std::string result = text_;
    const auto last =
        std::find_if(result.rbegin(), result.rend(), [](char c) { return !IsEmpty(c); });
    // Cut first, then turn the remaining fill into blanks: "AB", fill, "C", fill becomes "AB C".
    // Leading blanks are kept.
    result.erase(last.base(), result.end());
    std::replace(result.begin(), result.end(), kFieldFill, ' ');
    Draw(result);
    // The result may be shorter than the field; blanks over the rest remove fill characters still
    // showing there. With 8 positions and 3 characters, 5 blanks go out from origin_ + 3.
    const int rest = static_cast<int>(mask_.size()) - static_cast<int>(result.size());
    if (rest > 0) {
        const int cell = origin_ + static_cast<int>(result.size());
        services::WriteText(machine_, std::string(static_cast<size_t>(rest), ' '), 0,
                            static_cast<int16_t>(cell / host::kColumns + 1),
                            static_cast<int16_t>(cell % host::kColumns + 1), attribute_);
    }
    return result;
}

}  // namespace

bool IsFieldExitKey(const std::string& key) {
    static const std::array<std::string, 16> kExitKeys = {
        std::string(1, ch::kEnter), Extended(scan::kUp),   Extended(scan::kDown),
        Extended(scan::kPgUp),      Extended(scan::kPgDn), Extended(scan::kF1),
        Extended(scan::kF2),        Extended(scan::kF3),   Extended(scan::kF4),
        Extended(scan::kF5),        Extended(scan::kF6),   Extended(scan::kF7),
        Extended(scan::kF8),        Extended(scan::kF9),   Extended(scan::kF10),
        std::string(1, ch::kEsc)};
    return std::find(kExitKeys.begin(), kExitKeys.end(), key) != kExitKeys.end();
}

bool AcceptMaskChar(uint8_t maskChar, char typed, char& stored) {
    stored = typed;
    if (IsMandatory(maskChar) && IsEmpty(typed)) return false;
    switch (maskChar & 0x7F) {
        case ' ':
            return false;
        case '#':
            return IsDigit(typed) || typed == '-' || typed == '.' || typed == ' ';
        case '9':
            return IsDigit(typed);
        case '@':
            return IsDigit(typed) || typed == ' ';
        case 'A':
            return ToUpper(typed, stored);
        case 'B':
            return typed == ' ' || ToUpper(typed, stored);
        case 'a':
            return ToLower(typed, stored);
        case 'b':
            return typed == ' ' || ToLower(typed, stored);
        case 'C':
            if (IsDigit(typed) || typed == '\\' || typed == ' ') return true;
            return ToUpper(typed, stored);
        default:  // "?" and every other mask character
            return true;
    }
}

void STRINP(host::Machine& machine, std::string& value, std::string& mask, int16_t& cursor,
            const DisplayParams& shapes, std::string& exitKey, int16_t keyOption, bool conceal,
            int16_t attribute, std::string_view refused) {
    // all_of is true for an empty mask too. Mask and cursor are left alone on this path.
    if (std::all_of(mask.begin(), mask.end(),
                    [](char m) { return IsFixed(static_cast<uint8_t>(m)); })) {
        value.clear();
        exitKey.clear();
        return;
    }
    std::string text = value;
    // Whichever is shorter is extended, so that text and mask have equal length, as MaskAt, TextAt
    // and RunEnd rely on. The extended mask stays with the caller.
    if (mask.size() > text.size()) text.resize(mask.size(), kFieldFill);
    if (text.size() > mask.size()) mask.resize(text.size(), '?');
    if (std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; }))
        std::fill(text.begin(), text.end(), kFieldFill);

    FieldEditor editor(machine, std::move(text), mask, shapes, conceal, attribute, refused);
    exitKey = editor.Run(cursor, keyOption);
    value = editor.Finish();
}

}  // namespace console
