// Runs a piece of work once for every host file call it makes, with that
// call failing, and hands each outcome to a check: the fault-injection sweep
// of the host file calls (host/sys_calls.h).
#pragma once

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/sys_calls.h"

namespace tally_test {

// The files of a folder, by name, with their content.
using FolderImage = std::map<std::string, std::string>;
FolderImage ImageOf(const std::filesystem::path& folder);
// Makes the folder hold exactly `image`.
void Restore(const std::filesystem::path& folder, const FolderImage& image);

// The TKR and PRN files of `now` that are neither as in `before` nor as in
// `complete`, and those of `before` that are gone, each with what it holds;
// empty when every file is as before or complete. Other names (temporaries,
// the journal) are the next run's to remove and are not looked at.
std::vector<std::string> NeitherBeforeNorComplete(const FolderImage& now, const FolderImage& before,
                                                  const FolderImage& complete);

// The errnos the sweep uses.
inline constexpr int kSweepErrors[] = {EIO, ENOSPC, EACCES, ENOENT, EINTR};

// How many host file calls `work` makes.
int64_t CountCalls(const std::function<void()>& work);

// For every errno of kSweepErrors and every N from 1 to the calls of a clean
// run: `prepare`, then `work` with the Nth call failing, then `check(N, err,
// failed)` (whether the call was reached). Returns the number of runs.
int64_t Sweep(const std::function<void()>& prepare, const std::function<void()>& work,
              const std::function<void(int64_t, int, bool)>& check);

// The crash mode: for every N from 1 to the calls of a clean run (every
// `step`th N when `step` > 1, and always the last ten), `prepare`, then
// `work` in a forked child that dies at its Nth host file call as a killed
// program would (host::sys::kCrashExit, nothing flushed or cleaned up), then
// `check(N, died)` in this process, which runs the recovery itself (the next
// run). `died` is false when the child ended before its Nth call. Returns
// the number of runs.
int64_t CrashSweep(const std::function<void()>& prepare, const std::function<void()>& work,
                   const std::function<void(int64_t, bool)>& check, int64_t step = 1);

// Runs `work` with its Nth host file call failing with `err`.
void WithFailingCall(int64_t n, int err, const std::function<void()>& work);

}  // namespace tally_test
