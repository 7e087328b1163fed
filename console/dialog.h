// The recurring message dialogs: stored screens painted over the current
// screen (usually the empty message frame, screen 11, and a message inside
// it), shadow changes, a sound and a key. Each dialog has its own order of
// these steps (the unreadable-directory dialog switches the shadow off before
// the frame, the 100-file notice paints the frame with its shadow first), so
// a dialog is a list of steps run in order.
#pragma once

#include <initializer_list>
#include <string>

#include "console/ui.h"

namespace console {

// The empty message frame, rows 9 to 16, columns 22 to 58.
inline constexpr int kMessageFrame = 11;

struct DialogStep {
    enum class Kind {
        Paint,     // stored screen `screen` at its stored position
        ShadowOn,  // character 0, attribute 07h
        ShadowOff,
        AlertTone,
        Buzz,       // ERRBUZZ
        Beep,       // the console bell
        WaitChar,   // a waiting read of one character, not echoed
        WaitASec,   // WAITASEC with the dialog's seconds and key
        FlushKeys,  // KBCLEAR
    };
    Kind kind;
    int screen = 0;
};

// The steps by name, for lists that read like the dialogs they describe:
//   {dialog::ShadowOff, dialog::Paint(11), dialog::Paint(2), dialog::ShadowOn, ...}
namespace dialog {
constexpr DialogStep Paint(int screen) { return {DialogStep::Kind::Paint, screen}; }
inline constexpr DialogStep ShadowOn{DialogStep::Kind::ShadowOn};
inline constexpr DialogStep ShadowOff{DialogStep::Kind::ShadowOff};
inline constexpr DialogStep AlertTone{DialogStep::Kind::AlertTone};
inline constexpr DialogStep Buzz{DialogStep::Kind::Buzz};
inline constexpr DialogStep Beep{DialogStep::Kind::Beep};
inline constexpr DialogStep WaitChar{DialogStep::Kind::WaitChar};
inline constexpr DialogStep WaitASec{DialogStep::Kind::WaitASec};
inline constexpr DialogStep FlushKeys{DialogStep::Kind::FlushKeys};
}  // namespace dialog

// Where a WaitASec step waits: the seconds (in/out, as WAITASEC treats them;
// none means no time limit) and the key's last character.
struct DialogWait {
    float* seconds = nullptr;
    std::string* key = nullptr;
};

// Runs the steps in order. Returns the answer: the character of the last
// WaitChar step (0 for a function or cursor key), or the first character of
// the last WaitASec key (0 for none).
char RunDialog(Ui& ui, std::initializer_list<DialogStep> steps, DialogWait wait = {});

// Whether a dialog's answer is "a" or "A" (abort).
inline bool IsAbort(char answer) { return answer == 'a' || answer == 'A'; }

}  // namespace console
