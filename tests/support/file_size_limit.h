// The file-size limit of the process as a stand-in for a full disk: every
// write that would grow a file fails (EFBIG) while it is in effect.
#pragma once

namespace tally_test {

// Lets no file grow (SIGXFSZ ignored, so the write fails instead of ending
// the process). False when the limit cannot be set here.
bool StopFileGrowth();
// Lifts the limit again and gives SIGXFSZ back its default.
void AllowFileGrowth();

}  // namespace tally_test
