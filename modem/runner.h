// tally-procomm: runs a Procomm script the program wrote, standing in for
// Procomm on this host.
//
//   tally-procomm [--dir FILE] [--wait SECONDS] [--limit SECONDS] /fSCRIPT
//
// Any argument that begins with /f (or -f) is the script, as with Procomm
// (the command line is read in app/procomm_args.h).
//
// SCRIPT is a DOS path (C:\PCPLUS\mmm34.asp, through the program's drive
// mapping: TALLY_DATA, TALLY_DRIVE_x) or a host path; "/f" may stand apart
// from it. LOG OPEN names are resolved the same way. DIAL looks its entry up
// in the dialing directory, tally.dir beside the script (or --dir).
//
// Exit codes:
//   0  the script ended (QUIT or its last line)
//   1  error: the script or directory cannot be read, a malformed line or an
//      unknown command (reported with file and line), a DIAL that fails, a
//      capture that cannot be written
//   2  usage
//   3  the line went down while the script waited for or sent text
//   4  the session time limit ran out (WAITFOR ... FOREVER included)
//   5  the user hung up (Esc or Ctrl-C)
//   128+N  hung up after signal N
#pragma once

#include <csignal>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "host/settings.h"
#include "modem/session_view.h"

namespace modem {

inline constexpr int kRunOk = 0;
inline constexpr int kRunError = 1;
inline constexpr int kRunUsage = 2;
inline constexpr int kRunLineLost = 3;
inline constexpr int kRunTimeLimit = 4;
inline constexpr int kRunUserHangUp = 5;

struct RunnerOptions {
    std::string script;              // as given after /f
    std::filesystem::path dialDir;   // empty: tally.dir beside the script
    double defaultWaitSeconds = 30;  // WAITFOR without a time
    double sessionLimitSeconds = 4 * 3600.0;
};

struct RunnerEnvironment {
    host::Settings settings;                               // the drive mapping
    std::filesystem::path serviceProgram = "tally-mmm34";  // for mmm34 entries
    int keyFd = -1;   // keys typed by the user: Esc or Ctrl-C hang up
    int wakeFd = -1;  // becomes readable when a signal arrived
    const volatile std::sig_atomic_t* signalled = nullptr;  // the signal's number, or 0
};

// Runs the script. Messages about failures go to `err`; the session goes to
// `view`.
int RunScript(const RunnerOptions& options, const RunnerEnvironment& env, SessionView& view,
              std::ostream& err);

}  // namespace modem
