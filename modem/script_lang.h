// The script language tally-procomm runs: the commands of the Procomm
// scripts the program writes (".CMD" and ".ASP", with or without
// "proc main" ... "endproc") and what a tkr.dat template may use of the same
// set. Commands in any case; ";" starts a comment outside quotes.
//
//   DIAL "entry"                 connect through the dialing directory
//   TRANSMIT "text"              send; caret notation: ^M carriage return, ^C Ctrl-C, ^^ a caret
//   WAITFOR "text" [n|FOREVER]   wait for the text: n seconds, FOREVER, or the default wait
//   PAUSE n                      n seconds
//   LOG OPEN "file" / LOG CLOSE  capture what the other side sends
//   ALARM [n]                    sound the bell
//   HANGUP                       drop the line
//   QUIT                         end the script
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace modem {

struct Command {
    enum Verb { Dial, Transmit, WaitFor, Pause, LogOpen, LogClose, Alarm, Hangup, Quit } verb;
    int line = 0;          // 1-based line in the script file
    std::string text;      // DIAL's entry, TRANSMIT's bytes (caret notation decoded),
                           // WAITFOR's text, LOG OPEN's file
    int seconds = -1;      // WAITFOR: -1 the default wait; PAUSE, ALARM: the count
    bool forever = false;  // WAITFOR ... FOREVER
};

// Decodes caret notation: ^ and a letter or one of @[\]_ is that control
// character, ^? is DEL, ^^ a caret; a caret before anything else, or at the end, stays.
std::string DecodeCaret(std::string_view text);

// Parses a whole script. On a malformed line or an unknown command returns
// false with `error` as "FILE:LINE: what".
[[nodiscard]] bool ParseScript(std::string_view text, std::string_view fileName,
                               std::vector<Command>& commands, std::string& error);

}  // namespace modem
