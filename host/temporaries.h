// The temporary files a program writes beside a file it replaces whole.
//
// Each is named after the file it stands in for and the process that writes
// it: ".NAME.tmp-PID-START-N", START being the process's start time (clock
// ticks since boot), so that a name is never taken for a live program's when
// its id has been given to another since. A writer that dies leaves its
// temporary behind; the next writer of the folder removes it, and never one
// whose writer still runs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace host {

// "PID-START" of the calling process.
std::string OwnerMark();

// The name of a temporary for `target` (a file name, no folder), with the
// caller's `suffix` ("0", "XXXXXX" for mkostemp).
std::string TemporaryNameFor(std::string_view target, std::string_view suffix);

// Whether `name` is a temporary as named above whose writer is no longer
// running. Names of the earlier form ".NAME.tmp-PID-N" count when no
// process of that id runs.
bool IsDeadTemporary(std::string_view name);

// Removes the dead temporaries of a host folder. Returns 0, or the errno of
// the listing or removal that failed (`failed` names the file).
int RemoveDeadTemporaries(const std::filesystem::path& folder, std::filesystem::path& failed);

}  // namespace host
