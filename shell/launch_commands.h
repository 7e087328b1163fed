// F3, F4 and F6 of the main screen: Procomm, the word processor and the
// spreadsheet, through the launcher (procomm/caller.h).
#pragma once

#include "procomm/caller.h"

namespace shell {

struct Program;

// The launcher's view of the program; also for the script request form.
procomm::CallerContext CallerOf(Program& p);

// Procomm without a script.
void StartProcomm(Program& p);
void StartWordProcessor(Program& p);
void StartSpreadsheet(Program& p);

}  // namespace shell
