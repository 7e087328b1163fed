/*
 * Runs a dialog's steps strictly in list order, passing each to the Ui and keeping the answer of
 * the latest waiting step. A list without such a step returns 0.
 */
#include "console/dialog.h"

namespace console {

char RunDialog(Ui& ui, std::initializer_list<DialogStep> steps, DialogWait wait) {
    char answer = 0;
    for (const DialogStep& step : steps) {
        switch (step.kind) {
            case DialogStep::Kind::Paint:
                ui.Paint(step.screen);
                break;
            case DialogStep::Kind::ShadowOn:
                ui.ShadowOn();
                break;
            case DialogStep::Kind::ShadowOff:
                ui.ShadowOff();
                break;
            case DialogStep::Kind::AlertTone:
                ui.AlertTone();
                break;
            case DialogStep::Kind::Buzz:
                ui.Buzz();
                break;
            case DialogStep::Kind::Beep:
                ui.Beep();
                break;
            case DialogStep::Kind::WaitChar:
                answer = ui.WaitChar();
                break;
            case DialogStep::Kind::WaitASec: {
                float noLimit = 0;
                std::string key;
                // WaitASec takes references, so locals stand in for whatever the caller left out.
                // Pointers that were given let the caller see the changed seconds and the key.
                float& seconds = wait.seconds ? *wait.seconds : noLimit;
                std::string& into = wait.key ? *wait.key : key;
                ui.WaitASec(seconds, into);
                // An empty key gives 0, which also replaces the answer of an earlier wait.
                answer = into.empty() ? '\0' : into[0];
                break;
            }
            case DialogStep::Kind::FlushKeys:
                ui.FlushKeys();
                break;
        }
    }
    return answer;
}

}  // namespace console
