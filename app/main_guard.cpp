/*
 * Runs a program's body and turns an escaping exception into one line of text and a failure exit
 * code.
 */
#include "app/main_guard.h"

#include <exception>
#include <ostream>
#include <string>

#include "host/exit.h"

namespace app {

int GuardedMain(std::string_view program, std::ostream& err,
                const std::function<int()>& run) noexcept {
    std::string what;
    try {
        return run();
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
        what = "an unknown exception";
    }
    // One line, whatever the text holds.
    for (char& c : what) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    try {
        // Writing can itself throw if the stream is set to; uncaught in a noexcept function, that
        // would terminate the program without the exit code below.
        err << program << ": stopped by an unexpected failure: " << what << std::endl;
    } catch (...) {
    }
    return host::kExitFailure;
}

}  // namespace app
