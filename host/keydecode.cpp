#include "host/keydecode.h"

#include <array>
#include <cctype>

#include "host/cp437.h"

namespace host {
namespace {

// ---------------------------------------------------------------------------
// The US PC keyboard: scan codes of the ASCII characters (shifted characters
// share the scan code of their key). 0 where no key gives the character.
// clang-format off
constexpr std::array<uint8_t, 128> kAsciiScan = [] {
    std::array<uint8_t, 128> s{};
    auto set = [&s](std::string_view chars, uint8_t code) {
        for (char c : chars) s[static_cast<uint8_t>(c)] = code;
    };
    set("1!", 0x02), set("2@", 0x03), set("3#", 0x04), set("4$", 0x05), set("5%", 0x06);
    set("6^", 0x07), set("7&", 0x08), set("8*", 0x09), set("9(", 0x0A), set("0)", 0x0B);
    set("-_", 0x0C), set("=+", 0x0D);
    set("qQ", 0x10), set("wW", 0x11), set("eE", 0x12), set("rR", 0x13), set("tT", 0x14);
    set("yY", 0x15), set("uU", 0x16), set("iI", 0x17), set("oO", 0x18), set("pP", 0x19);
    set("[{", 0x1A), set("]}", 0x1B);
    set("aA", 0x1E), set("sS", 0x1F), set("dD", 0x20), set("fF", 0x21), set("gG", 0x22);
    set("hH", 0x23), set("jJ", 0x24), set("kK", 0x25), set("lL", 0x26);
    set(";:", 0x27), set("'\"", 0x28), set("`~", 0x29), set("\\|", 0x2B);
    set("zZ", 0x2C), set("xX", 0x2D), set("cC", 0x2E), set("vV", 0x2F), set("bB", 0x30);
    set("nN", 0x31), set("mM", 0x32), set(",<", 0x33), set(".>", 0x34), set("/?", 0x35);
    set(" ", scan::kSpace);
    // Control characters: Ctrl with the key, and the keys that send them.
    for (int c = 1; c <= 26; ++c) s[c] = s['a' + c - 1];
    s[0x00] = 0x03;  // Ctrl-@ (Ctrl-2)
    s[0x08] = scan::kBackspace;
    s[0x09] = scan::kTab;
    s[0x0D] = scan::kEnter;
    s[0x1B] = scan::kEsc;
    s[0x1C] = 0x2B, s[0x1D] = 0x1B, s[0x1E] = 0x07, s[0x1F] = 0x0C;
    s[0x7F] = scan::kBackspace;
    return s;
}();
// clang-format on

constexpr Key Extended(uint8_t scanCode) { return Key{scanCode, 0}; }

// ---------------------------------------------------------------------------
// Modifiers in terminal sequences: xterm's parameter is 1 + the sum of
// Shift 1, Alt 2, Ctrl 4 (Meta 8 counts as Alt).
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

// The PC codes of extended keys held with Shift, Ctrl or Alt; 0 where the PC
// gives the plain key.
struct Variants {
    uint8_t base, shift, ctrl, alt;
};
// clang-format off
constexpr Variants kVariants[] = {
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71},  // F1 .. F10
    {scan::kF11, 0x87, 0x89, 0x8B}, {scan::kF12, 0x88, 0x8A, 0x8C},
    {scan::kHome, 0, 0x77, 0x97},  {scan::kUp, 0, 0x8D, 0x98},
    {scan::kPgUp, 0, 0x84, 0x99},  {scan::kLeft, 0, scan::kCtrlLeft, 0x9B},
    {scan::kRight, 0, scan::kCtrlRight, 0x9D}, {scan::kEnd, 0, scan::kCtrlEnd, 0x9F},
    {scan::kDown, 0, 0x91, 0xA0},  {scan::kPgDn, 0, 0x76, 0xA1},
    {scan::kIns, 0, 0x92, 0xA2},   {scan::kDel, 0, 0x93, 0xA3},
};
// clang-format on

Key WithModifier(Key key, int modifier) {
    if (modifier <= 1 || key.ch != 0) return key;
    const int bits = modifier - 1;
    for (const Variants& v : kVariants) {
        if (v.base != key.scan) continue;
        uint8_t code = 0;
        if (bits & (kAlt | kMeta))
            code = v.alt;
        else if (bits & kCtrl)
            code = v.ctrl;
        else if (bits & kShift)
            code = v.shift;
        return code ? Extended(code) : key;
    }
    return key;
}

// ---------------------------------------------------------------------------
// The sequences. CSI (Esc [) keys end in "~" with a number (VT220, rxvt,
// the Linux console, xterm's editing keys) or in a letter (xterm's cursor
// keys and F1-F4); SS3 (Esc O) keys end in a letter (application cursor
// mode, xterm's and VT100's F1-F4, the keypad, rxvt's Ctrl+cursor keys); the
// Linux console sends F1-F5 as Esc [ [ A .. E.

struct NumberKey {
    int number;
    Key key;
};
// clang-format off
constexpr NumberKey kTildeKeys[] = {
    {1, Extended(scan::kHome)}, {2, Extended(scan::kIns)},   {3, Extended(scan::kDel)},
    {4, Extended(scan::kEnd)},  {5, Extended(scan::kPgUp)},  {6, Extended(scan::kPgDn)},
    {7, Extended(scan::kHome)}, {8, Extended(scan::kEnd)},   {11, Extended(0x3B)},
    {12, Extended(0x3C)},       {13, Extended(0x3D)},        {14, Extended(0x3E)},
    {15, Extended(0x3F)},       {17, Extended(0x40)},        {18, Extended(0x41)},
    {19, Extended(0x42)},       {20, Extended(0x43)},        {21, Extended(0x44)},
    {23, Extended(scan::kF11)}, {24, Extended(scan::kF12)},
};
// clang-format on

struct LetterKey {
    char final;
    Key key;
    int modifier;  // implied by the sequence itself
};
// clang-format off
constexpr LetterKey kCsiLetterKeys[] = {
    {'A', Extended(scan::kUp), 0},    {'B', Extended(scan::kDown), 0},
    {'C', Extended(scan::kRight), 0}, {'D', Extended(scan::kLeft), 0},
    {'H', Extended(scan::kHome), 0},  {'F', Extended(scan::kEnd), 0},
    {'P', Extended(0x3B), 0},         {'Q', Extended(0x3C), 0},
    {'R', Extended(0x3D), 0},         {'S', Extended(0x3E), 0},
    {'Z', Extended(scan::kTab), 0},  // Shift-Tab
};
// clang-format on
// clang-format off
constexpr LetterKey kSs3Keys[] = {
    {'A', Extended(scan::kUp), 0},    {'B', Extended(scan::kDown), 0},
    {'C', Extended(scan::kRight), 0}, {'D', Extended(scan::kLeft), 0},
    {'H', Extended(scan::kHome), 0},  {'F', Extended(scan::kEnd), 0},
    {'P', Extended(0x3B), 0},         {'Q', Extended(0x3C), 0},
    {'R', Extended(0x3D), 0},         {'S', Extended(0x3E), 0},
    // rxvt: Ctrl with the cursor keys
    {'a', Extended(scan::kUp), 1 + kCtrl},    {'b', Extended(scan::kDown), 1 + kCtrl},
    {'c', Extended(scan::kRight), 1 + kCtrl}, {'d', Extended(scan::kLeft), 1 + kCtrl},
    // the keypad in application mode: grey Enter and the operators give
    // what the main keys give; the digits as typed with Num Lock on
    {'M', Key{scan::kEnter, 0x0D}, 0}, {'o', Key{0x35, '/'}, 0},
    {'j', Key{0x37, '*'}, 0},          {'m', Key{0x4A, '-'}, 0},
    {'k', Key{0x4E, '+'}, 0},          {'n', Key{0x53, '.'}, 0},
    {'p', Key{0x52, '0'}, 0},          {'q', Key{0x4F, '1'}, 0},
    {'r', Key{0x50, '2'}, 0},          {'s', Key{0x51, '3'}, 0},
    {'t', Key{0x4B, '4'}, 0},          {'u', Key{0x4C, '5'}, 0},
    {'v', Key{0x4D, '6'}, 0},          {'w', Key{0x47, '7'}, 0},
    {'x', Key{0x48, '8'}, 0},          {'y', Key{0x49, '9'}, 0},
    // VT100's keypad comma, VT220's and xterm's keypad equals, Tab and Space,
    // and xterm's keypad 5 with Num Lock off
    {'l', Key{0x33, ','}, 0},          {'X', Key{0x0D, '='}, 0},
    {'I', Key{scan::kTab, 0x09}, 0},   {' ', Key{scan::kSpace, ' '}, 0},
    {'E', Key{0x4C, 0}, 0},
};
// clang-format on
// clang-format off
constexpr LetterKey kLinuxFunctionKeys[] = {
    {'A', Extended(0x3B), 0}, {'B', Extended(0x3C), 0}, {'C', Extended(0x3D), 0},
    {'D', Extended(0x3E), 0}, {'E', Extended(0x3F), 0},
};
// clang-format on

template <size_t N>
std::optional<Key> FindLetter(const LetterKey (&table)[N], char final, int modifier) {
    for (const LetterKey& k : table) {
        if (k.final == final) return WithModifier(k.key, k.modifier ? k.modifier : modifier);
    }
    return std::nullopt;
}

std::optional<Key> FindNumber(int number, int modifier) {
    for (const NumberKey& k : kTildeKeys) {
        if (k.number == number) return WithModifier(k.key, modifier);
    }
    return std::nullopt;
}

constexpr char kEscByte = 0x1B;
constexpr size_t kMaxSequence = 32;  // longer ones are noise, not keys

bool IsParameter(char c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediate(char c) { return c >= 0x20 && c <= 0x2F; }
bool IsFinal(char c) { return c >= 0x40 && c <= 0x7E; }

// The numbers of "n;m" parameters (missing ones are 0).
void ParseParameters(std::string_view params, int& first, int& second) {
    first = second = 0;
    int* target = &first;
    for (char c : params) {
        if (c == ';') {
            if (target == &second) break;
            target = &second;
        } else if (c >= '0' && c <= '9') {
            if (*target < 1000) *target = *target * 10 + (c - '0');
        }
    }
}

// The names of the keys for KeyByName.
struct NamedKey {
    std::string_view name;
    Key key;
};
// clang-format off
constexpr NamedKey kNamedKeys[] = {
    {"esc", Key{scan::kEsc, 0x1B}},
    {"enter", Key{scan::kEnter, 0x0D}},
    {"backspace", Key{scan::kBackspace, 0x08}},
    {"tab", Key{scan::kTab, 0x09}},
    {"shift-tab", Extended(scan::kTab)},
    {"space", Key{scan::kSpace, ' '}},
    {"home", Extended(scan::kHome)},
    {"up", Extended(scan::kUp)},
    {"pgup", Extended(scan::kPgUp)},
    {"left", Extended(scan::kLeft)},
    {"right", Extended(scan::kRight)},
    {"end", Extended(scan::kEnd)},
    {"down", Extended(scan::kDown)},
    {"pgdn", Extended(scan::kPgDn)},
    {"ins", Extended(scan::kIns)},
    {"del", Extended(scan::kDel)},
    {"ctrl-left", Extended(scan::kCtrlLeft)},
    {"ctrl-right", Extended(scan::kCtrlRight)},
    {"ctrl-end", Extended(scan::kCtrlEnd)},
    {"ctrl-home", Extended(0x77)},
    {"ctrl-pgup", Extended(0x84)},
    {"ctrl-pgdn", Extended(0x76)},
};
// clang-format on

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// "F1".."F12" after an optional prefix; 0 when not a function key name.
int FunctionKeyNumber(std::string_view name) {
    if (name.size() < 2 || name.size() > 3 || name[0] != 'f') return 0;
    int n = 0;
    for (char c : name.substr(1)) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return (n >= 1 && n <= 12) ? n : 0;
}

// The scan code of function key n (F11 and F12 do not follow F10).
uint8_t FunctionKeyScan(int n) {
    if (n == 11) return scan::kF11;
    if (n == 12) return scan::kF12;
    return static_cast<uint8_t>(scan::kF1 + n - 1);
}

}  // namespace

// ---------------------------------------------------------------------------

Key CharKey(uint8_t ch) {
    if (ch >= 0x80) return Key{0, ch};
    // DEL is what most terminals send for Backspace.
    if (ch == 0x7F) return Key{scan::kBackspace, 0x08};
    return Key{kAsciiScan[ch], ch};
}

std::optional<Key> AltKey(char c) {
    if (c >= '1' && c <= '9') return Extended(static_cast<uint8_t>(scan::kF1 + (c - '1')));
    if (c == '0') return Extended(scan::kF10);
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower >= 'a' && lower <= 'z') return Extended(kAsciiScan[static_cast<uint8_t>(lower)]);
    return std::nullopt;
}

std::optional<Key> KeyByName(std::string_view name) {
    if (name.size() == 1) return CharKey(static_cast<uint8_t>(name[0]));
    const std::string n = Lower(name);
    for (const NamedKey& k : kNamedKeys) {
        if (k.name == n) return k.key;
    }
    if (int f = FunctionKeyNumber(n)) return Extended(FunctionKeyScan(f));
    struct Prefix {
        std::string_view text;
        int modifier;
    };
    for (Prefix p :
         {Prefix{"shift-", 1 + kShift}, Prefix{"ctrl-", 1 + kCtrl}, Prefix{"alt-", 1 + kAlt}}) {
        if (n.rfind(p.text, 0) != 0) continue;
        const std::string_view rest = std::string_view(n).substr(p.text.size());
        if (int f = FunctionKeyNumber(rest)) {
            return WithModifier(Extended(FunctionKeyScan(f)), p.modifier);
        }
        if (rest.size() == 1 && rest[0] >= 'a' && rest[0] <= 'z') {
            if (p.modifier == 1 + kCtrl) return CharKey(static_cast<uint8_t>(rest[0] - 'a' + 1));
            if (p.modifier == 1 + kAlt) return AltKey(rest[0]);
        }
    }
    return std::nullopt;
}

std::optional<Key> KeyFromText(std::string_view text) {
    if (text.size() == 1) return CharKey(static_cast<uint8_t>(text[0]));
    if (text.size() == 2 && text[0] == '\0') return Extended(static_cast<uint8_t>(text[1]));
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// The decoder

void KeyDecoder::feed(std::string_view bytes) {
    pending_.append(bytes);
    decode(false);
}

bool KeyDecoder::next(Key& key) {
    if (keys_.empty()) return false;
    key = keys_.front();
    keys_.pop_front();
    return true;
}

void KeyDecoder::expire() { decode(true); }

// With `final` set nothing more is coming: what would wait for more bytes is
// taken byte by byte as typed.
void KeyDecoder::decode(bool final) {
    while (!pending_.empty()) {
        const uint8_t b = static_cast<uint8_t>(pending_[0]);
        size_t used = 1;
        if (b == kEscByte)
            used = decodeEscape(final);
        else if (b >= 0x80)
            used = decodeUtf8(final);
        else
            keys_.push_back(CharKey(b));
        if (used == 0) return;  // wait for the rest
        pending_.erase(0, used);
    }
}

size_t KeyDecoder::decodeEscape(bool final) {
    if (pending_.size() < 2) {
        if (!final) return 0;
        keys_.push_back(CharKey(kEscByte));
        return 1;
    }
    const char c = pending_[1];
    if (c == '[') {
        if (size_t used = decodeCsi(final)) return used;
    } else if (c == 'O') {
        if (size_t used = decodeSs3(final)) return used;
    } else if (auto alt = AltKey(c)) {
        keys_.push_back(*alt);
        return 2;
    }
    if ((c == '[' || c == 'O') && !final) return 0;
    // Esc on its own, followed by whatever was typed next.
    keys_.push_back(CharKey(kEscByte));
    return 1;
}

// Esc [ parameters intermediates final. Unknown sequences are dropped whole.
size_t KeyDecoder::decodeCsi(bool final) {
    const std::string_view s = pending_;
    // Linux console F1-F5: Esc [ [ A .. E
    if (s.size() >= 3 && s[2] == '[') {
        if (s.size() < 4) return 0;
        if (auto key = FindLetter(kLinuxFunctionKeys, s[3], 0)) keys_.push_back(*key);
        return 4;
    }
    size_t i = 2;
    while (i < s.size() && IsParameter(s[i])) ++i;
    // rxvt ends modified editing keys in "$" (Shift); it is taken as a final byte.
    while (i < s.size() && IsIntermediate(s[i]) && s[i] != '$') ++i;
    // Too long: noise. Always the same number of bytes goes, so that what
    // follows reads the same however the input was split into reads.
    if (i > kMaxSequence) return kMaxSequence + 1;
    if (i >= s.size()) return 0;
    const char fin = s[i];
    if (!IsFinal(fin) && fin != '$') return i;  // broken off: drop what came so far
    int first = 0, second = 0;
    ParseParameters(s.substr(2, i - 2), first, second);
    std::optional<Key> key;
    switch (fin) {
        case '~':
            key = FindNumber(first, second);
            break;
        case '^':
            key = FindNumber(first, 1 + kCtrl);
            break;  // rxvt
        case '$':
            key = FindNumber(first, 1 + kShift);
            break;  // rxvt
        case '@':
            key = FindNumber(first, 1 + kCtrl + kShift);
            break;  // rxvt
        default: {
            // xterm: "1;m" with the modifier second; older forms give it alone.
            const int modifier = second ? second : (first > 1 ? first : 0);
            key = FindLetter(kCsiLetterKeys, fin, modifier);
            break;
        }
    }
    if (key) keys_.push_back(*key);
    return i + 1;
}

// Esc O [modifier digit] letter.
size_t KeyDecoder::decodeSs3(bool final) {
    const std::string_view s = pending_;
    if (s.size() < 3) return 0;
    size_t i = 2;
    int modifier = 0;
    if (s[i] >= '0' && s[i] <= '9') {
        modifier = s[i] - '0';
        if (s.size() < 4) return 0;
        ++i;
    }
    if (auto key = FindLetter(kSs3Keys, s[i], modifier)) keys_.push_back(*key);
    return i + 1;
}

// A UTF-8 character becomes the CP437 code that shows it; characters CP437
// does not have, and malformed bytes, are dropped.
size_t KeyDecoder::decodeUtf8(bool final) {
    const std::string_view s = pending_;
    const uint8_t lead = static_cast<uint8_t>(s[0]);
    size_t len = 0;
    char32_t cp = 0;
    if ((lead & 0xE0) == 0xC0)
        len = 2, cp = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0)
        len = 3, cp = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0)
        len = 4, cp = lead & 0x07;
    else
        return 1;  // a stray continuation byte
    for (size_t i = 1; i < len; ++i) {
        if (i >= s.size()) return final ? i : 0;
        const uint8_t b = static_cast<uint8_t>(s[i]);
        if ((b & 0xC0) != 0x80) return i;  // broken off: drop the lead
        cp = (cp << 6) | (b & 0x3F);
    }
    const int code = UnicodeToCp437(cp);
    if (code > 0) keys_.push_back(Key{0, static_cast<uint8_t>(code)});
    return len;
}

}  // namespace host
